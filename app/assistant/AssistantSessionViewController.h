#pragma once
// The conversation with one assistant: the stored history (the unread
// messages or the newest few), older pages on a pull, pushed messages as they
// arrive, failed sends with their mark, and pictures full screen. The list is
// kept in the order the messages were stored. The screen learns every result
// from a notification. Main thread only.

#include "app/assistant/AssistantSendGiftView.h"
#include "app/assistant/AssistantShowTableViewCell.h"
#include "app/shell/PictureFetchQueue.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/EGORefreshTableHeaderView.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/device/AudioPlayer.h"
#include "platform/device/AudioRecorder.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AssistantEntity;
class AssistantGiftItem;
class AssistantSessionItem;
class DownloadHelper;

namespace platform {
class AudioSession;
}

namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class TextView;
class WebView;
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
                                       public AssistantShowTableViewCellDelegate,
                                       public platform::AudioRecorderDelegate,
                                       public platform::AudioPlayerDelegate,
                                       public AssistantSendGiftViewDelegate {
public:
    static constexpr const char* kProfileButtonTitle = "助理资料";
    static constexpr const char* kShortcutErrorNotification = "Shortcut_Err_Notification";
    static constexpr const char* kShareImageName = "WeiBoShareImage";
    static constexpr double kSpacerHeight = 80;
    static constexpr double kHeaderGap = 600; // seconds between date headers
    static constexpr int kFirstPage = 5;
    static constexpr int kOlderPage = 10;
    static constexpr double kPullDelay = 0.5;
    // The tab of the sign-up screen's tab bar that shows the unread total.
    static constexpr std::size_t kAssistantTabIndex = 2;

    // The tail bar's buttons.
    static constexpr int kTextButtonTag = 1101;
    static constexpr int kTalkButtonTag = 1102;
    static constexpr int kCallButtonTag = 1103;
    static constexpr int kShareButtonTag = 1105;
    static constexpr int kGiftButtonTag = 1104;
    // How long the tail bar and the text bar take to slide.
    static constexpr double timeOfAction = 0.3;
    // The message box: one line of content, the most the bar follows, the
    // bar at rest, and the longest message.
    static constexpr double kLineHeight = 38;
    static constexpr double kMostContent = 126;
    static constexpr double kRestingBarHeight = 48;
    static constexpr std::size_t kMaxMessageUnits = 500;
    static constexpr const char* kWarmUpFileName = "prepareToRecord.aiff";
    // The user default and the environment variable that hold the service
    // telephone number; there is no built-in number.
    static constexpr const char* kServiceNumberKey = "kAssistantServiceNumber";
    static constexpr const char* kServiceNumberVariable = "CORVELA_ASSISTANT_SERVICE_NUMBER";
    static std::string serviceTelephoneNumber();
    // "ddMMMyy_hhmmssa.aiff" of `date` in local time; when that file is
    // already in `folder`, "_1", "_2", ... goes before ".aiff".
    static std::string voiceFileName(double date, const std::string& folder);

    // The microblog share screen of a service (0 or 1) with a text and a
    // picture path; filled by the sharing screens.
    using ShareScreenFactory =
        std::function<std::shared_ptr<ui::ViewController>(const std::string& text, const std::string& imagePath,
                                                          int service)>;
    static void setShareScreenFactory(ShareScreenFactory factory);
    // The promotional text of the share sheet (a setting).
    static std::string shareText();
    // The display names of the two services on the share sheet (settings).
    static constexpr const char* kShareServiceNameKeys[2] = { "kMicroblogName0", "kMicroblogName1" };
    static std::string shareServiceName(int service);
    // The tail bar's share button, and the sheet it shows.
    void addShareButton();
    void showShareSheet();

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

    // The item actions: every cell button by the item's kind and the button
    // (0 first, 1 second, 3 the resend mark); a text tap of kind 4 puts the
    // keyboard away.
    void assistantShowTableViewCellBtnClickWhichOneObject(int cellType, int whichOne,
                                                          AssistantShowTableViewCell& cell) override;
    void viewNoteClick(std::uint32_t noteType) override;
    // Tells a picker below to drop its choice; a kind-10 item becomes a
    // plain text and the conversation carries no invitation any more.
    void decreaseSelectedContacts(const std::shared_ptr<AssistantSessionItem>& item);
    // The screen below this one on the stack, or null.
    std::shared_ptr<ui::ViewController> getThePreviousController() const;
    void popSessionController();
    // The row whose button was pressed last; none before the first press.
    std::optional<ui::IndexPath> m_cellIndexPath;

    // The text bar.
    void showSendMessageView();
    void hiddenSendMessageView();
    void hideSendMessageView();
    void textViewToEditing();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void textViewDidChange(ui::TextView& textView);
    void sendMessageTextViewOffSet();
    void sendMessage();

    // The tail bar, the service call and voice messages.
    void initTailView();
    void theDefaultTailViewStatus();
    void hiddenTailView();
    void showTailView();
    void tailButtonItemClick(ui::Control& sender);
    void phoneToAssistant();
    void recordON();
    void recordOFF();
    bool startAudioSession();
    void prepareToRecord1();
    void recording();
    void audioRecorderDidFinishRecordingSuccessfully(platform::AudioRecorder& recorder, bool successfully) override;
    void playOrStopAudio(const ui::IndexPath& path, bool isPlay);
    void audioPlayerDidFinishPlayingSuccessfully(platform::AudioPlayer& player, bool successfully) override;
    void stopAudioAnimating(AssistantShowTableViewCell& cell);

    const std::shared_ptr<ui::View>& m_tailView() const { return m_tail; }
    const std::shared_ptr<ui::ImageView>& m_sendMessageView() const { return m_sendBar; }
    const std::shared_ptr<ui::TextView>& m_sendMessageTextView() const { return m_textView; }
    const std::shared_ptr<ui::Button>& m_sendMsgBtn() const { return m_sendButton; }
    const std::shared_ptr<ui::WebView>& m_webViewForCall() const { return m_callView; }
    const std::shared_ptr<ui::ImageView>& m_recordView() const { return m_overlay; }
    const std::shared_ptr<ui::ImageView>& m_recordActionView() const { return m_overlayAnimation; }
    const std::shared_ptr<ui::Label>& m_recordLabel() const { return m_overlayLabel; }
    platform::AudioPlayer* m_audioPlayer() const { return m_player.get(); }
    platform::AudioRecorder* recorder() const { return m_recorder.get(); }
    // The picture of the voice row that plays (the item actions set it).
    std::shared_ptr<ui::ImageView> m_cellPictureView;
    std::string avdioName;
    double textViewHight { 0 };
    double contentSizeH { 0 };

    // The gift panel: made at the first opening, over a dimming view that
    // swallows touches meant for the conversation.
    void toSendGift();
    void hiddenSendGiftView() override;
    // Buying and giving gifts. A priced gift is paid through the payment
    // client; the paid order is credited with the gift service under its
    // out_trade_no, repeated up to kMostCreditRepeats times when the answer
    // fails (the order stays listed for the next sign-in after that). A free
    // gift is recorded and then sent.
    static constexpr int kMostCreditRepeats = 11;
    static constexpr const char* kPayNotification = "ALIXPAY_NOTIFICATION";
    void buyGift(const std::shared_ptr<AssistantGiftItem>& gift, int count) override;
    void sendGift(const std::shared_ptr<AssistantGiftItem>& gift) override;
    void alixPayCallBack(const platform::Notification& notification);
    void giftBuyCallBack(const platform::Notification& notification);
    void giftUseCallBack(const platform::Notification& notification);
    int m_buyGiftCount { 0 };
    std::shared_ptr<AssistantGiftItem> m_selectBuyGift;
    int requestCount { 0 };
    // The purchase id of the credit or free purchase under way.
    const std::string& buyUuid() const { return m_buyUuid; }
    const std::shared_ptr<ui::View>& waitingView() const { return m_waitingView; }
    const std::shared_ptr<AssistantSendGiftView>& m_sendGiftView() const { return m_giftPanel; }
    const std::shared_ptr<ui::View>& giftBGView() const { return m_giftDimming; }

    // Gift pictures, one at a time; a failure stops the queue. A picture is
    // decoded on a worker and stored only when it decodes; an address
    // fetched twice without being stored is skipped (picturecheck).
    void insertIntoImageDownArray(const std::shared_ptr<AssistantGiftItem>& gift);
    void downLoadImage();
    void didReceiveData(DownloadHelper& helper, const platform::Data& data);
    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason);
    const std::deque<std::shared_ptr<AssistantGiftItem>>& giftImageQueue() const { return m_giftQueue.entries(); }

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
    // Stores the head gift's picture when the worker found it decodes.
    void giftPictureChecked(const std::shared_ptr<AssistantGiftItem>& gift, const platform::Data& data, bool decodes);
    void setAssistantRecord(platform::Dictionary record);
    void setConversationTitle();
    // Shows the pushed item's stored copies; `once` skips a copy equal to the
    // newest shown message.
    void showPushed(const platform::Notification& notification, bool once);
    // To the spacer row at the table's end (animated as the screen's own
    // scrolls are, unless told otherwise).
    void scrollToBottom(bool animated = true);
    static std::shared_ptr<AssistantSessionItem> itemOf(const platform::Dictionary& row);
    void pictureArrived(const platform::Notification& notification);
    // Marks the shown row of that own message as not sent and redraws it.
    void showFailed(const std::string& clientMessId);
    void observePushes();
    void buildRecordOverlay();
    void buildSendMessageView();
    // Stores a new own message, shows its stored copy and sends it.
    void storeShowAndSend(const std::shared_ptr<AssistantSessionItem>& item);
    // Runs `step` on the screen `seconds` later; the screen is kept alive.
    void later(double seconds, void (AssistantSessionViewController::*step)());
    void moveBar(double up, double grow);
    void addGiftButton();
    void placeGiftPanelAtRest();
    // A recorder on `fileName` of the voice folder, recording; null (and
    // logged) when it cannot start.
    std::unique_ptr<platform::AudioRecorder> startRecorder(const std::string& fileName);
    void forwardTextViewChange(ui::TextView& textView) { textViewDidChange(textView); }
    // The item actions' steps.
    void resendItem(AssistantShowTableViewCell& cell, const std::shared_ptr<AssistantSessionItem>& item);
    void closeActionItem(AssistantShowTableViewCell& cell, const std::shared_ptr<AssistantSessionItem>& item,
                         const std::string& suffix);
    void toggleVoice(AssistantShowTableViewCell& cell);
    // Closes the newest kind-10 item of the list; false when there is none.
    bool closeNewestInvitation();

    std::shared_ptr<AssistantEntity> m_assistant;
    std::vector<platform::Dictionary> m_rows;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::Button> m_profileButton;
    std::shared_ptr<EGORefreshTableHeaderView> m_refreshHeader;
    std::shared_ptr<ui::Button> m_imageCover;
    // The share sheet outlives the screen while shown; it must not call back.
    std::weak_ptr<ui::ActionSheet> m_shareSheet;
    bool m_reloading { false };
    // The table shows its end (the newest message above the spacer): rows
    // that grow later, a picture arriving, keep it there.
    bool m_showingEnd { false };
    double m_theDate { 0 };
    platform::TimerId m_pullTimer { 0 };
    PictureFetchQueue<std::shared_ptr<AssistantGiftItem>> m_giftQueue;
    std::vector<std::shared_ptr<AssistantSendItem>> m_sendItems;

    std::shared_ptr<ui::View> m_tail;
    std::shared_ptr<ui::WebView> m_callView;
    std::shared_ptr<ui::ImageView> m_sendBar;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_sendButton;
    std::shared_ptr<ui::ImageView> m_overlay;
    std::shared_ptr<ui::ImageView> m_overlayAnimation;
    std::shared_ptr<ui::Label> m_overlayLabel;
    std::unique_ptr<ui::TextViewDelegate> m_textDelegate;
    bool m_showTailView { false }; // the keyboard is up for the text bar
    // Held apart from the pull's loading flag, so that a release during a
    // pull cannot end the pull's loading state.
    bool m_held { false };
    platform::AudioSession* session { nullptr };
    std::unique_ptr<platform::AudioRecorder> m_recorder;
    std::unique_ptr<platform::AudioPlayer> m_player;
    double recordDate { 0 };
    std::shared_ptr<AssistantSendGiftView> m_giftPanel;
    std::shared_ptr<ui::View> m_giftDimming;
    std::shared_ptr<ui::View> m_waitingView;
    std::string m_buyUuid;
    void sendPurchase();
    // The gift of the panel with `code`, else the stored one; null if none.
    std::shared_ptr<AssistantGiftItem> giftWithCode(const std::string& code) const;
};
