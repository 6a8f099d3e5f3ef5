/*
 * Runs a reminder form from opening to saving. takeStored keeps a stored reminder twice, in the
 * live fields and in the upd ones, and formChanged compares the two to decide whether the server
 * copy must be replaced. Done leads through NavBtnDone to saveShortcut on a worker, which renews
 * or drops the calendar event, updates the local rows and hands requests to the adapter;
 * finishSave then closes the screen. stateBtnstate, "1" for running and "0" for paused, steers
 * both the save and the edit guard. The text callbacks use the memo, the title field and the panel
 * unchecked, so buildForm and buildTitleAndMemo must have run before them.
 */
#include "app/shortcutremind/ShortcutEditorBase.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/picker/ContactsSelectViewController.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kStateBarHeight = 40;
// Room below the last recipient button: a gap of 8, the add and delete buttons at 40, and 7 to
// spare.
constexpr double kRecipientRowBase = 55;

void toast(const char* text) { Utility::showToast({ text, Utility::Toast::Edge::Bottom, 60, 1.5 }); }

// The recipient buttons' titles, one per entry, empty for a null one.
std::vector<std::string> recipientNames(const std::optional<ContactEntityList>& recipients)
{
    std::vector<std::string> names;
    // A null entry still gets a name, so index i here is index i in the recipients; controlContact
    // relies on that when it erases by a button's tag. No list at all gives no names.
    if (recipients)
        for (const auto& entity : *recipients)
            names.push_back(entity ? entity->name().value_or("") : std::string());
    return names;
}

// True only when both hold a value. Two missing values count as different, where std::optional's
// own == would call them equal.
template <class T>
bool sameOptional(const std::optional<T>& a, const std::optional<T>& b)
{
    return a && b && *a == *b;
}

} // namespace

std::optional<double> reminderTodayAt(const std::string& hhmm)
{
    int hour = 0;
    int minute = 0;
    char tail = 0;
    // The extra %c catches trailing text: "08:30" converts two items and passes, "08:30x" and
    // "08:300" convert three and fail. "8:5" passes as well, since %2d takes one digit or two;
    // "24:00" parses but falls to the range check.
    if (std::sscanf(hhmm.c_str(), "%2d:%2d%c", &hour, &minute, &tail) != 2 || hour < 0 || hour > 23 || minute < 0
        || minute > 59)
        return std::nullopt;
    auto today = platform::text::calendarDateOf(platform::Clock::now());
    if (!today)
        return std::nullopt;
    // Only the clock fields are replaced, so the day stays today even when the time has gone by:
    // asked at 21:00, "08:00" gives a moment 13 hours in the past.
    today->hour = hour;
    today->minute = minute;
    today->second = 0;
    return platform::text::secondsOf(*today);
}

// The reference leads to one static shared by all editors, so assigning through it changes the
// picker for each contactAddAction that follows, not just for one screen.
ShortcutEditorBase::PickerFactory& ShortcutEditorBase::contactPickerFactory()
{
    // The contact picker, starting from the current recipients.
    static PickerFactory factory = [](const ContactEntityList& recipients) -> std::shared_ptr<ui::ViewController> {
        return ContactsSelectViewController::initWithContacts(recipients);
    };
    return factory;
}

// The observers and delegates hold plain pointers to this editor, while the views and the alert
// are shared objects that may outlive it. Each is cut off here; the null checks cover a form that
// was never built or that releaseForm has already let go.
ShortcutEditorBase::~ShortcutEditorBase()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (myInputBgView)
        myInputBgView->setDelegate(nullptr);
    if (infoTableview) {
        infoTableview->setDataSource(nullptr);
        infoTableview->setDelegate(nullptr);
    }
    if (myTextField)
        myTextField->setDelegate(nullptr);
    if (myTextView)
        myTextView->setDelegate(nullptr);
    if (m_deleteAlert)
        m_deleteAlert->setDelegate(nullptr);
}

void ShortcutEditorBase::observeCommon()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::Keyboard::kWillShowNotification,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::Keyboard::kWillHideNotification,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });
    // A notification without a string under "sid" leaves shortCutID as it was.
    center.addObserver(this, "getShortCutID", [this](const platform::Notification& n) {
        if (const auto sid = n.userInfo.find("sid"); sid != n.userInfo.end() && sid->second.isString())
            shortCutID = sid->second.string();
    });
}

bool ShortcutEditorBase::refusePausedEdit()
{
    // Only "0" blocks the edit; any other state, an empty one included, lets it go on without a
    // toast.
    if (stateBtnstate != "0")
        return false;
    toast(kPausedText);
    return true;
}

// Recipients.

