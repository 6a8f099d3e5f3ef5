/*
 * Gathers a title, a note and a time in a two-section table and turns them into a calendar event,
 * a reminder request and a chat line. The accepted time lives in startDateStr and startDate;
 * picker moves write only to the temp pair, which onDone copies over. The two text inputs are
 * created once and move between cells, so their text outlives table reloads. The keyboard handlers
 * and scrollStep share originalityOffset, infoTabCell and keyBordRect to shift the table and put
 * it back. NavBtnDone checks the input, then saveShortcut stores, sends and closes.
 */
#include "app/teams/MeetInvitedViewController.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "app/teams/TeamControls.h"
#include "platform/core/Clock.h"
#include "platform/text/CalendarDate.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdio>

namespace {

using Store = ProjectTeamDatabaseHandle;

const ui::Rect kMeetDetailFrame { 130, 0, 170, 38 };
const ui::Rect kMeetTitleFieldFrame { 138, 10, 160, 22 };
const ui::Rect kMeetNoteFrame { 128, 3, 182, 72 };
constexpr double kMeetPickerY = 45;
constexpr double kMeetPickerHeight = 170;
constexpr double kMeetPanelY = 275;
constexpr double kMeetPanelHeight = 210;
constexpr double kMeetNoteRowHeight = 78;
constexpr double kMeetRowHeight = 38;
constexpr double kMeetNoteScrollDuration = 0.3;

ui::Color meetPlaceholderGrey() { return { 0.6, 0.6, 0.6, 1 }; }

std::string meetDateText(double date, const char* pattern) { return Utility::stringFromDateFormat(date, pattern); }

// Today at 08:00 in the device zone, made from the date's fields.
double meetTodayAtEight()
{
    // The current time doubles as the fallback: it is returned when the date cannot be split into
    // fields or put together again, so callers get a usable time in either case.
    const double now = platform::Clock::now();
    auto today = platform::text::calendarDateOf(now);
    if (!today)
        return now;
    today->hour = 8;
    today->minute = 0;
    today->second = 0;
    return platform::text::secondsOf(*today).value_or(now);
}

// Works on its own copy, so the caller's title keeps its blanks; NavBtnDone uses the result only
// to test for emptiness. Comparing single bytes is fine for UTF-8, because the bytes of a
// multi-byte character never equal a space or line break. A title of two spaces gives "", while "a
// b" gives "ab".
std::string meetTitleWithoutBlanks(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\r'; }),
               text.end());
    return text;
}

} // namespace

// The ids are set before the view loads, because viewDidLoad queries the members by group_id and
// the first row shows group_name.
std::shared_ptr<MeetInvitedViewController> MeetInvitedViewController::initWithGroupIDGroupName(
    const std::string& groupId, const std::string& groupName)
{
    auto screen = std::make_shared<MeetInvitedViewController>();
    screen->group_id = groupId;
    screen->group_name = groupName;
    return screen;
}

// The views are held through shared pointers and can outlive the screen, so each raw pointer back
// to it is cleared here. The null checks cover a screen destroyed before viewDidLoad created its
// views.
MeetInvitedViewController::~MeetInvitedViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The panel's own teardown takes its views out of the window.
    if (myInputBgView)
        myInputBgView->setDelegate(nullptr);
    if (infoTableView) {
        infoTableView->setDataSource(nullptr);
        infoTableView->setDelegate(nullptr);
    }
    if (myTextField)
        myTextField->setDelegate(nullptr);
    if (myTextView)
        myTextView->setDelegate(nullptr);
}

bool MeetInvitedViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void MeetInvitedViewController::loadView()
{
    RootViewController::loadView();
    const ui::Size screen = ui::Screen::main().bounds().size;
    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 44, screen.width, screen.height });
    background->setImage(SkinManager::getImageWithName("app_bg.png"));
    view()->addSubview(background);
}

void MeetInvitedViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const ui::Size screen = ui::Screen::main().bounds().size;

    setNavigationTitle(kTitle);
    myInvitedArray = Store::selectMembersWithGroup_id(group_id);
    navigationLeftButton->setHidden(false);
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    teamcontrols::showDoneButton(*navigationRightButton, this, [this] { NavBtnDone(); });

    infoTableView = std::make_shared<ui::TableView>(ui::Rect { 0, 44, screen.width, screen.height - 64 },
                                                    ui::TableViewStyle::Grouped);
    infoTableView->setBackgroundColor(ui::Color::clear());
    infoTableView->setBackgroundView(nullptr);
    infoTableView->setDataSource(this);
    infoTableView->setDelegate(this);
    view()->addSubview(infoTableView);

    // One title field serves the whole life of the screen. The cell for row 1 of section 1 takes
    // it in, so it has to exist before that cell is built; the same goes for the note view below.
    myTextField = std::make_shared<ui::TextField>(kMeetTitleFieldFrame);
    myTextField->setFont(ui::Font::system(17));
    myTextField->setBackgroundColor(ui::Color::clear());
    myTextField->setDelegate(this);
    myTextField->setKeyboardType(ui::KeyboardType::Default);
    myTextField->setReturnKeyType(ui::ReturnKeyType::Done);
    myTextField->setPlaceholder("备忘标题");

    myTextView = std::make_shared<ui::TextView>(kMeetNoteFrame);
    myTextView->setFont(ui::Font::system(17));
    myTextView->setBackgroundColor(ui::Color::clear());
    myTextView->setScrollEnabled(true);
    myTextView->setDelegate(this);

    myInputBgView = std::make_unique<InputBgViewHandle>();
    myInputBgView->setDelegate(this);
    // The picker is not added to the view here; tableViewDidSelectRowAtIndexPath hands it to the
    // panel each time the panel is shown.
    myTimePicker = std::make_shared<ui::DatePicker>(ui::Rect { 0, kMeetPickerY, screen.width, kMeetPickerHeight });
    myTimePicker->setDatePickerMode(ui::DatePickerMode::DateAndTime);
    myTimePicker->addTarget(this, ui::ValueChanged, [this](ui::Control&, ui::ControlEvent) { timeChange(); });

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::Keyboard::kWillShowNotification,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::Keyboard::kWillHideNotification,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });
}

void MeetInvitedViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Only fills in what is still unset, so a time already accepted survives the screen appearing
    // again.
    if (!startDateStr)
        startDateStr = meetDateText(meetTodayAtEight(), kTimeFormat);
    // Parsed back from the text with the same pattern, so number and text agree to the minute.
    if (!startDate)
        startDate = platform::text::parseDate(*startDateStr, kTimeFormat);
    if (infoTableView)
        infoTableView->reloadData();
}

void MeetInvitedViewController::leftButtonAction()
{
    // When the screen sits in a navigation controller, that controller is what has to be
    // dismissed; the other branch covers a screen presented on its own.
    if (ui::NavigationController* navigation = navigationController())
        navigation->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}

// Goes from the stored text through a date to the shorter row pattern. Gives an empty string when
// no time is set or the text does not parse, which leaves the row's detail blank.
std::string MeetInvitedViewController::rowTimeText() const
{
    if (!startDateStr)
        return {};
    const auto date = platform::text::parseDate(*startDateStr, kTimeFormat);
    return date ? meetDateText(*date, kRowFormat) : std::string();
}

// Table.

int MeetInvitedViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    // Section 0 holds the team row; section 1 holds time, title and note as rows 0, 1 and 2. The
    // height, cell and selection methods rely on these same positions, so a new row means changing
    // all of them.
    return section == 0 ? 1 : 3;
}

double MeetInvitedViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    return path.section == 1 && path.row == 2 ? kMeetNoteRowHeight : kMeetRowHeight;
}

