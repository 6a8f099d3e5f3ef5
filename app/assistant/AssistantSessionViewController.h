#pragma once
// The conversation with one assistant: the stored history (the unread
// messages or the newest few), older pages on a pull, pushed messages as they
// arrive, failed sends with their mark, and pictures full screen. The list is
// kept in the order the messages were stored. The screen learns every result
// from a notification. Main thread only.

#include "app/assistant/AssistantShowTableViewCell.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/EGORefreshTableHeaderView.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AssistantEntity;
class AssistantGiftItem;
class AssistantSessionItem;
class DownloadHelper;

namespace ui {
class Button;
class ImageView;
}

// One pending send of the list the screen keeps (no caller yet).
class AssistantSendItem : public platform::Object {
public:
    // `m_sendTime` is the time of creation.
    AssistantSendItem(std::string content, int type);

    std::string m_content;
    int assistantSendItemType { 0 };
    double m_sendTime { 0 };
};

class AssistantSessionViewController : public RootViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public ui::ActionSheetDelegate,
                                       public EGORefreshTableHeaderDelegate,
                                       public AssistantShowTableViewCellDelegate {
public:
    static constexpr const char* kProfileButtonTitle = "助理资料";
    static constexpr const char* kShortcutErrorNotification = "Shortcut_Err_Notification";
    static constexpr const char* kShareImageName = "WeiBoShareImage";
    static constexpr double kSpacerHeight = 80;
    static constexpr double kHeaderGap = 600; // seconds between date headers
    static constexpr int kFirstPage = 5;
    static constexpr int kOlderPage = 10;
    static constexpr double kPullDelay = 0.5;

    // The microblog share screen of a service (0 or 1) with a text and a
    // picture path; filled by the sharing screens.
    using ShareScreenFactory =
        std::function<std::shared_ptr<ui::ViewController>(const std::string& text, const std::string& imagePath,
                                                          int service)>;
    static void setShareScreenFactory(ShareScreenFactory factory);
    // The promotional text of the share sheet (a setting).
    static std::string shareText();

    static std::shared_ptr<AssistantSessionViewController> init();
    // The conversation with the assistant of `record` ("dataDetail").
    static std::shared_ptr<AssistantSessionViewController> initWithAssistantData(platform::Dictionary record);
    // The conversation with the chief assistant (else the first) carrying
    // an invitation of the chosen contacts.
    static std::shared_ptr<AssistantSessionViewController> initWithContactsArray(const platform::Array& contacts);
    // The text that answers for the user's own number here.
    static std::string myNumber() { return {}; }

    // REQUIRES: use a factory; public only for std::make_shared.
    AssistantSessionViewController();
    ~AssistantSessionViewController() override;
    AssistantSessionViewController(const AssistantSessionViewController&) = delete;
    AssistantSessionViewController& operator=(const AssistantSessionViewController&) = delete;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    // History and the list.
    void refreshData();
    void addSessionItemWithSessionItem(const std::shared_ptr<AssistantSessionItem>& item);
    void tableViewReload();
    // The pull: loading starts now and the next older page comes a moment later.
    void beginLoadingOlder();
    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) override { beginLoadingOlder(); }
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) override { return m_reloading; }
    std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView&) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool decelerate) override;
    void reloadTableViewDataSource();
    bool reloading() const { return m_reloading; }

    // Notifications.
    void receiveMESSAGE_10(const platform::Notification& notification);
    void receiveMESSAGE_80(const platform::Notification& notification);
    void sendMessageCallBack(const platform::Notification& notification);
    void shorCutSetError(const platform::Notification& notification);

    void imageClick(bool isSelf) override;
    void navRightBtnClick();
    void navLeftBtnClick();
    void showImage(const AssistantSessionItem& item);
    void removeShowImage(ui::Control& sender);

    // The table.
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int) override { return 0; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // The cell's buttons and text spans are acted on by the item actions.
    void assistantShowTableViewCellBtnClickWhichOneObject(int, int, AssistantShowTableViewCell&) override { }
    void viewNoteClick(std::uint32_t) override { }

    // Gift pictures, one at a time; a failure stops the queue.
    void insertIntoImageDownArray(const std::shared_ptr<AssistantGiftItem>& gift);
    void downLoadImage();
    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);
    const std::deque<std::shared_ptr<AssistantGiftItem>>& giftImageQueue() const { return m_giftQueue; }

    void addSendItem(std::shared_ptr<AssistantSendItem> item);
    const std::vector<std::shared_ptr<AssistantSendItem>>& sendItems() const { return m_sendItems; }

    // The share sheet's answer: buttons 0 and 1 open the share screen.
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // The voice length text of a recording in "avdios": whole seconds, a
    // fraction counted as one more; "0" when the file cannot be read.
    static std::string audioTime(const std::string& fileName);
    // The row data of an item for a conversation with `assistantName`.
    static platform::Dictionary rowData(const std::shared_ptr<AssistantSessionItem>& item,
                                        const std::string& assistantName);

    const std::shared_ptr<AssistantEntity>& assistant() const { return m_assistant; }
    const std::vector<platform::Dictionary>& m_sessionDataArray() const { return m_rows; }
    const std::shared_ptr<ui::TableView>& m_middelTableView() const { return m_table; }
    const std::shared_ptr<ui::Button>& profileButton() const { return m_profileButton; }
    const std::shared_ptr<EGORefreshTableHeaderView>& refreshHeaderView() const { return m_refreshHeader; }
    int showSessionCount { 0 };
    bool isFromAssistant { false };
    bool isInvite { false };
    platform::Array m_theContactsArray;
    platform::Dictionary m_assistantData;

private:
    std::shared_ptr<AssistantSessionViewController> self();
    void setAssistantRecord(platform::Dictionary record);
    void setConversationTitle();
    // Shows the pushed item's stored copies; `once` skips a copy equal to the
    // newest shown message.
    void showPushed(const platform::Notification& notification, bool once);
    void scrollToBottom();
    static std::shared_ptr<AssistantSessionItem> itemOf(const platform::Dictionary& row);
    void observePushes();

    std::shared_ptr<AssistantEntity> m_assistant;
    std::vector<platform::Dictionary> m_rows;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Button> m_profileButton;
    std::shared_ptr<EGORefreshTableHeaderView> m_refreshHeader;
    std::shared_ptr<ui::Button> m_imageCover;
    bool m_reloading { false };
    double m_theDate { 0 };
    platform::TimerId m_pullTimer { 0 };
    std::deque<std::shared_ptr<AssistantGiftItem>> m_giftQueue;
    std::shared_ptr<DownloadHelper> m_giftDownload;
    std::vector<std::shared_ptr<AssistantSendItem>> m_sendItems;
};