void ShortcutEditorBase::contactAddAction()
{
    ifDelContact = false;
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->checkNetworkIsOK();
    if (!m_observingContacts) {
        // One registration is enough: a second would replace the list twice.
        m_observingContacts = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, kGetContact, [this](const platform::Notification& n) { getContest(n); });
    }
    // Without recipients the picker starts from an empty list. If there is no navigation
    // controller or the factory answers null, nothing opens, but the observer above stays
    // registered for the next try.
    auto picker = contactPickerFactory()(myInvitedArray.value_or(ContactEntityList {}));
    if (ui::NavigationController* navigation = navigationController(); navigation && picker)
        navigation->pushViewController(picker, true);
}

void ShortcutEditorBase::getContest(const platform::Notification& notification)
{
    const auto picked = ContactsSelectViewController::invitedArrayOf(notification);
    // A notification that carries no list leaves the recipients alone. One that does replaces them
    // whole instead of merging, because the picker was started with the current ones.
    if (!picked)
        return;
    myInvitedArray = *picked;
    NSLogEx(__FILE__, __func__, __LINE__, "%d", int(myInvitedArray->size()));
    if (infoTableview)
        infoTableview->reloadData();
}

void ShortcutEditorBase::contactDelAction()
{
    // The badges don't change here: layoutRecipients reads the flag when the reloaded row is laid
    // out again.
    ifDelContact = !ifDelContact;
    if (infoTableview)
        infoTableview->reloadData();
}

void ShortcutEditorBase::controlContact(ui::Button& sender)
{
    if (!ifDelContact || !myInvitedArray)
        return;
    // The tag is the index the recipient had when the row was laid out, so after an erase the old
    // buttons are out of step until the reload. With three recipients and index 1 removed, the
    // last old button still carries 2, which is past the end of the two that remain and is turned
    // away here.
    const int index = sender.tag();
    if (index < 0 || std::size_t(index) >= myInvitedArray->size())
        return;
    myInvitedArray->erase(myInvitedArray->begin() + index);
    if (infoTableview)
        infoTableview->reloadData();
}

// The touch target of the table's background. Unlike contactDelAction it doesn't toggle, so it can
// end delete mode but not start it.
void ShortcutEditorBase::delBtnResign()
{
    ifDelContact = false;
    if (infoTableview)
        infoTableview->reloadData();
}

double ShortcutEditorBase::recipientsRowHeight()
{
    // This must use the same names, rectangles and base as layoutRecipients, or the row and its
    // buttons would no longer fit each other. Without recipients the height is the base alone, 55.
    const auto rects = ShortcutHandle::getInviteRect(recipientNames(myInvitedArray));
    return (rects.empty() ? 0 : rects.back().maxY()) + kRecipientRowBase;
}

double ShortcutEditorBase::layoutRecipients(ui::View* cell)
{
    // This empties only the editor's own list. Buttons laid earlier stay on their cell, so each
    // layout needs a fresh cell, such as formCell makes. A null `cell` is allowed: the buttons are
    // then made but placed nowhere.
    contactButtons.clear();
    const std::vector<std::string> names = recipientNames(myInvitedArray);
    const auto rects = ShortcutHandle::getInviteRect(names);
    auto background = SkinManager::getImageWithName("remind_personnel_button.png");
    // The insets keep the picture's edges at their own size while the middle stretches to the
    // width of the name. Below system version 5.0 the picture is used without them.
    if (background && Utility::getDeviceSystemVersion() >= 5.0)
        background = background->resizable({ 20, 21, 20, 21 });
    for (std::size_t i = 0; i < rects.size() && i < names.size(); ++i) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, rects[i]);
        button->setTag(int(i));
        button->setTitle(names[i], ui::Normal);
        button->titleLabel().setFont(ui::Font::system(14));
        button->setBackgroundImage(background, ui::Normal);
        if (ifDelContact) {
            // The badge hangs over the button's top right corner: on a button 60 wide it runs from
            // 42 to 67, so 7 points stick out to the right and 8 above.
            auto badge = std::make_shared<ui::ImageView>(ui::Rect(rects[i].width() - 18, -8, 25, 25));
            badge->setImage(SkinManager::getImageWithName("remind_delete.png"));
            button->addSubview(badge);
        }
        button->addTarget(this, ui::TouchUpInside,
                          [this](ui::Control& c, ui::ControlEvent) { controlContact(static_cast<ui::Button&>(c)); });
        if (cell)
            cell->addSubview(button);
        contactButtons.push_back(button);
    }
    const double y = (rects.empty() ? 0 : rects.back().maxY()) + 8;
    const auto makeButton = [this, cell, y](double x, const char* normal, const char* down, bool add) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(x, y, 50, 40));
        button->setBackgroundImage(SkinManager::getImageWithName(normal), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName(down), ui::Highlighted);
        // The handler captures only the editor and the flag. `cell` is used just while the row is
        // laid out and may be gone by the time of a tap.
        button->addTarget(this, ui::TouchUpInside, [this, add](ui::Control&, ui::ControlEvent) {
            if (add)
                contactAddAction();
            else
                contactDelAction();
        });
        if (cell)
            cell->addSubview(button);
        return button;
    };
    addContactBtn = makeButton(85, "remind_add_button.png", "remind_add_button_down.png", true);
    delContactBtn = makeButton(recipientDeleteButtonX(), "remind_delete_button.png", "remind_delete_button_down.png", false);
    // Takes the gap of 8 back out, so the answer equals recipientsRowHeight. With the last button
    // ending at 80, y is 88 and the result 88 - 8 + 55 = 135, the same as 80 + 55 there.
    return y - 8 + kRecipientRowBase;
}

