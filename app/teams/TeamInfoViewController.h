#pragma once
// The chat of one project team: the team's stored messages (notices, text
// bubbles, pictures) newest at the bottom, more history by pulling down, a
// menu by the user's role, and texts sent to the team. Rows come only from
// the local message table; the push store writes pushed messages there and
// posts the refresh notifications this screen reloads on.
//
// One class over several source files: the frame (TeamInfoViewController.cpp),
// the row builders (TeamChatRows.cpp), the input bar (TeamChatInput.cpp),
// pictures (TeamChatPictures.cpp) and leaving the team (TeamChatLeave.cpp).
// Main thread only.

#include "app/shell/RootViewController.h"
#include "app/widgets/EGORefreshTableHeaderView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GrowingTextView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/MailComposeViewController.h"
#include "platform/ui/MessageComposeViewController.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LoadingView;

namespace gfx {
class Image;
}

namespace ui {
class Button;
class GestureRecognizer;
using gfx::Image; // as platform/ui/Types.h names it
class ImageView;
class Label;
class ScrollView;
class TextView;
class View;
class ViewController;
}

// One row of the chat as its builder made it. Never changed once built: a
// cached record shows the time text of the moment it was built.
struct TeamChatRow {
    std::shared_ptr<ui::View> chatView;
    // Text and notice rows.
    std::shared_ptr<ui::Label> textView;
    std::string chatText;
    // Picture rows.
    std::string imagePath;
    std::string imagePath_l;
    std::string imageName;
    std::string message_id;
    std::string extension;
    // The send-failure mark of an own text or picture, or of a picture that
    // could not be fetched; null when the row has none.
    std::shared_ptr<ui::ImageView> failView;
};
using TeamChatRecord = std::shared_ptr<const TeamChatRow>;

