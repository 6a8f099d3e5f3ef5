/*
 * Restores events and quick reminders in two stages, or deletes both, each after the user confirms
 * in an alert. The confirmed restore resets the events adapter and sends its request; restoreEvent
 * watches the answers and starts the reminder stage once the adapter's restoreFinished flag is up,
 * and restoreShoutCut reports completion when both flags are up. An error in either stage takes
 * the overlay down and goes no further. Deletion runs on a worker and comes back to the main loop
 * for the overlay and the toast.
 */
#include "app/more/helpers/EventsMgrViewController.h"

#include "app/more/helpers/HelperPictures.h"
#include "app/proceeding/ProceedingAdapter.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/Utility.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

constexpr double kRestoreWidth = 293;
constexpr double kDeleteWidth = 295;
constexpr double kButtonHeight = 51;
constexpr double kRestoreGap = 50;
constexpr double kDeleteGap = 10;
constexpr double kOverlayBottomGap = 93;
constexpr double kToastOffset = 60;
constexpr const char* kRestoreFailed = "恢复日程失败";
constexpr const char* kRestoreFailedWith = "恢复日程失败：";
constexpr const char* kReminderFailedWith = "恢复快捷提醒失败：";
constexpr const char* kRestoreDone = "恢复日程完成!";
constexpr const char* kDeleteDone = "删除完成";

void toast(const std::string& text) { Utility::showToast({ text, Utility::Toast::Edge::Bottom, kToastOffset, 1.5 }); }

// A value that is missing or not a string gives nullopt. The handlers take an absent result_code
// as success, so the network error check has to come before it.
std::optional<std::string> infoText(const platform::Notification& notification, const char* key)
{
    const auto found = notification.userInfo.find(key);
    if (found == notification.userInfo.end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}

bool networkIsOK()
{
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    return !hooks || hooks->checkNetworkIsOK();
}

bool hasNetError(const platform::Notification& notification)
{
    return Utility::hasNetErrorCodeErrorMsg(infoText(notification, "iErrorCode"),
                                            infoText(notification, "strErrorMsg"));
}

} // namespace

EventsMgrViewController::EventsMgrViewController(std::optional<platform::XmlElement> element,
                                                 std::weak_ptr<PlugUnitViewController> list)
    : LittleHelperViewController(std::move(element), std::move(list), kInstalledKey, kIconName, kLargeIconName)
{
}

std::shared_ptr<EventsMgrViewController> EventsMgrViewController::initWithElementSuperController(
    const std::optional<platform::XmlElement>& element, const std::shared_ptr<PlugUnitViewController>& list)
{
    return std::make_shared<EventsMgrViewController>(element, list);
}

// The observers hold a bare this and the alert has it as delegate. The alert is shared and may
// outlive the screen, so both ties are cut here.
EventsMgrViewController::~EventsMgrViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_actionAlert)
        m_actionAlert->setDelegate(nullptr);
}

// Centres the button for the given width: on a screen 320 wide, 293 gives x = 13.5 and 295 gives
// 12.5. The caller adds the action and puts it in the view.
std::shared_ptr<ui::Button> EventsMgrViewController::actionButton(double y, double width, const char* title)
{
    const double screenWidth = ui::Screen::main().bounds().width();
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                               ui::Rect { (screenWidth - width) / 2, y, width, kButtonHeight });
    button->setBackgroundImage(helperpictures::skinImage(kButtonImage));
    button->setTitle(title, ui::Normal);
    button->setTitleColor(ui::Color::black());
    button->titleLabel().setFont(ui::Font::system(18));
    return button;
}

void EventsMgrViewController::buildHelperControls(ui::View& content)
{
    // With the description ending at D, restore covers D + 50 to D + 101 and delete starts at D +
    // 111.
    const double top = descriptionView()->frame().maxY() + kRestoreGap;
    m_restoreButton = actionButton(top, kRestoreWidth, kRestoreTitle);
    m_restoreButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { resumeButtonAction(); });
    content.addSubview(m_restoreButton);

    m_deleteButton = actionButton(m_restoreButton->frame().maxY() + kDeleteGap, kDeleteWidth, kDeleteTitle);
    m_deleteButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { deleteButtonAction(); });
    content.addSubview(m_deleteButton);
}

void EventsMgrViewController::viewDidLoad()
{
    LittleHelperViewController::viewDidLoad();
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.addObserver(this, ProceedingAdapter::kRestoreNotification,
                       [this](const platform::Notification& n) { restoreEvent(n); });
    centre.addObserver(this, ShortcutRemindAdapter::kRestoreNotification,
                       [this](const platform::Notification& n) { restoreShoutCut(n); });
    // A restore begun by an earlier instance may still be going on in the shared adapters. The
    // overlay is then shown at once, and the observers registered just above take it down when the
    // answers come.
    if (!ProceedingAdapter::sharedProceedingAdapter()->restoreFinished
        || !ShortcutRemindAdapter::sharedShortcutRemindAdapter()->restoreFinished)
        showWatingviewAction();
}

