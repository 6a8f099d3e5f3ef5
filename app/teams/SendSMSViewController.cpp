/*
 * Drives a one-text compose form from the first tap to the server's answer. The text view shows
 * its own prompt as ordinary text, so the editing callbacks swap the prompt in and out and
 * sendButtonAction strips it before sending. A send locks the button and goes out through
 * ProjectTeamAdapter; the answer comes back separately as a notification, which
 * groupNoteNotification turns into a toast and, unless it carries an error code, into closing the
 * screen. The observer is registered in viewDidLoad and removed in the destructor, as its handler
 * holds a bare this.
 */
#include "app/teams/SendSMSViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/TeamControls.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"


namespace {

const ui::Rect kTextFrame { 15, 111, 290, 200 };
// Half the resting height while typing: the bottom edge moves from 311 up to 211, leaving more
// room below for the keyboard.
const ui::Rect kEditingTextFrame { 15, 111, 290, 100 };

ui::Color placeholderGray() { return ui::Color::fromWhite(0.6); }


// Cuts each match and searches on from the same position, since the rest of the text has moved up
// to it. "abXab" without "ab" becomes "Xab", then "X". The searched text must not be empty: an
// empty one matches everywhere, erases nothing and the loop would not end.
std::string withoutAll(std::string text, const std::string& what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

} // namespace

std::shared_ptr<SendSMSViewController> SendSMSViewController::initWithGroup_idGroup_name(const std::string& groupId,
                                                                                         const std::string& groupName)
{
    auto screen = std::make_shared<SendSMSViewController>();
    screen->group_id = groupId;
    screen->group_name = groupName;
    return screen;
}

SendSMSViewController::~SendSMSViewController()
{
    // Both the notification handler and the text view point back at this screen without owning it,
    // and the text view is shared, so it may outlive the screen. Both links are cut here.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (text_v)
        text_v->setDelegate(nullptr);
}

bool SendSMSViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void SendSMSViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const double width = ui::Screen::main().bounds().width();

    setNavigationTitle(kTitle);
    navigationLeftButton->setHidden(false);
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ProjectTeamAdapter::kGroupNoteNotification,
        [this](const platform::Notification& n) { groupNoteNotification(n); });

    auto strip = std::make_shared<ui::ImageView>(ui::Rect { 0, 44, width, 44 });
    strip->setImage(SkinManager::getImageWithName("todo_date.png"));
    strip->setUserInteractionEnabled(true);
    view()->addSubview(strip);
    auto to = std::make_shared<ui::Label>(ui::Rect { 10, 7, 70, 30 });
    to->setText("收件人: ");
    to->setBackgroundColor(ui::Color::clear());
    strip->addSubview(to);
    recipientsLabel = std::make_shared<ui::Label>(ui::Rect { 80, 7, 200, 30 });
    recipientsLabel->setBackgroundColor(ui::Color::clear());
    recipientsLabel->setTextColor(ui::Color::darkText());
    // The head count is read from the local database once, when the view loads; a team that
    // changes while the form is open keeps the old number. A team of five reads "name( 5人 )".
    recipientsLabel->setText(group_name + "( " + std::to_string(ProjectTeamDatabaseHandle::selectMemberCountWith(group_id))
                             + "人 )");
    strip->addSubview(recipientsLabel);

    text_v = std::make_shared<ui::TextView>(kTextFrame);
    text_v->setDelegate(this);
    text_v->setText(kPlaceholder);
    text_v->setTextColor(placeholderGray());
    text_v->setFont(ui::Font::system(16));
    text_v->setBackgroundColor(ui::Color::white());
    text_v->setCornerRadius(10);
    text_v->setClipsToBounds(true);
    text_v->setBorderWidth(1);
    text_v->setBorderColor(ui::Color::gray());
    view()->addSubview(text_v);

    sendBt = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 9, 331, 302, 51 });
    sendBt->setTitle("发 送", ui::Normal);
    sendBt->setBackgroundImage(SkinManager::getImageWithName("big_button.png"), ui::Normal);
    sendBt->setBackgroundImage(SkinManager::getImageWithName("big_button_down.png"), ui::Highlighted);
    sendBt->setBackgroundImage(SkinManager::getImageWithName("big_button_down.png"), ui::Selected);
    sendBt->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { sendButtonAction(); });
    view()->addSubview(sendBt);
}

void SendSMSViewController::leftButtonAction()
{
    // The screen is normally the root of a presented navigation controller, so that controller is
    // what has to be dismissed. Without one the screen dismisses itself.
    if (ui::NavigationController* navigation = navigationController())
        navigation->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

bool SendSMSViewController::textViewShouldBeginEditing(ui::TextView& view)
{
    // The prompt is recognised by comparing text, so it is cleared only when nothing else has been
    // entered; a draft survives leaving the field and coming back.
    if (view.text() == kPlaceholder)
        view.setText("");
    view.setTextColor(ui::Color::black());
    view.setFrame(kEditingTextFrame);
    return true;
}

bool SendSMSViewController::textViewShouldEndEditing(ui::TextView& view)
{
    // Only an empty field gets the grey prompt back. The frame is not restored here but in
    // touchesBegan, so ending the edit in another way keeps the smaller field.
    if (view.text().empty()) {
        view.setText(kPlaceholder);
        view.setTextColor(placeholderGray());
    }
    return true;
}

void SendSMSViewController::touchesBegan(const ui::TouchSet&, const ui::Event&)
{
    if (!text_v)
        return;
    // A touch outside the field ends typing. Giving up first responder leads to
    // textViewShouldEndEditing, which puts the prompt back if nothing was typed.
    text_v->setFrame(kTextFrame);
    text_v->resignFirstResponder();
}

void SendSMSViewController::sendButtonAction()
{
    if (!text_v || !checkNewWork(true))
        return;
    // An untouched field still holds the prompt, so removing it leaves an empty string and the
    // empty check below catches both cases. It also means that the prompt's wording is cut out of
    // a real message wherever it occurs.
    const std::string text = withoutAll(text_v->text(), kPlaceholder);
    text_v->setText(text);
    if (text.empty()) {
        teamcontrols::topToast(kEmptyText);
        return;
    }
    // Locked until the answer arrives, so that a second press cannot send the same text twice.
    // groupNoteNotification unlocks it, so each path that ends a send must go through there.
    sendBt->setUserInteractionEnabled(false);
    // The command encodes the form itself: the text goes as typed.
    ProjectTeamAdapter::sharedProjectTeamAdapter()->groupSendNote({ group_id, text });
}

void SendSMSViewController::groupNoteNotification(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // An absent errorCode counts as 0, meaning that the request itself got through and resultCode
    // decides the wording.
    const long long errorCode = userInfoInt(info, "errorCode").value_or(0);
    const long long resultCode = userInfoResultCode(info);
    // Whatever the outcome, the user may press again.
    if (sendBt)
        sendBt->setUserInteractionEnabled(true);
    if (errorCode != 0) {
        // With an error code the form stays open with its text, so the user can press send again.
        Utility::showToast({ userInfoText(info, "errorMessage"), Utility::Toast::Edge::Bottom, 60, 1.5 });
        return;
    }
    teamcontrols::topToast(resultCode == 0                    ? kSentText
                           : resultCode == kAllowanceUsedCode ? kAllowanceUsedText
                                                              : kFailedText);
    // Reached for each result without an error code, so the form also closes after the allowance
    // and failure messages, not just after success.
    leftButtonAction();
}