// Keyboard.

void ShortcutEditorBase::keyboardWillShow(const platform::Notification& notification)
{
    if (!infoTableview)
        return;
    // The keyboard can show again without hiding first, as when the focus moves from the title to
    // the memo. Going back to the saved offset keeps the new scroll from adding to the old one,
    // and keeps a scrolled position from being saved below as the original.
    infoTableview->setContentOffset(originalityOffset);
    const ui::Rect keyboard = ui::Keyboard::endFrameOf(notification.userInfo);
    ui::Animation::begin();
    ui::Animation::setDuration(ui::Keyboard::animationDurationOf(notification.userInfo));
    originalityOffset = infoTableview->contentOffset();
    if (infoTabCell) {
        const ui::Point p = infoTabCell->convertPointToView(infoTabCell->frame().origin, keyboardSpace());
        // With the point at 400, no clearance and the keyboard's top at 264, `below` is 136 and
        // the table scrolls on by that much. With the point at 200 it is -64 and the table stays
        // where it is.
        const double below = p.y - keyboardClearance() - keyboard.minY();
        if (below > 0) {
            ui::Point offset = infoTableview->contentOffset();
            offset.y += below;
            infoTableview->setContentOffset(offset);
        }
    }
    ui::Animation::commit();
}

void ShortcutEditorBase::keyboardWillHide(const platform::Notification& notification)
{
    if (!infoTableview)
        return;
    // The offset changes between begin and commit, so the table slides back in the same time the
    // keyboard takes to leave.
    ui::Animation::begin();
    ui::Animation::setDuration(ui::Keyboard::animationDurationOf(notification.userInfo));
    infoTableview->setContentOffset(originalityOffset);
    ui::Animation::commit();
}

// Saving.

bool ShortcutEditorBase::formChanged() const
{
    // The title and the memo compare as the save stores them: an empty title
    // stands for the template's, a missing memo for the empty text, on the
    // stored side as well as on the form's.
    const auto storedTitle = [this](const std::optional<std::string>& text) {
        // With the template "Meeting", a stored "" and a form that reads "Meeting" both come out
        // as "Meeting" and count as equal.
        return !text || text->empty() ? title : *text;
    };
    const auto storedMemo = [](const std::optional<std::string>& text) { return text.value_or(std::string()); };
    // The form's side is read from the fields, not from the views. Text still being typed counts
    // only once the end of editing or takeFormTexts has copied it over, which is why saveShortcut
    // calls the latter first.
    if (storedTitle(updRemindTitle) != storedTitle(remindTitle) || storedMemo(updescText) != storedMemo(descText)
        || !sameOptional(updRemindDate, remindDate) || !sameOptional(updRemindFrequence, remindFrequence))
        return true;
    if (extraFieldsChanged())
        return true;
    // Recipients compare by object: picking the same people again is a change.
    if (!myInvitedArray || updMyInvitedArray.size() != myInvitedArray->size())
        return true;
    // The lists are compared place by place, so the same objects in another order are a change
    // too.
    for (std::size_t i = 0; i < updMyInvitedArray.size(); ++i)
        if (updMyInvitedArray[i] != (*myInvitedArray)[i])
            return true;
    return false;
}

void ShortcutEditorBase::showWatingviewAction()
{
    // A second view would overwrite the pointer to the first, and removeWaitingView could then
    // take only the later one off the screen.
    if (loadingview)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    loadingview = LoadingView::initWithFrame({ 0, 0, screen.width(), screen.height() });
    view()->addSubview(loadingview);
}

void ShortcutEditorBase::removeWaitingView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    loadingview.reset();
}