// Both questions share one alert slot; the tag tells the click handler which was asked.
void EventsMgrViewController::askFor(int tag, const char* question)
{
    // An alert that is being replaced loses its delegate, so a late tap on it no longer reaches
    // this screen.
    if (m_actionAlert)
        m_actionAlert->setDelegate(nullptr);
    m_actionAlert = ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), question, this,
                                                 platform::Bundle::localizedString("CVCancel"),
                                                 { platform::Bundle::localizedString("CVOK") });
    m_actionAlert->setTag(tag);
    m_actionAlert->show();
}

void EventsMgrViewController::resumeButtonAction()
{
    if (networkIsOK())
        askFor(kRestoreTag, kRestoreQuestion);
}

void EventsMgrViewController::deleteButtonAction()
{
    if (networkIsOK())
        askFor(kDeleteTag, kDeleteQuestion);
}

void EventsMgrViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // Alerts are told apart by identity, not by tag. Any other alert, such as the uninstall
    // question, belongs to the base class.
    if (&alert != m_actionAlert.get()) {
        LittleHelperViewController::alertViewClickedButtonAtIndex(alert, buttonIndex);
        return;
    }
    // Index 1 is the confirming button and 0 is cancel; anything but 1 leaves everything
    // unchanged.
    if (buttonIndex != 1)
        return;
    if (alert.tag() == kRestoreTag) {
        ProceedingAdapter& events = *ProceedingAdapter::sharedProceedingAdapter();
        // The flag is lowered and the count reset before the request goes out, so that an answer
        // cannot find the finished state of a previous restore and start the reminder stage early.
        events.restoreFinished = false;
        events.initRestoreCount();
        showWatingviewAction();
        // 90 days back to today, 20 a page, no since_id: from the oldest.
        events.eventRestore(ProceedingAdapter::restoreRequest(-1));
    } else if (alert.tag() == kDeleteTag) {
        showWatingviewAction();
        // The worker's last step holds the screen, so the toast shows even
        // after the user has left.
        auto self = std::static_pointer_cast<EventsMgrViewController>(shared_from_this());
        platform::RunLoop::main().runOnWorker([] { removeAllEvents(); },
                                              [self] {
                                                  // Views are touched only in this second step, which
                                                  // runs on the main loop.
                                                  self->removeWaitingView();
                                                  self->showDeleteSuccessTips();
                                              });
    }
}

// Handles each answer of the events stage. A failure code is shown with the server's description
// when there is one, and with the plain failure text otherwise.
void EventsMgrViewController::restoreEvent(const platform::Notification& notification)
{
    if (hasNetError(notification)) {
        removeWaitingView();
        return;
    }
    const std::optional<std::string> result = infoText(notification, "result_code");
    if (result && *result != "0") {
        const std::optional<std::string> desc = infoText(notification, "desc");
        toast(desc ? kRestoreFailedWith + *desc : std::string(kRestoreFailed));
        removeWaitingView();
        return;
    }
    // While the flag is down more pages are due, so the answer is passed over and the overlay
    // stays up. Once it is up, the overlay stays through the reminder stage too.
    if (ProceedingAdapter::sharedProceedingAdapter()->restoreFinished)
        startRestoreShortcut();
}

// Prepares the reminders adapter in the same order as the events one: flag down, count reset, then
// the first request, for a page of 20.
void EventsMgrViewController::startRestoreShortcut()
{
    ShortcutRemindAdapter& reminders = *ShortcutRemindAdapter::sharedShortcutRemindAdapter();
    reminders.restoreFinished = false;
    reminders.initRestoreCount();
    reminders.shortcutRestore({ -1, kPageSize });
}

void EventsMgrViewController::restoreShoutCut(const platform::Notification& notification)
{
    if (hasNetError(notification)) {
        removeWaitingView();
        return;
    }
    const std::optional<std::string> result = infoText(notification, "result_code");
    if (!result || *result == "0") {
        // Both flags are checked, so a good reminder answer does not announce completion while
        // either adapter still has work to do.
        if (ProceedingAdapter::sharedProceedingAdapter()->restoreFinished
            && ShortcutRemindAdapter::sharedShortcutRemindAdapter()->restoreFinished) {
            removeWaitingView();
            toast(kRestoreDone);
        }
        return;
    }
    // Without a description the toast is just the prefix, since value_or supplies an empty text.
    toast(kReminderFailedWith + infoText(notification, "desc").value_or(""));
    removeWaitingView();
}

void EventsMgrViewController::showWatingviewAction() { showWaitingOverlay(kWaitingTitle, kOverlayBottomGap); }

void EventsMgrViewController::removeWaitingView() { hideWaitingOverlay(); }

// Calendar identifiers and members are removed while the event records still exist; the records
// follow, and the quick reminders come last.
void EventsMgrViewController::removeAllEvents()
{
    // Each step goes on when one before it failed: they report nothing.
    ProceedingDataHandle::removeAllEventIdentifier();
    ProceedingDataHandle::removeAllMembers();
    ProceedingDataHandle::removeAll();
    ShortcutHandle::shareShortcutHandle()->deleteAll();
}

void EventsMgrViewController::showDeleteSuccessTips() { toast(kDeleteDone); }
