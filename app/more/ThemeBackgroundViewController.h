#pragma once
// The theme chooser: the themes of its menu row (child elements) as
// thumbnails, three to a row, the theme in use marked. A choice stores the
// skin name and title and the background picture's path, and announces the
// new background. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <vector>

class ThemeBackgroundViewController : public RootViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ThemeBackgroundViewController";
    static constexpr int kButtonTagBase = 100;
    static constexpr int kPerRow = 3;
    static constexpr double kRowHeight = 180;

    // The themes are the element's children; none without an element.
    static std::shared_ptr<ThemeBackgroundViewController> initWithElement(
        const std::optional<platform::XmlElement>& element);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    std::shared_ptr<ui::TableViewCell> themeTableViewIndexPathRow(ui::TableView& table, int row);
    void selectedSkin(ui::Button& button);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::vector<platform::XmlElement> themeArray;
    std::shared_ptr<ui::TableView> themeBackgroundTableView;
    std::shared_ptr<ui::ImageView> backgroundCellImageView;
    std::shared_ptr<ui::ImageView> checkmarkImageView;
};