void ShortcutEditorBase::NavBtnDone()
{
    // The button stays off until finishSave turns it on again, so a second tap can't start another
    // save while the worker is busy.
    navigationRightButton->setEnabled(false);
    showWatingviewAction();
    if (myTextView)
        myTextView->resignFirstResponder();
    if (myTextField)
        myTextField->resignFirstResponder();
    auto self = std::static_pointer_cast<ShortcutEditorBase>(shared_from_this());
    // `mutable` is what lets the last line move `self` out. From a const capture std::move would
    // only copy, and the worker's own copy could then be the last reference and destroy the editor
    // off the main loop.
    platform::RunLoop::main().runOnWorker([self]() mutable {
        self->saveShortcut();
        // The editor's last reference goes back to the main loop, where its
        // views may be torn down.
        platform::RunLoop::main().post([keep = std::move(self)] {});
    });
}

void ShortcutEditorBase::sendDelete(const std::string& serverId)
{
    IShortcutRemind::ShortcutRequestStruct request;
    request.shortcut_id = serverId;
    // Capturing `request` by reference works because the call returns only after the block has
    // run. The save calls this from its worker, and alertViewClickedButtonAtIndex calls it from
    // the main thread. Without an adapter the request is dropped silently.
    platform::RunLoop::main().runOnMainSync([&request] {
        if (ShortcutRemindAdapter* adapter = ShortcutRemindAdapter::sharedShortcutRemindAdapter())
            adapter->shortcutDelete(request);
    });
}

void ShortcutEditorBase::sendAdd(const IShortcutRemind::ShortcutAddRequestStruct& request)
{
    platform::RunLoop::main().runOnMainSync([&request] {
        if (ShortcutRemindAdapter* adapter = ShortcutRemindAdapter::sharedShortcutRemindAdapter())
            adapter->shortcutAdd(request);
    });
}

void ShortcutEditorBase::takeFormTexts()
{
    // The views may only be read on the main loop, while the save runs on a worker. If a view is
    // gone, its field keeps the text it last had.
    platform::RunLoop::main().runOnMainSync([this] {
        if (myTextField)
            remindTitle = myTextField->text();
        if (myTextView)
            descText = myTextView->text();
    });
}

// Fills the request and writes the local rows, but leaves sending to the caller. The order
// matters: the texts and their defaults come first because everything below uses them, and the
// calendar event comes before the row because the row stores its identifier. One new uuid ties the
// request, the reminder row and the member rows together.
ShortcutEditorBase::Prepared ShortcutEditorBase::prepareCalendarRequestRows(
    IShortcutRemind::ShortcutAddRequestStruct& request)
{
    takeFormTexts();
    if (!remindTitle || remindTitle->empty())
        remindTitle = title;
    if (!descText)
        descText = std::string();
    if (!startDate)
        startDate = reminderTodayAt("08:00");
    // The fallback to the present moment is reached only when no start was chosen and today's date
    // can't be worked out, because "08:00" itself passes the parser.
    const double start = startDate.value_or(platform::Clock::now());
    const double end = start + kAlarmLength;

    myShortcut_eventIdentifier =
        ShortcutHandle::shareShortcutHandle()->addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
            *remindTitle, std::nullopt, start, end, false, *descText, remindFrequence.value_or(""),
            calendarDaysOfWeek(), "1");

    const double now = platform::Clock::now();
    request.shortcut_uuid = Utility::generateUuidString();
    // `title` is the template's name and `remindTitle` the user's text; the two are equal when the
    // user left the field empty.
    request.shortcut_remind_type = title;
    request.title = *remindTitle;
    request.repeat_condition = requestRepeatCondition();
    request.repeat_count = -1;
    request.remind_time = Utility::getIntervalDate(start);
    request.operate_time = Utility::getIntervalDate(now);
    request.desc_text = *descText;
    request.extra_info = "";
    request.word = requestWord(start);
    // Persons and departments travel in separate lists. An entity of neither type is left out of
    // the request, though the member rows further down still take it.
    if (myInvitedArray)
        for (const auto& entity : *myInvitedArray) {
            if (!entity)
                continue;
            if (entity->type() == ContactEntityData::Person) {
                RemindContactsStruct person;
                person.id = entity->contact_id().value_or("");
                person.name = entity->name().value_or("");
                person.main_phone = entity->main_number().value_or("");
                person.department = entity->department().value_or("");
                person.station = entity->station().value_or("");
                request.contacts.push_back(std::move(person));
            } else if (entity->type() == ContactEntityData::Department) {
                request.departments.push_back({ entity->contact_id().value_or(""), entity->name().value_or("") });
            }
        }

    // The row differs from the request on purpose of its reader: it keeps the repeat value as the
    // form holds it, not as requestRepeatCondition words it, and the start as text in
    // kRowTimeFormat.
    ShortcutDataHandle::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
        request.shortcut_uuid, *remindTitle, remindFrequence.value_or(""), 0,
        Utility::stringFromDateFormat(start, kRowTimeFormat), request.operate_time, *descText, rowExtraInfo(),
        remindTo, title, myShortcut_eventIdentifier);
    // The contact's id is stored as the phone number, and takeStored reads "phone_number" back as
    // the id. The main number, department and station go into the request only.
    if (myInvitedArray)
        for (const auto& entity : *myInvitedArray)
            if (entity)
                ShortcutDataHandle::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
                    "", request.shortcut_uuid, entity->contact_id().value_or(""), entity->name().value_or(""),
                    entity->type(), 0);
    return { start, request.shortcut_uuid };
}