class TeamInfoViewController : public RootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public EGORefreshTableHeaderDelegate,
                               public ui::ActionSheetDelegate,
                               public ui::AlertViewDelegate,
                               public ui::GrowingTextViewDelegate,
                               public ui::MailComposeViewControllerDelegate,
                               public ui::MessageComposeViewControllerDelegate,
                               public ui::ImagePickerControllerDelegate {
public:
    static constexpr const char* kClassName = "TeamInfoViewController";
    static constexpr int kInitialLimit = 8;
    static constexpr int kPageStep = 5;
    static constexpr double kPullEndDelay = 3.0;
    static constexpr std::size_t kOwnIdLength = 18;

    static constexpr int kMenuSheetTag = 131113;
    static constexpr int kSaveImageSheetTag = 131111;
    static constexpr int kResendImageSheetTag = 131112;
    static constexpr int kRedownloadImageSheetTag = 131114;
    // Offers a failed own text again.
    static constexpr int kResendTextSheetTag = 131115;

    static constexpr const char* kCountFlagKey = "count_flag";
    static constexpr const char* kDismissViewControllerNotification = "DISMISS_VIEW_CONTROLLER_NOTIFICATION_Q";
    static constexpr const char* kMessage80Notification = "MESSAGE_80_NOTIFICATION";
    static constexpr const char* kCellIdentifier = "Cell_Team_Info";
    static constexpr const char* kEmptyCacheKeyLog = "Error empty strCacheKey";
    static constexpr const char* kSendFailedText = "信息发送失败！";
    static constexpr const char* kNothingTypedText = "您没有输入内容";
    static constexpr const char* kResendText = "重新发送";

    // Pictures.
    static constexpr const char* kCopyTitle = "拷贝";
    static constexpr const char* kCopyAction = "copyAction";
    static constexpr const char* kSaveToPhoneText = "保存到手机";
    static constexpr const char* kSavedText = "保存成功";
    static constexpr const char* kSaveFailedText = "保存失败";
    static constexpr const char* kRefetchText = "重新获取";
    static constexpr const char* kRefetchFailedText = "获取失败";
    static constexpr const char* kNoCameraText = "当前设备不支持拍照功能";
    static constexpr double kThumbnailSide = 100;

    // The input bar and its function panel.
    static constexpr double kBarHeight = 40;
    static constexpr double kPanelHeight = 216;
    static constexpr int kPanelFirstTag = 50001;
    static constexpr const char* kNoRecipientText = "不能给自己发送短信或成员号码为空.";
    static constexpr const char* kNoMailMessage = "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面";
    // The number the device SMS check asks to open; the carrier's service
    // number unless the user defaults hold another.
    static constexpr const char* kSmsProbeNumberKey = "kSmsProbeNumber";
    static constexpr const char* kDefaultSmsProbeNumber = "10086";
    // Screens the panel and the menu open, by class name; a screen not built
    // yet is not opened.
    static constexpr const char* kProjectMembersScreen = "ProjectMembersViewController";
    static constexpr const char* kTeamManageScreen = "TeamManageViewController";

    enum class MenuEntry { ShowMembers, ManageTeam, ClearLog, ExitTeam, Cancel };

    static std::shared_ptr<TeamInfoViewController> initWithGroupIDGroupName(const std::string& groupId,
                                                                            const std::string& groupName);
    TeamInfoViewController() = default;
    ~TeamInfoViewController() override;

    // Frame.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
    void groupIsInvalid();
    void leftButtonAction();
    void rightButtonAction();
    void selectMessagesFromDB();
    void showMessageViewToTableWithAct_codeAct_contentAct_extraReceive_timeMsg_idMsg_typeMsg_is_selfMsg_show_typeFromTextTypeImageNameImagePathImagePath_l(
        const std::string& actCode, const std::string& actContent, const std::string& actExtra,
        const std::string& receiveTime, const std::string& msgId, const std::string& msgType,
        const std::string& msgIsSelf, const std::string& msgShowType, const std::string& from,
        const std::string& textType, const std::string& imageName, const std::string& imagePath,
        const std::string& imagePathL);
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();
    void sendButtonAction();
    // The menu's entries for the current `ower`, cancel last.
    std::vector<MenuEntry> menuEntries() const;
    void clearLog();

    // The shown time of a stored "yyyy-MM-dd HH:mm:ss" at `now`: without
    // seconds, the date as 今天/昨天/前天 for the last three calendar days
    // (and for a future day) in the device zone.
    static std::string timeTextOf(const std::string& stored, double now);

    // Notifications.
    void receiveThe80MessageNotification(const platform::Notification& notification);
    void refreshChatMessagesNotification(const platform::Notification* notification);
    void updateGroupsAndMembers();
    void refreshGroupDate(const platform::Notification& notification);
    void dismissViewController(const platform::Notification& notification);
    void groupChatNotification(const platform::Notification& notification);
    void exitGroupNotification(const platform::Notification& notification);   // leaving
    void receiveImage(const platform::Notification& notification);            // pictures
    void keyboardWillShow(const platform::Notification& notification);        // input bar
    void keyboardWillHide(const platform::Notification& notification);        // input bar

    // Input bar and function panel.
    void textInputBar();
    void functionBar();
    void nameButtonAction(ui::Button& button);
    void plusButtonAction();
    void recognizerAction();
    void functionViewWillShow();
    void functionViewWillHide();
    void growingTextViewWillChangeHeight(ui::GrowingTextView& view, double height) override;
    void showMeetingInvitation();
    void showSendSMSViewController();
    void showProjectMembers();
    void showTeamManageViewController();
    void showMailViewController();
    void launchMailAppOnDevice(const std::vector<std::string>& addresses);
    void mailComposeControllerDidFinishWithResult(ui::MailComposeViewController& controller,
                                                  platform::MessageComposeResult result) override;
    void showMessageComposeViewController();
    void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController& controller,
                                                         platform::MessageComposeResult result) override;
    // The "mailto:" address of `addresses`: each one percent-encoded on its
    // own, empty ones left out, joined with ",".
    static std::string mailtoAddress(const std::vector<std::string>& addresses);
    // The team's screens that live elsewhere register how they are made for
    // one team; a null factory takes one off.
    using TeamScreenFactory =
        std::function<std::shared_ptr<ui::ViewController>(const std::string& groupId, const std::string& groupName)>;
    static void setTeamScreenFactory(const std::string& className, TeamScreenFactory factory);

    // Leaving the team.
    void exitGroupAction();
    // The successor screen, presented over the chat in a navigation
    // controller of its own.
    void showSuccessorScreen();

    // Rows.
    TeamChatRecord theSecondbubbleViewWithAct_contentReceive_time(const std::string& content, const std::string& time);
    TeamChatRecord theLeftbubbleViewWithAct_contentReceive_timeFrom(const std::string& content, const std::string& time,
                                                                    const std::string& from);
    TeamChatRecord theRightbubbleViewWithAct_contentReceive_timeFrom(const std::string& content,
                                                                     const std::string& time, const std::string& from,
                                                                     const std::string& textType = {});
    TeamChatRecord theLeftImageViewWithPathDateFromFailNameMessage_idExtensionPath(
        const std::string& imagePath, const std::string& date, const std::string& from, const std::string& fail,
        const std::string& imageName, const std::string& messageId, const std::string& extension,
        const std::string& imagePathL);
    TeamChatRecord theRightImageViewWithPathDateFromFailNameMessage_idExtensionPath(
        const std::string& imagePath, const std::string& date, const std::string& from, const std::string& fail,
        const std::string& imageName, const std::string& messageId, const std::string& extension,
        const std::string& imagePathL);
    void addActivityIndicatorView();
    void removeActivityIndicatorView();

    // Row gestures: the copy menu and the picture viewer, and the marks of
    // failed transfers. A recogniser reports here with its view's row.
    void longPressGestureRecognizer(ui::GestureRecognizer& recognizer);
    void largerImage(ui::GestureRecognizer& recognizer);
    void resendImage(ui::GestureRecognizer& recognizer);
    void redownloadImage(ui::GestureRecognizer& recognizer);
    // The mark of a failed own text: offers to send it again.
    void resendText(ui::GestureRecognizer& recognizer);
    void resendTextSheetAction();

    // Copy menu and picture viewer.
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action) const override;
    void copyAction();
    void restoreImage();
    void sheetActionTwo();
    void savedPhotosAlbum();
    void imageDidFinishSavingWithErrorContextInfo(bool failed);

    // Pictures: picking, storing, sending, sending and fetching again.
    void showImageViewController();
    void showCameraController();
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                            const ui::PickedMedia& info) override;
    void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
    void navigationControllerWillShowViewControllerAnimated(ui::NavigationController& navigation,
                                                            ui::ViewController& screen, bool animated) override;
    void cancelButtonAction();
    void doneButtonAction();
    // The picture redrawn upright; an upright one (or none) is returned as it is.
    static std::shared_ptr<ui::Image> fixOrientationWithImage(const std::shared_ptr<ui::Image>& image);
    // Each side capped at 100 points by itself.
    static ui::Size thumbnailSizeOf(ui::Size pictureSize);
    void imageHandleWithPathName(const std::string& path, const std::string& name);
    void resendImageSheetAction();
    void redownloadImageSheetAction();

    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool decelerate) override;

    // Pull-down header.
    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) override;
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) override;
    std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView&) override;

    // Sheets and alerts.
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // State of the frame.
    std::string group_id;
    std::string group_name;
    std::string ower;
    std::shared_ptr<ui::TableView> tableV;
    std::vector<TeamChatRecord> chatArray;
    std::optional<ui::IndexPath> path;
    std::map<std::string, TeamChatRecord> m_msgViewCacne;
    int Limitcount { kInitialLimit };
    bool _reloading { false };
    std::shared_ptr<EGORefreshTableHeaderView> refreshHeaderView;
    std::shared_ptr<ui::Button> menuButton;

    // Input bar.
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::GrowingTextView> textView;
    std::shared_ptr<ui::ScrollView> scroll_View;
    std::shared_ptr<ui::GestureRecognizer> tRecognizer;
    std::shared_ptr<ui::ViewController> mailViewController;

    // Rows.
    std::shared_ptr<ui::Label> gestureLabel;
    std::shared_ptr<LoadingView> loadingview;

    // Copy menu and picture viewer.
    std::shared_ptr<ui::View> pkView;
    std::shared_ptr<ui::Image> selectedImage;
    // The stored picture the viewer shows; empty when it shows the placeholder.
    std::string viewedPicturePath;

    // Pictures.
    std::shared_ptr<ui::ImagePickerController> imagePC;
    std::shared_ptr<ui::View> tempLargerView;
    std::string imageLocalPath;
    std::string imageLocalPath_s;
    std::string imageNameLocal;
    std::optional<ui::IndexPath> resendIndexPath;
    std::optional<ui::IndexPath> redownloadIndexPath;
    // The failed own text last tapped, for its resend sheet.
    std::optional<ui::IndexPath> resendTextIndexPath;
    // What a menu or sheet acts on, taken when the row was pressed: a reload
    // in between moves rows, not these.
    TeamChatRecord pressedRecord;
    std::string resendMessageId;
    std::string redownloadMessageId;

