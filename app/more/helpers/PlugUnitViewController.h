#pragma once
// The little-helper list: one row per helper element of the element it is
// made with (the More menu's row), each with its icon, title and installed
// state, and a tap opens the helper's screen by class name. The helpers'
// screens refresh the rows after installing or uninstalling. Main thread
// only.

#include "app/shell/RootViewController.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LoadingView;

class PlugUnitViewController : public RootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "PlugUnitViewController";
    static constexpr const char* kResultNotification = "GET_LITTLERHELPER_NOTIFICATION";
    static constexpr const char* kCellIdentifier = "SimpleTableIdentifier";
    static constexpr const char* kInstalledText = "已安装";
    static constexpr const char* kNotInstalledText = "未安装";
    static constexpr int kIconTag = 10;
    static constexpr int kTitleTag = 11;
    static constexpr int kBadgeTag = 12;
    static constexpr double kRowHeight = 44;

    // Makes a helper's screen from its element and the list.
    using HelperFactory = std::function<std::shared_ptr<ui::ViewController>(
        const platform::XmlElement& element, const std::shared_ptr<PlugUnitViewController>& list)>;
    // A later registration of a name replaces the earlier one.
    static void registerHelper(std::string className, HelperFactory factory);
    static void unregisterHelper(std::string_view className);
    // The screen of that class for a row: a helper made with the element and
    // the list, else whatever the element screens make of the name, else
    // null.
    std::shared_ptr<ui::ViewController> makeHelperScreen(std::string_view className,
                                                         const platform::XmlElement& element);

    // Plain: no title and no rows.
    PlugUnitViewController() = default;
    // The element's "Title" and its children as the rows.
    static std::shared_ptr<PlugUnitViewController> initWithElement(const std::optional<platform::XmlElement>& element);

    void viewDidLoad() override;
    void viewDidUnload() override;

    // Every row reads its installed flag again.
    void refreshTableView();
    // The answer of a helper-list fetch.
    void getLittleHelperNotification(const platform::Notification& notification);

    // The badge text for the flag under `key`.
    static std::string installedText(const std::string& key);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::string& title() const { return m_title; }
    std::shared_ptr<ui::TableView> plugTabView;
    std::vector<platform::XmlElement> plugArray;
    // Shown only while a helper-list fetch is under way (none is made yet).
    std::shared_ptr<LoadingView> loadingview;

private:
    void removeLoadingView();

    std::string m_title;
};

// Registers the list and the helpers' screens by class name.
void registerLittleHelperScreens();