void ShortcutEditorBase::saveShortcut()
{
    // Any page type other than kUpdate is a new reminder: nothing old has to be removed, and the
    // add is always sent.
    if (pageType != kUpdate) {
        IShortcutRemind::ShortcutAddRequestStruct request;
        prepareCalendarRequestRows(request);
        sendAdd(request);
        finishSave();
        return;
    }
    const std::string serverId = idAt(0);
    const std::string uuid = idAt(1);
    // Decided once, on the texts the save stores: the delete of the old
    // server copy and the add of the new one always agree.
    takeFormTexts();
    const bool changed = formChanged();
    // The calendar event and the local row are replaced on every save of a running reminder, and
    // the server copy only when needed. Changed: the old copy is deleted and a new one added.
    // Unchanged with server id "17": nothing is sent and the new row takes over "17". Unchanged
    // without an id: only the add goes out.
    if (stateBtnstate == "1") {
        ShortcutHandle::shareShortcutHandle()->deleteEvent(idAt(2));
        if (changed)
            sendDelete(serverId);
        // The old row goes before the new one is written; the new one gets a uuid of its own, so
        // from here on `uuid` no longer names a row.
        ShortcutDataHandle::removeWithShortcut_uuid(uuid);
        IShortcutRemind::ShortcutAddRequestStruct request;
        prepareCalendarRequestRows(request);
        // Unchanged, the server copy stays; the new row keeps its id so a
        // later delete reaches it. Without a server copy the add goes out.
        if (changed || serverId.empty())
            sendAdd(request);
        else
            ShortcutDataHandle::setShortcut_idWithShortcut_uuid(serverId, request.shortcut_uuid);
    } else if (stateBtnstate == "0") {
        // Pausing removes the calendar event but keeps the row under its old uuid, marked "0".
        // prepareCalendarRequestRows doesn't run, so nothing from the form is written; a later
        // save in state "1" builds the event and the row anew.
        ShortcutHandle::shareShortcutHandle()->deleteEvent(idAt(2));
        if (pausedSaveDeletesServerCopy() && changed) {
            sendDelete(serverId);
            // The server copy is gone: resuming sends a new one.
            ShortcutDataHandle::setShortcut_idWithShortcut_uuid("", uuid);
        }
        ShortcutDataHandle::setRemindStatusWithShortcut_uuid(stateBtnstate, uuid);
    }
    finishSave();
}

void ShortcutEditorBase::finishSave()
{
    // The worker waits for this block, and its reference carries the editor through the pop, so
    // the members are still there for the steps that follow. The list is held weakly and is
    // skipped if it has gone.
    platform::RunLoop::main().runOnMainSync([this] {
        if (auto list = alreadyController.lock())
            list->refreshData();
        removeWaitingView();
        navigationRightButton->setEnabled(true);
        if (ui::NavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
        platform::NotificationCenter::defaultCenter().post(kSwitchNotification);
    });
}

// State bar.

void ShortcutEditorBase::addAstateView()
{
    view(); // the bar goes over the loaded form
    const ui::Rect screen = ui::Screen::main().bounds();
    // The bar begins where buildForm ends the table of a stored reminder.
    myStateView = std::make_shared<ui::View>(ui::Rect(0, screen.height() - 60, screen.width(), kStateBarHeight));
    myStateView->setBackgroundColor(ui::Color::black());
    myStateView->setAlpha(0.75);
    // The picture shows what a tap will do, not the present state: a running reminder gets the
    // pause picture and a paused one the play picture. stateBtnstate must therefore be set before
    // this is called.
    const bool running = stateBtnstate == "1";
    stateSwitchBtn = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(60, 5, 35, 31));
    stateSwitchBtn->setBackgroundImage(
        SkinManager::getImageWithName(running ? "remind_suspended_button.png" : "remind_play_button.png"), ui::Normal);
    stateSwitchBtn->setBackgroundImage(
        SkinManager::getImageWithName(running ? "remind_suspended_button_down.png" : "remind_play_button_down.png"),
        ui::Highlighted);
    stateSwitchBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { stateBtnClick(); });
    statedDelBtn = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(200, 5, 35, 31));
    statedDelBtn->setBackgroundImage(SkinManager::getImageWithName("delete_button.png"), ui::Normal);
    statedDelBtn->setBackgroundImage(SkinManager::getImageWithName("delete_button_down.png"), ui::Highlighted);
    statedDelBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { delBtnClick(); });
    myStateView->addSubview(stateSwitchBtn);
    myStateView->addSubview(statedDelBtn);
    view()->addSubview(myStateView);
}