double MeetInvitedViewController::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    return section == 0 ? 15 : 10;
}

std::shared_ptr<ui::View> MeetInvitedViewController::tableViewViewForHeaderInSection(ui::TableView&, int)
{
    auto header = std::make_shared<ui::View>();
    header->setBackgroundColor(ui::Color::clear());
    return header;
}

std::shared_ptr<ui::TableViewCell> MeetInvitedViewController::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                             const ui::IndexPath& path)
{
    // A fresh cell every time: the inputs move into the newest one.
    auto cell = MyTabelViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Value1, kCellIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    ui::Label& detail = *cell->myDetailTextLabel;
    detail.setFrame(kMeetDetailFrame);
    detail.setTextAlignment(ui::TextAlignment::Left);
    detail.setBackgroundColor(ui::Color::clear());

    // Captures the cell by reference, which is fine because it is only called within this method.
    const auto fill = [&cell](const char* icon, const char* caption) {
        cell->myImageView->setImage(SkinManager::getImageWithName(icon));
        cell->myTextLabel->setText(caption);
    };
    if (path.section == 0) {
        fill("project_name.png", "参会组: ");
        detail.setText(group_name);
        return cell;
    }
    switch (path.row) {
    case 0:
        fill("remind_icon_getup.png", "提醒时间 :");
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        detail.setText(rowTimeText());
        break;
    case 1:
        fill("remind_icon_title.png", "备忘标题 :");
        cell->contentView().addSubview(myTextField);
        break;
    default:
        fill("remind_icon_message.png", "备忘信息 :");
        // The hint is ordinary text inside the note view, not a separate property, so whoever
        // reads the note has to compare it with kNotePlaceholder first. An untouched or emptied
        // note gets the hint and its grey colour again on each reload.
        if (myTextView->text().empty() || myTextView->text() == kNotePlaceholder) {
            myTextView->setText(kNotePlaceholder);
            myTextView->setTextColor(meetPlaceholderGrey());
        }
        cell->contentView().addSubview(myTextView);
        break;
    }
    return cell;
}

void MeetInvitedViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // Only the time row reacts; the title and note rows are edited through their own input views.
    if (path.section != 1 || path.row != 0)
        return;
    // The panel edits copies. If it goes away without onDone, startDateStr and startDate still
    // hold the earlier time, and the next tap overwrites the abandoned copies here.
    tempStartDateStr = startDateStr;
    tempStartDate = startDate;
    myTextField->resignFirstResponder();
    myTextView->resignFirstResponder();
    // Takes down a panel that may still be up before showing it again, without animation so that
    // the two steps do not overlap.
    myInputBgView->removeInputBgViewNoAnimation();
    const double width = ui::Screen::main().bounds().size.width;
    myInputBgView->showWithFrame({ 0, kMeetPanelY, width, kMeetPanelHeight }, myTimePicker);
    if (const auto& title = myInputBgView->titleLabel())
        title->setText(rowTimeText());
    // Starts the picker at the accepted time rather than at wherever it was left after an
    // abandoned pick.
    if (startDate)
        myTimePicker->setDate({ *startDate });
}

// The time panel.

void MeetInvitedViewController::timeChange()
{
    // The text is cut to minutes by its pattern while the number keeps what the picker reports.
    // Both temp values are set together, so onDone takes over a matching pair.
    const double picked = myTimePicker->date().secondsSinceEpoch;
    const std::string text = meetDateText(picked, kTimeFormat);
    if (const auto& title = myInputBgView->titleLabel())
        title->setText(text);
    tempStartDateStr = text;
    tempStartDate = picked;
}

