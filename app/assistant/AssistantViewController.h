#pragma once
// The assistant list: one row per assistant of the user with portrait, name,
// latest message or introduction, its time and an unread badge; a row opens
// the conversation or, for an assistant never talked to, its profile page.
// It asks for the list when the stored one is empty, shows a guide picture on
// its first appearance, and runs the portrait download queue that every
// portrait look-up feeds. One instance per process. Main thread only.

#include "app/shell/PictureFetchQueue.h"
#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>

class AssistantEntity;
class DownloadHelper;
class LoadingView;

namespace ui {
class Button;
class TableViewCell;
}

class AssistantViewController : public RootViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::AlertViewDelegate {
public:
    static constexpr const char* kFirstTimeKey = "THE_FIRST_TIME";
    static constexpr const char* kMessage10Notification = "MESSAGE_10_NOTIFICATION";
    static constexpr const char* kMessage80Notification = "MESSAGE_80_NOTIFICATION";
    static constexpr const char* kVersionNotification = "getVersion_Notification";
    static constexpr const char* kLoadingTitle = "请稍后…";
    static constexpr const char* kLoadFailedTitle = "助理列表加载失败";
    static constexpr const char* kGuideImage = "Corvela_assistant_initial.png";
    static constexpr const char* kManagementScreen = "AssistantManagementViewController";
    static constexpr const char* kManageTitle = "管理";
    static constexpr double kRowHeight = 65;
    static constexpr int kVersionAlertTag = 321;
    enum RowTag { kRowButtonTag = 2000, kPortraitTag, kBadgeTag, kNameTag, kTimeTag, kMessageTag, kBubbleTag,
                  kBubbleLabelTag };

    // Makes an instance and records it as the shared one.
    static std::shared_ptr<AssistantViewController> init();
    // The shared instance, made with init() when there is none.
    static std::shared_ptr<AssistantViewController> shardAssistantViewController();
    // Forgets the shared instance.
    static void attemptDealloc();
    // The shared instance when there is one; never makes one.
    static std::shared_ptr<AssistantViewController> existing();

    // REQUIRES: use init(); public only for std::make_shared.
    AssistantViewController();
    ~AssistantViewController() override;
    AssistantViewController(const AssistantViewController&) = delete;
    AssistantViewController& operator=(const AssistantViewController&) = delete;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    void reloadDataSourceArray();
    // The list answer.
    void refreshData(const platform::Notification& notification);
    void hiddenLoadingView();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

    void rowClick(ui::Button& sender);
    void noteBackBtnClick(ui::Button& sender);
    void navRightBtnClick();
    void defaultBtnClick(ui::Button& sender);
    void showOMGToast();
    void setPopoViewString(ui::View& view, const std::string& text);
    void hiddenSessionView(const ui::IndexPath& path);

    // Portraits: the head of the queue is the one being fetched, then
    // checked. An address fetched twice without a stored portrait is not
    // queued again.
    void insertIntoImageDownArray(const std::shared_ptr<AssistantEntity>& entity);
    void downLoadImage();
    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);
    const std::deque<std::shared_ptr<AssistantEntity>>& m_imageDataArray() const { return m_queue.entries(); }

    void versionUpdate(const platform::Notification& notification);
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // The time text of a "yyyy-MM-dd HH:mm:ss" date as a row shows it, with
    // `now` the current date.
    static std::string timeText(const std::string& date, double now);
    // Whether the dotted version `offered` is newer than `installed`, part by
    // part as numbers (a missing part counts as 0).
    static bool isNewerVersion(const std::string& offered, const std::string& installed);
    // The portrait's file name in "portrait"; none when it is not one plain name.
    static std::optional<std::string> portraitFileName(const AssistantEntity& entity);

    const std::shared_ptr<platform::Array>& m_dataSourceArray() const { return m_rows; }
    const std::shared_ptr<ui::TableView>& m_assistantListTableView() const { return m_table; }
    const std::shared_ptr<ui::View>& m_loadingView() const { return m_loading; }
    bool isActive() const { return m_isActive; }
    int m_iCount() const { return m_unread; }

private:
    std::shared_ptr<AssistantViewController> self();
    std::shared_ptr<AssistantEntity> entityAt(int row) const;
    std::shared_ptr<ui::TableViewCell> makeRow();
    void openAssistant(int row, bool markerOnly);
    // Stores the head's portrait when the worker found it decodes.
    void portraitChecked(const std::shared_ptr<AssistantEntity>& entity, const platform::Data& data, bool decodes);
    void showLoadingView();

    std::shared_ptr<platform::Array> m_rows;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_loading;
    bool m_isActive { false };
    bool m_isTheFirst { true };
    bool m_observingVersion { false };
    int m_unread { 0 };
    PictureFetchQueue<std::shared_ptr<AssistantEntity>> m_queue;
};

// Makes the shell create the assistant list by its class name through init().
void registerAssistantScreens();
