#pragma once
// Choosing the chief assistant, the one that passes on the system's messages:
// the assistants of the list cache with portrait, name, introduction and a
// mark on the chief. A tap on a row makes its assistant the chief: the
// statuses change in memory, the update goes to the server through the
// assistant adapter, and a waiting overlay stays until the answer comes (the
// entities store or roll back their statuses on that answer). The portrait
// and the row's margins open the profile page. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

class AssistantEntity;
class LoadingView;

namespace ui {
class Button;
class ImageView;
class TableViewCell;
}

class AssistantManagementViewController : public RootViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "Corvela管理";
    static constexpr const char* kTip = "温馨提示：默认的系统消息将由首席助理进行传达！";
    static constexpr const char* kChangingTitle = "正在更改首席助理设置";
    static constexpr const char* kFailedTitle = "设置首席助理失败";
    static constexpr const char* kNotLoadedTitle = "没有加载助理列表";
    static constexpr double kRowHeight = 80;
    static constexpr double kTipInset = 30;
    static constexpr double kClosedTipInset = 5;
    enum RowTag {
        kRowButtonTag = 2000,
        kChiefMarkTag = 4000,
        kPortraitTag = 4001,
        kPortraitButtonTag = 4002,
        kNameTag = 4003,
        kIntroduceTag = 4005,
        kPortraitFrameTag = 4010,
    };

    static std::shared_ptr<AssistantManagementViewController> init();

    // REQUIRES: use init(); public only for std::make_shared.
    AssistantManagementViewController() = default;
    ~AssistantManagementViewController() override;
    AssistantManagementViewController(const AssistantManagementViewController&) = delete;
    AssistantManagementViewController& operator=(const AssistantManagementViewController&) = delete;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // The profile page of the row's assistant.
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

    // Makes the assistant of the sender's row the chief one.
    void defaultBtnClick(ui::Button& sender);
    // The answer of a chief change.
    void refreshStatu(const platform::Notification& notification);
    // Takes the waiting overlay off the screen and keeps it for the next change.
    void removeLoadingView();
    void imageClick(ui::Button& sender);
    // Closes the tip and moves the rows up under the bar.
    void hiddenTitle(ui::Button& sender);
    static void hiddenLoadingView(ui::View& view);
    // The profile page of the sender's row.
    void rowClick(ui::Button& sender);
    // Switches the sender's assistant between off (0) and on (1); the chief
    // stays as it is.
    void assistantManagerMethod(ui::Button& sender);

    const std::shared_ptr<platform::Array>& m_dataSourceArray() const { return m_rows; }
    const std::shared_ptr<ui::TableView>& m_assistantListTBView() const { return m_table; }
    const std::shared_ptr<LoadingView>& waitingView() const { return m_waitingView; }
    const std::shared_ptr<ui::ImageView>& tipBar() const { return m_tipBar; }
    // Always empty: nothing on this screen edits.
    const std::shared_ptr<ui::View>& m_editView() const { return m_edit; }
    const std::shared_ptr<ui::Button>& m_navigationRightButton() const { return m_rightButton; }

private:
    std::shared_ptr<AssistantManagementViewController> self();
    std::shared_ptr<AssistantEntity> entityAt(int row) const;
    // The row of the table cell that holds `view`.
    std::optional<int> rowOf(ui::View& view) const;
    std::shared_ptr<ui::TableViewCell> makeRow();
    void openProfile(int row);
    void observeUpdates();

    std::shared_ptr<platform::Array> m_rows;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::ImageView> m_tipBar;
    std::shared_ptr<LoadingView> m_waitingView;
    std::shared_ptr<ui::View> m_edit;
    std::shared_ptr<ui::Button> m_rightButton;
};

// Makes the list screen's management button open this screen by its class name.
void registerAssistantManagementScreen();