private:
    std::shared_ptr<TeamInfoViewController> self();
    void renewTapRecognizer();
    // The row whose record holds `view` (a row view or one of its
    // descendants), if any.
    std::optional<ui::IndexPath> rowOfView(const ui::View* view) const;
    // Looks the team up among the stored teams; false when it is missing.
    bool readTeamFromStore();
    void reloadRows();
    bool tableAtEnd() const;
    void scrollToLastRow();
    // The row under the recogniser's touch, in the table.
    std::optional<ui::IndexPath> rowUnderTouch(const ui::GestureRecognizer& recognizer) const;
    // The shown record with that message id; null when it has gone.
    TeamChatRecord recordWithMessageId(const std::string& messageId) const;
    void showPictureSheet(const char* title, int tag);
    void sendText(const std::string& text, const std::string& msgId);
    // Time header shared by every builder; returns the content top.
    double addTimeHeader(ui::View& row, const std::string& time, bool notice);
    TeamChatRecord textBubble(const std::string& content, const std::string& time, const std::string& from, bool own,
                              const std::string& textType);
    TeamChatRecord pictureRow(const std::string& imagePath, const std::string& date, const std::string& from,
                              const std::string& fail, const std::string& imageName, const std::string& messageId,
                              const std::string& extension, const std::string& imagePathL, bool own);

    platform::TimerId m_pullTimer { 0 };
};

// Fills the team list's chat hook with this screen.
void registerTeamChatScreen();