void MeetInvitedViewController::onDone(InputBgViewHandle& panel)
{
    // Reached when no time had been set as the row was tapped and the picker was not moved since;
    // the default of 08:00 today then stands in.
    if (!tempStartDateStr) {
        const double eight = meetTodayAtEight();
        tempStartDateStr = meetDateText(eight, kTimeFormat);
        startDate = eight;
    }
    startDateStr = tempStartDateStr;
    // An empty temp number must not wipe startDate, which the branch above may just have set.
    if (tempStartDate)
        startDate = tempStartDate;
    // The time row reads startDateStr through rowTimeText, so the reload has to follow the
    // assignment.
    infoTableView->reloadData();
    panel.removeInputBgView();
}

// Inputs and keyboard.

bool MeetInvitedViewController::textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field,
                                                                                        ui::TextRange,
                                                                                        const std::string& replacement)
{
    // The replaced range is not subtracted: a paste over a selection near
    // the limit is refused.
    return replacement.empty()
        || ui::utf16Length(field.text()) + ui::utf16Length(replacement) <= kTitleLimit;
}

bool MeetInvitedViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void MeetInvitedViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    // The field's parent is the content view of the row it sits in; scrollStep measures that view
    // against the keyboard frame. It is taken anew at each start of editing, because a reload puts
    // the field into a new cell.
    infoTabCell = field.superview();
    myTextView->resignFirstResponder();
    myInputBgView->removeInputBgViewNoAnimation();
}

void MeetInvitedViewController::textFieldDidEndEditing(ui::TextField& field) { remindTitle = field.text(); }

void MeetInvitedViewController::textViewDidBeginEditing(ui::TextView& view)
{
    infoTabCell = view.superview();
    // The hint is real text and would otherwise become the start of the user's note.
    if (view.text() == kNotePlaceholder)
        view.setText("");
    ui::Animation::begin();
    ui::Animation::setDuration(kMeetNoteScrollDuration);
    scrollStep();
    ui::Animation::commit();
    view.setTextColor(ui::Color::darkText());
    myTextField->resignFirstResponder();
    myInputBgView->removeInputBgViewNoAnimation();
}

void MeetInvitedViewController::textViewDidEndEditing(ui::TextView& view)
{
    // An empty note gets the hint back, so remindInfo can hold the hint after this. saveShortcut
    // therefore reads the view again and turns the hint into an empty note.
    if (view.text().empty()) {
        view.setText(kNotePlaceholder);
        view.setTextColor(meetPlaceholderGrey());
    }
    remindInfo = view.text();
}

// Stores the table's current offset in originalityOffset before it shifts anything. A caller that
// has already shifted the table must restore it first, or the shifted position becomes the one to
// return to.
void MeetInvitedViewController::scrollStep()
{
    // infoTabCell stays null until an input has been edited, so a keyboard that appears before
    // that moves nothing.
    if (!infoTabCell || !infoTableView)
        return;
    const ui::Point origin = infoTabCell->convertPointToView(infoTabCell->frame().origin, view().get());
    const double y = origin.y - 10;
    // Stored even when no shift follows, because keyboardWillHide restores this value in either
    // case.
    originalityOffset = infoTableView->contentOffset();
    if (y > keyBordRect.minY()) {
        ui::Point offset = infoTableView->contentOffset();
        offset.y += y - keyBordRect.minY();
        infoTableView->setContentOffset(offset);
    }
}

void MeetInvitedViewController::keyboardWillShow(const platform::Notification& notification)
{
    if (!infoTableView)
        return;
    // Takes back a shift that textViewDidBeginEditing may have made with the previous keyboard
    // frame. scrollStep below then measures from the unshifted table, so shifts do not add up when
    // the keyboard changes its frame.
    infoTableView->setContentOffset(originalityOffset);
    keyBordRect = ui::Keyboard::endFrameOf(notification.userInfo, keyBordRect);
    ui::Animation::begin();
    ui::Animation::setDuration(ui::Keyboard::animationDurationOf(notification.userInfo));
    scrollStep();
    ui::Animation::commit();
}

