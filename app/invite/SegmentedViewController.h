#pragma once
// The invitation picker: the contacts segment and the groups segment under
// two segment buttons, an upload panel until the phone's contacts were
// uploaded once, and a next button that gathers the invitees of the segment
// shown, checks them against the SMS allowance, shows the assistant hint once
// and opens the conversation with them (or, in return mode, hands them back
// with "getContact"). Main thread only.

#include "app/shell/RootViewController.h"
#include "app/shell/SelectedContactsOwner.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ContactsViewController;
class GroupViewController;
class LoadingView;

namespace ui {
class Button;
class View;
}

class SegmentedViewController : public RootViewController, public SelectedContactsOwner {
public:
    static constexpr const char* kIsPutContactKey = "isPutContact";
    static constexpr const char* kIsPromptKey = "isPrompt";
    static constexpr const char* kGetContactNotification = "getContact";
    static constexpr const char* kNothingToUploadText = "没有要上传的联系人！";
    static constexpr const char* kChooseGroupText = "请您选择群组.";
    static constexpr const char* kGroupWithoutContactsText = "当前群组无联系人!";
    static constexpr const char* kChooseInviteeText = "请您选择邀请人!";
    static constexpr const char* kDontRemindText = "不再提示";
    static constexpr int kBackViewTag = 1007;
    static constexpr int kNextViewTag = 1008;

    // Makes the assistant conversation for the invitees (rows with
    // "user_name", "phone_number", "notification_method", "is_assistant");
    // filled by whoever builds that screen. Without it next opens nothing.
    using ConversationFactory = std::function<std::shared_ptr<ui::ViewController>(const platform::Array& invitees)>;
    static void setConversationFactory(ConversationFactory factory);
    // Makes the new-group screen that the add button presents; by default the
    // screen registered as "NewGroupViewController", when there is one.
    static std::shared_ptr<ui::ViewController> makeNewGroupScreen();

    SegmentedViewController();
    // Return mode: next hands the invitees back instead of inviting.
    static std::shared_ptr<SegmentedViewController> initWithIsRemind(bool isRemind);
    ~SegmentedViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void loadViewSecond();
    void putContactsView();
    void putContacts();
    void leftSegmentedButton();
    void rightSegmentedButton();
    void leftButtonAcion();
    void rightButtonAcion();
    // The SMS notices left: the sum over the unexpired "dropSms" packages of
    // the last service list, -1 for no limit.
    int getTheSurplusCount();
    void getService(const platform::Notification& notification);
    void alphaView();
    void cancel();
    void next();
    void remindButtonAction();
    void assistactView();
    void decreaseSelectedContacts() override;
    void backAction();
    void loadingViewAction();
    void removeWaitingView();

    bool isRemind() const { return m_isRemind; }
    bool groupsSegmentSelected() const;

    std::shared_ptr<ContactsViewController> contactsViewController;
    std::shared_ptr<GroupViewController> groupViewController;
    std::shared_ptr<ui::Button> addButton;
    std::shared_ptr<ui::Button> nextButton;
    std::shared_ptr<ui::View> initContactsView;
    std::vector<platform::Dictionary> invitedContacts;
    std::vector<platform::Dictionary> invitedArray;
    std::shared_ptr<ui::View> backView;
    std::shared_ptr<ui::View> nextView;
    std::shared_ptr<ui::Button> segmentedLeftBtn;
    std::shared_ptr<ui::Button> segmentedRightBtn;
    std::shared_ptr<ui::Button> promptButton;
    std::shared_ptr<LoadingView> loadingview;
    int SMSCount { 0 };
    int surplusCount { 0 };
    // The packages of the last service list; none without a usable answer.
    std::optional<platform::Array> surplusArray;

private:
    void removeHintOverlay();

    bool m_isRemind { false };
};
