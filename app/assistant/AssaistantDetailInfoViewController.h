#pragma once
// The profile page of one assistant: portrait, name, a short description and
// two fixed lines, with a consult button that leads into the conversation
// with it. Everything comes from the assistant row it is given. Main thread
// only.

#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

class AssistantEntity;

namespace ui {
class Button;
}

class AssaistantDetailInfoViewController : public RootViewController,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate {
public:
    static constexpr int kBackgroundTag = 6000;
    static constexpr int kTextTag = 6001;
    static constexpr double kHeaderHeight = 50;
    static constexpr const char* kNoDescription = "助理还没有添加简介信息。";

    // `record` is an assistant row: "dataDetail" holds the AssistantEntity.
    static std::shared_ptr<AssaistantDetailInfoViewController> initWithDetailDict(platform::Dictionary record);

    AssaistantDetailInfoViewController() = default;
    ~AssaistantDetailInfoViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    // The consult button: marks the assistant as consulted and returns to
    // (or opens) its conversation.
    void gotoSession();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 4; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

    // The description row's text for a `favorites` text.
    static std::string descriptionText(const std::string& favorites);

    platform::Dictionary assitantDetailDict;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_consultButton;

private:
    std::shared_ptr<AssistantEntity> entity() const;
};