void ShortcutEditorBase::stateBtnClick()
{
    if (stateBtnstate == "1") {
        // The save of a paused reminder writes nothing from the form, so pausing over unsaved
        // edits would lose them. They have to be saved first.
        if (formChanged()) {
            toast(kChangedText);
            return;
        }
        // Only the field and the picture change here. The calendar, the row and the server follow
        // when Done runs saveShortcut; leaving with cancel changes none of them.
        stateBtnstate = "0";
        if (stateSwitchBtn)
            stateSwitchBtn->setBackgroundImage(SkinManager::getImageWithName("remind_play_button.png"), ui::Normal);
        return;
    }
    // Resuming needs no such check, since the guard kept the form closed to typing while it was
    // paused and the save rebuilds the reminder from it anyway.
    stateBtnstate = "1";
    if (stateSwitchBtn)
        stateSwitchBtn->setBackgroundImage(SkinManager::getImageWithName("remind_suspended_button.png"), ui::Normal);
}

void ShortcutEditorBase::delBtnClick()
{
    // Kept as a member so that the destructor can clear the alert's delegate if the editor goes
    // first.
    m_deleteAlert = ui::AlertView::initWithTitle(kDeleteTitle, "", this, platform::Bundle::localizedString("CVCancel"),
                                                 { platform::Bundle::localizedString("CVOK") });
    m_deleteAlert->show();
}

void ShortcutEditorBase::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    // Index 0 is the cancel button and 1 the single other button that delBtnClick passes.
    if (index != 1)
        return;
    // With no stored ids there is nothing to remove, and the screen simply closes.
    if (!delIdArray.empty()) {
        ShortcutHandle::shareShortcutHandle()->deleteEvent(idAt(2));
        ShortcutDataHandle::removeWithShortcut_uuid(idAt(1));
        sendDelete(idAt(0));
    }
    // The pop may drop the last reference to this editor.
    auto keep = shared_from_this();
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
    if (auto list = alreadyController.lock())
        list->refreshData();
}

// Title and memo.

bool ShortcutEditorBase::textFieldShouldBeginEditing(ui::TextField& field)
{
    // keyboardWillShow measures this view to decide how far to scroll, so it has to be noted
    // before the keyboard comes up.
    infoTabCell = field.superview();
    return !refusePausedEdit();
}

void ShortcutEditorBase::textFieldDidBeginEditing(ui::TextField&)
{
    // Only one input is open at a time: starting on the title puts away the memo's keyboard and
    // any open panel. textViewDidBeginEditing does the same the other way round.
    myTextView->resignFirstResponder();
    myInputBgView->removeInputBgViewNoAnimation();
}

bool ShortcutEditorBase::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void ShortcutEditorBase::textFieldDidEndEditing(ui::TextField& field) { remindTitle = field.text(); }

bool ShortcutEditorBase::textViewShouldBeginEditing(ui::TextView& view)
{
    infoTabCell = view.superview();
    return !refusePausedEdit();
}

void ShortcutEditorBase::textViewDidBeginEditing(ui::TextView&)
{
    myTextField->resignFirstResponder();
    myInputBgView->removeInputBgViewNoAnimation();
}

bool ShortcutEditorBase::textViewShouldChangeTextInRangeReplacementText(ui::TextView& view, ui::TextRange range,
                                                                        const std::string& replacement)
{
    // The callback comes before the view takes the change, so the result is worked out on a copy.
    // If the only character of "a" is deleted, the view still says "a" but the copy is empty, and
    // the placeholder comes back at once instead of one keystroke late.
    std::string after = view.text();
    ui::replaceTextRange(after, range, replacement);
    textViewLabel->setAlpha(after.empty() ? 1 : 0);
    return true;
}

void ShortcutEditorBase::textViewDidEndEditing(ui::TextView& view)
{
    descText = view.text();
    textViewLabel->setAlpha(view.text().empty() ? 1 : 0);
}

// The form.