void MeetInvitedViewController::keyboardWillHide(const platform::Notification& notification)
{
    if (!infoTableView)
        return;
    ui::Animation::begin();
    // Uses the keyboard's own duration, so the table moves back in step with it.
    ui::Animation::setDuration(ui::Keyboard::animationDurationOf(notification.userInfo));
    infoTableView->setContentOffset(originalityOffset);
    ui::Animation::commit();
}

// Saving.

void MeetInvitedViewController::NavBtnDone()
{
    // Both checks come before the button is disabled, so a refused save leaves it usable.
    // Disabling it then keeps a second tap from saving the meeting twice.
    if (!checkNewWork(true))
        return;
    if (meetTitleWithoutBlanks(myTextField->text()).empty()) {
        teamcontrols::topToast(kEmptyTitleText);
        return;
    }
    // The screen closes at the end of the save.
    navigationRightButton->setEnabled(false);
    myTextField->resignFirstResponder();
    myTextView->resignFirstResponder();
    saveShortcut();
}

// Runs in one pass: calendar event, reminder request, chat line, refresh notice, close. None of
// the steps looks at the outcome of the one before, so the chat line is written even if the event
// or the request failed.
void MeetInvitedViewController::saveShortcut()
{
    // Reads both inputs directly instead of relying on the values stored when editing ended. The
    // hint counts as no note, so it reaches neither the calendar nor the team.
    remindTitle = myTextField->text();
    const std::string& note = myTextView->text();
    remindInfo = note == kNotePlaceholder ? std::string() : note;
    if (!startDate)
        startDate = meetTodayAtEight();
    // One start value feeds the event, the request and the chat text. With kMeetingLength of 3600
    // seconds, a start at 08:00 gives an event that ends at 09:00.
    const double start = *startDate;
    const std::string startText = meetDateText(start, kTimeFormat);

    // An empty identifier (access refused, save failed) does not stop the save.
    myShortcut_eventIdentifier =
        ShortcutHandle::shareShortcutHandle()->addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
            remindTitle, std::nullopt, start, start + kMeetingLength, false, remindInfo, kRepeat, {}, "1");

    IShortcutRemind::ShortcutAddRequestStruct request;
    request.shortcut_uuid = Utility::generateUuidString();
    request.shortcut_remind_type = kRemindType;
    request.title = remindTitle;
    request.repeat_condition = kRepeat;
    request.repeat_count = -1;
    request.remind_time = Utility::getIntervalDate(start);
    request.operate_time = Utility::getIntervalDate(platform::Clock::now());
    // Raw values: the request's form encodes each once.
    request.desc_text = remindInfo;
    request.extra_info = "";
    // Title and time joined by a comma: the title "Plan" at 08:00 gives "Plan," followed by the
    // day and "08:00".
    request.word = remindTitle + "," + startText;
    request.departments.push_back({ group_id, group_name });
    // Without an adapter only the reminder is skipped; the calendar event stays and the chat line
    // still follows.
    if (ShortcutRemindAdapter* adapter = ShortcutRemindAdapter::sharedShortcutRemindAdapter())
        adapter->shortcutAdd(request);

    const double now = platform::Clock::now();
    char seconds[64];
    // "%lf" prints six decimals. Present-day seconds have ten digits, so the text takes 17
    // characters and fits the 64 bytes easily.
    std::snprintf(seconds, sizeof seconds, "%lf", now);
    // The row goes in under group_id, with the sender's own name and the same start text that the
    // reminder carries.
    Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "", "会议邀请设置成功，主题\"" + remindTitle + "\" 提醒时间为:" + startText, "", seconds,
        meetDateText(now, "yyyy-MM-dd HH:mm:ss"), "", "", "1", "1", group_id, Utility::getSelfName(), "", "", "", "");
    // Posted after the insert, so an observer that reads the messages again finds the new row.
    platform::NotificationCenter::defaultCenter().post(Store::kRefreshChatMessagesNotification);
    leftButtonAction();
}