bool ShortcutEditorBase::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void ShortcutEditorBase::loadView()
{
    RootViewController::loadView();
    const ui::Rect screen = ui::Screen::main().bounds();
    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 44, screen.width(), screen.height() });
    background->setImage(SkinManager::getImageWithName("app_bg.png"));
    view()->addSubview(background);
}

// Reads `title` and `pageType` once, for the caption and the table's height, so both must be set
// beforehand; for a stored reminder takeStored supplies the title.
void ShortcutEditorBase::buildForm()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double W = screen.width();
    const double H = screen.height();
    setNavigationTitle(title);
    ifDelContact = false;

    auto resign = std::make_shared<ui::Control>(ui::Rect(0, 0, W, H - 64));
    resign->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { delBtnResign(); });

    const auto barButton = [](ui::Button& button, const std::string& text) {
        button.setHidden(false);
        button.setTitle(text, ui::Normal);
        button.setTitle(text, ui::Selected);
        button.setBackgroundImage(SkinManager::getImageWithName("title_button.png"), ui::Normal);
        button.setBackgroundImage(SkinManager::getImageWithName("title_button_down.png"), ui::Highlighted);
    };
    barButton(*navigationRightButton, platform::Bundle::localizedString("CVDone"));
    navigationRightButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { NavBtnDone(); });
    barButton(*navigationLeftButton, platform::Bundle::localizedString("CVCancel"));
    // The button looks like the right one: the root screen's back arrow
    // would lie over its title.
    navigationLeftButton->setImage(nullptr, ui::Normal);
    navigationLeftButton->setImage(nullptr, ui::Highlighted);
    navigationLeftButton->titleLabel().setFont(ui::Font::system(15));
    const ui::Rect right = navigationRightButton->frame();
    navigationLeftButton->setFrame({ 10, right.y(), right.width(), right.height() });

    // The table starts at 44. On a screen 480 high a stored reminder's table is 376 high and ends
    // at 420, just where the state bar begins; a new reminder's is 416 high and ends at 460.
    const double tableHeight = pageType == kUpdate ? H - 104 : H - 64;
    infoTableview = std::make_shared<ui::TableView>(ui::Rect(0, 44, W, tableHeight), ui::TableViewStyle::Grouped);
    auto backgroundView = std::make_shared<ui::View>();
    backgroundView->setBackgroundColor(ui::Color::clear());
    // Lying in the table's background, the control gets only the touches that no row takes.
    backgroundView->addSubview(resign);
    infoTableview->setBackgroundView(backgroundView);
    infoTableview->setBackgroundColor(ui::Color::clear());
    infoTableview->setDataSource(this);
    infoTableview->setDelegate(this);
    view()->addSubview(infoTableview);

    myInputBgView = std::make_unique<InputBgViewHandle>();
    myInputBgView->setDelegate(this);
}

void ShortcutEditorBase::buildTitleAndMemo(const ui::Rect& titleFrame, const ui::Rect& memoFrame, double placeholderX)
{
    myTextField = std::make_shared<ui::TextField>(titleFrame);
    myTextField->setFont(ui::Font::system(17));
    // The placeholder is the very title the save stores if the field is left empty.
    myTextField->setPlaceholder(title);
    myTextField->setReturnKeyType(ui::ReturnKeyType::Done);
    myTextField->setKeyboardType(ui::KeyboardType::Default);
    myTextField->setBackgroundColor(ui::Color::clear());
    myTextField->setDelegate(this);
    if (remindTitle)
        myTextField->setText(*remindTitle);

    myTextView = std::make_shared<ui::TextView>(memoFrame);
    myTextView->setBackgroundColor(ui::Color::clear());
    myTextView->setDelegate(this);
    myTextView->setScrollEnabled(true);
    if (descText)
        myTextView->setText(*descText);
    textViewLabel = std::make_shared<ui::Label>(ui::Rect(placeholderX, 7, 150, 20));
    textViewLabel->setFont(ui::Font::system(17));
    textViewLabel->setTextColor(ui::Color::lightGray());
    textViewLabel->setBackgroundColor(ui::Color::clear());
    textViewLabel->setText(kMemoPlaceholder);
    myTextView->addSubview(textViewLabel);
}

std::shared_ptr<ui::View> ShortcutEditorBase::tableViewViewForHeaderInSection(ui::TableView&, int)
{
    auto header = std::make_shared<ui::View>();
    header->setBackgroundColor(ui::Color::clear());
    return header;
}

void ShortcutEditorBase::takeStored(const std::string& remindType, const std::string& title,
                                    const std::string& descText, const std::optional<std::string>& remindTime,
                                    const std::string& repeatCondition, const std::string& remindTO,
                                    const std::vector<std::string>& storedIds,
                                    const std::vector<platform::Dictionary>& contactArray)
{
    updRemindTitle = title;
    updescText = descText;
    updRemindDate = remindTime;
    updRemindFrequence = repeatCondition;
    // The parameters hide the fields of the same name: a bare `title` here is the stored text,
    // while the field `title` takes the reminder's type. Hence this-> on this one and on descText.
    this->title = remindType;
    remindTitle = title;
    this->descText = descText;
    remindDate = remindTime;
    remindFrequence = repeatCondition;
    remindTo = remindTO;
    delIdArray = storedIds;
    // Expects a fresh editor: this list starts anew, while updMyInvitedArray is only appended to.
    myInvitedArray = ContactEntityList {};
    for (const platform::Dictionary& stored : contactArray) {
        auto entity = std::make_shared<ContactEntityData>();
        entity->setContact_id(userInfoText(stored, "phone_number"));
        entity->setName(userInfoText(stored, "user_name"));
        const std::string type = userInfoText(stored, "notice_type");
        // Only "2" makes a department; any other text is taken as a person.
        entity->setType(type == "2" ? ContactEntityData::Department : ContactEntityData::Person);
        // Both lists get the same object. formChanged compares pointers, so an untouched list
        // tests as equal, while separate copies would always look changed.
        myInvitedArray->push_back(entity);
        updMyInvitedArray.push_back(entity);
    }
    NSLogEx(__FILE__, __func__, __LINE__, "%d", int(myInvitedArray->size()));
}

void ShortcutEditorBase::buildTimePicker(const ui::Rect& frame, ui::DatePickerMode mode)
{
    myTimePicker = std::make_shared<ui::DatePicker>(frame);
    myTimePicker->setDatePickerMode(mode);
    myTimePicker->addTarget(this, ui::ValueChanged, [this](ui::Control&, ui::ControlEvent) { timeChange(); });
}

void ShortcutEditorBase::releaseForm()
{
    // The panel's delegate is cleared first, in case closing it calls back. Only views go:
    // remindTitle, descText and the other contents stay, and a later buildTitleAndMemo fills its
    // new views from them.
    if (myInputBgView)
        myInputBgView->setDelegate(nullptr);
    myTimePicker.reset();
    textViewLabel.reset();
    myTextView.reset();
    myTextField.reset();
    myInputBgView.reset();
    infoTableview.reset();
}

void ShortcutEditorBase::endTextEditing()
{
    if (myTextField)
        myTextField->resignFirstResponder();
    if (myTextView)
        myTextView->resignFirstResponder();
    // The two text views may be missing, but the panel may not: this needs buildForm to have run
    // and releaseForm not yet.
    myInputBgView->removeInputBgViewNoAnimation();
}

std::shared_ptr<MyTabelViewCell> ShortcutEditorBase::formCell(const char* reuseIdentifier)
{
    // A new cell is made on each call and none is taken from the table for reuse, so its content
    // view holds no buttons from an earlier layout.
    auto cell = MyTabelViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Value1, reuseIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Zero lines means no limit, so a long detail can wrap as far as fitDetailLabel allows.
    cell->myDetailTextLabel->setNumberOfLines(0);
    cell->myDetailTextLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    return cell;
}

void ShortcutEditorBase::fillFormRow(MyTabelViewCell& cell, const char* icon, const char* caption)
{
    cell.myImageView->setImage(SkinManager::getImageWithName(icon));
    cell.myTextLabel->setText(caption);
}

void ShortcutEditorBase::fitDetailLabel(MyTabelViewCell& cell, ui::Size limit)
{
    ui::Label& detail = *cell.myDetailTextLabel;
    const ui::Size fits = detail.sizeThatFits(limit);
    const ui::Rect frame = detail.frame();
    // Each side is capped on its own: within a limit of 200 by 60, a text that needs 250 by 40
    // gets 200 by 40.
    detail.setFrame({ frame.x(), frame.y(), std::min(fits.width, limit.width), std::min(fits.height, limit.height) });
}

int ShortcutEditorBase::numberOfSectionsInTableView(ui::TableView& table)
{
    return &table == infoTableview.get() ? 3 : 1;
}

void ShortcutEditorBase::addRecipients(ui::TableViewCell& cell)
{
    auto caption = std::make_shared<ui::Label>(ui::Rect(10, 8, 62, 20));
    caption->setFont(ui::Font::system(17));
    caption->setTextAlignment(ui::TextAlignment::Left);
    caption->setBackgroundColor(ui::Color::clear());
    caption->setText("提醒给 :");
    cell.contentView().addSubview(caption);
    // The height it returns isn't needed here; recipientsRowHeight gives the same number without
    // making any buttons.
    layoutRecipients(&cell.contentView());
}
