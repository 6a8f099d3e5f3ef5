/*
 * Edits a work state on local copies of a shared profile record and sends the result when the
 * screen goes away. viewWillAppear copies the record into three optional strings, a tapped table
 * row opens a sheet with one state wheel or three date wheels, and the sheet's Done notification
 * moves the choice back into the strings. m_openRow decides which kind of wheel the picker
 * callbacks answer for, so it must be set before a picker is built. leave() compares the copies
 * with the record, checks them, writes them back, sends the request and tells the delegate.
 * Registration of this and related screens sits at the end.
 */
#include "app/more/PersonalStatusVC.h"
#include "app/more/PersonalProfileVC.h"
#include "app/more/helpers/PlugUnitViewController.h"

#include "app/more/AboutOursViewController.h"
#include "app/more/RecommendedSoftwareViewController.h"

#include "app/shell/SkinManager.h"
#include "app/more/PasswordSettingViewController.h"
#include "app/more/MoreViewController.h"
#include "app/more/OftenUseNumberViewController.h"
#include "app/account/AccountAdapter.h"
#include "app/more/CustomActionSheet.h"
#include "app/more/PersonalProfileCell.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/Utility.h"
#include "logic/account/IAccount.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/text/CalendarDate.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// The order is part of the protocol: position plus one is the code sent in the request, and
// position is also the row on the state wheel. Moving an entry would change the meaning of codes,
// and the loops over this table count to six.
constexpr const char* kStateTexts[] = { "正常上班", "出差", "病假", "事假", "年假", "婚假" };
constexpr double kTableWidth = 302;
constexpr double kMargin = 9;

std::string twoDigits(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

std::string dayText(int year, int month, int day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d-%02d", year, month, day);
    return text;
}

// Missing and empty text are treated alike, so callers need no second test before they
// dereference.
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The digits of a "yyyy-MM-dd" text read as one number; 0 when it does not read.
long long dayNumber(const std::string& day)
{
    // Dropping the hyphens turns "2024-03-05" into 20240305, so comparing numbers compares days.
    // This needs two-digit months and days, which dayText supplies; "2024-3-5" would become 202435
    // and sort before any padded day.
    std::string digits;
    for (char c : day)
        if (c != '-')
            digits += c;
    long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be digits. Empty text, or a day followed by a time, gives 0, which sorts
    // before every real day.
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// Reads a fixed slice of a text as a number. For "2024-03-05" the slices 0/4, 5/2 and 8/2 give
// 2024, 3 and 5.
std::optional<int> number(const std::string& text, std::size_t start, std::size_t length)
{
    // from_chars works on raw pointers, so a text too short for the slice has to be turned away
    // before it is read.
    if (text.size() < start + length)
        return std::nullopt;
    int value = 0;
    const char* first = text.data() + start;
    auto [end, error] = std::from_chars(first, first + length, value);
    // A slice that is only partly numeric is refused: "2024-3-5" has "3-" at position 5, so its
    // month does not read.
    if (error != std::errc() || end != first + length)
        return std::nullopt;
    return value;
}

// Seconds of local midnight of the day, or nothing for a day that is not one.
std::optional<long long> daySeconds(const std::optional<std::string>& day)
{
    if (!present(day))
        return std::nullopt;
    std::optional<double> seconds = Utility::dateFromString(*day);
    if (!seconds)
        return std::nullopt;
    // The request carries whole seconds, so a fraction is cut off here.
    return static_cast<long long>(*seconds);
}

void toast(const char* text) { ui::Toast::show(text, ui::ToastPosition::Top, 70); }

} // namespace

// The observers are registered at construction, before loadView has made any view. That is why the
// handlers test m_scroll or m_sheet first.
PersonalStatusVC::PersonalStatusVC()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::Keyboard::kWillShowNotification,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::Keyboard::kWillHideNotification,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });
    center.addObserver(this, CustomActionSheet::kDoneNotification,
                       [this](const platform::Notification&) { sheetDone(); });
}

// The callbacks capture this, and the picker and remark view hold it as their delegate. They are
// shared objects that a sheet or view tree may keep longer than this screen, so the links are cut
// here.
PersonalStatusVC::~PersonalStatusVC()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_picker) {
        m_picker->setDataSource(nullptr);
        m_picker->setDelegate(nullptr);
    }
    if (m_remark)
        m_remark->setDelegate(nullptr);
}

// Matches the exact text, so the padded wheel entries must be trimmed first. "病假" is at index 2
// and gives 3; 0 means no state has been chosen and makes leave() stop.
int PersonalStatusVC::stateCode(const std::optional<std::string>& text)
{
    if (!text)
        return 0;
    for (int i = 0; i < 6; ++i)
        if (*text == kStateTexts[i])
            return i + 1;
    return 0;
}

int PersonalStatusVC::daysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        // Gregorian leap rule: 2012 has 29 days in February, 2010 has 28, and 2000 has 29 because
        // it divides by 400.
        return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default:
        return 31;
    }
}

void PersonalStatusVC::loadView()
{
    RootViewController::loadView();
    setNavigationTitle(platform::Bundle::localizedString("CVInfo"));
    navigationLeftButton->setHidden(false);

    // The wheels' texts: the states padded so that they show centred.
    m_states.clear();
    // The first text has four characters and the others two, hence its smaller padding. The spaces
    // are for display and are trimmed off again when a row is picked.
    for (int i = 0; i < 6; ++i)
        m_states.push_back(std::string(i == 0 ? 18 : 21, ' ') + kStateTexts[i]);
    m_years.clear();
    for (int year = kFirstYear; year <= kLastYear; ++year)
        m_years.push_back(std::to_string(year));
    m_months.clear();
    for (int month = 1; month <= 12; ++month)
        m_months.push_back(twoDigits(month));
    m_year = kFirstYear;
    m_month = 0;
    // Fills the day wheel's list for the initial values; showDatePicker builds it again for the
    // day it opens on.
    rebuildDays();

    const ui::Rect bounds = view()->bounds();
    m_scroll = std::make_shared<ui::ScrollView>(
        ui::Rect { 0, kBarHeight, bounds.width(), bounds.height() - kBarHeight });
    m_scroll->setBackgroundColor(ui::Color::clear());
    view()->addSubview(m_scroll);

    // Added first, so it lies behind the other controls and catches taps on the free area, which
    // close the keyboard.
    m_backdrop = std::make_shared<ui::Button>(ui::ButtonType::Custom, m_scroll->bounds());
    m_backdrop->setBackgroundColor(ui::Color::clear());
    m_backdrop->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { endRemarkEditing(); });
    m_scroll->addSubview(m_backdrop);

    m_table = std::make_shared<ui::TableView>(ui::Rect { kMargin, 10, kTableWidth, 132 }, ui::TableViewStyle::Plain);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setScrollEnabled(false);
    m_table->setRowHeight(44);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_scroll->addSubview(m_table);

    auto heading = std::make_shared<ui::ImageView>(ui::Rect { kMargin, 152, kTableWidth, 36 });
    heading->setImage(SkinManager::getImageWithName("todo_title.png"));
    auto caption = std::make_shared<ui::Label>(ui::Rect { 10, 0, 200, 36 });
    caption->setText("备       注");
    caption->setFont(ui::Font::system(16));
    caption->setBackgroundColor(ui::Color::clear());
    heading->addSubview(caption);
    m_scroll->addSubview(heading);

    auto box = std::make_shared<ui::ImageView>(ui::Rect { kMargin, 188, kTableWidth, 150 });
    if (auto picture = SkinManager::getImageWithName("todo_detail.png"))
        box->setImage(picture->stretchable(0, 30));
    // The remark view is a child of this picture, so touches have to get through the picture to
    // reach it.
    box->setUserInteractionEnabled(true);
    m_remark = std::make_shared<ui::TextView>(ui::Rect { 6, 6, kTableWidth - 12, 138 });
    m_remark->setFont(ui::Font::system(14));
    m_remark->setBackgroundColor(ui::Color::clear());
    m_remark->setDelegate(this);
    box->addSubview(m_remark);
    m_scroll->addSubview(box);
    // The remark box ends at 188 + 150 = 338, and 10 more leave a margin below it. On a taller
    // screen the content fills the visible area instead.
    m_scroll->setContentSize({ bounds.width(), std::max(bounds.height() - kBarHeight, 348.0) });
}

// Every appearance starts again from the record, so edits that leave() refused are replaced by the
// stored values. m_changed is not reset here.
void PersonalStatusVC::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    if (profileModel) {
        strStartDate = profileModel->strWorkStateStart;
        strEndDate = profileModel->strWorkStateEnd;
        strVaction = profileModel->strWorkState;
        m_remark->setText(profileModel->strWorkStateDesc.value_or(std::string()));
    }
    m_code = stateCode(strVaction);
    m_table->reloadData();
}

std::shared_ptr<ui::TableViewCell> PersonalStatusVC::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                   const ui::IndexPath& path)
{
    static const std::string kIdentifier = "StatusCell";
    // The cast gives null both when no cell is free and when the cell is of another type; either
    // way a new one is made.
    auto cell = std::dynamic_pointer_cast<PersonalProfileCell>(table.dequeueReusableCellWithIdentifier(kIdentifier));
    if (!cell)
        cell = PersonalProfileCell::initWithStyle(ui::TableViewCellStyle::Subtitle, kIdentifier);
    cell->Label->setFont(ui::Font::system(16));
    cell->TextField->setFont(ui::Font::system(14));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // The box pictures have round corners of their own.
    cell->setBackgroundColor(ui::Color::clear());
    static const char* const kCaptions[] = { "工作状态:", "开始时间:", "结束时间:" };
    static const char* const kBoxes[] = { "box_a.png", "box_m.png", "box_b.png" };
    const int row = std::clamp(path.row, 0, 2);
    cell->Label->setText(kCaptions[row]);
    cell->bgImageView->setImage(SkinManager::getImageWithName(kBoxes[row]));
    const std::optional<std::string>& value = row == 0 ? strVaction : row == 1 ? strStartDate : strEndDate;
    cell->TextField->setText(value.value_or(std::string()));
    // Grey marks the normal state; another state, or none, shows red. Both branches set a colour
    // because a reused cell still has its previous one.
    if (row == 0)
        cell->TextField->setTextColor(strVaction && *strVaction == kNormalState ? ui::Color::gray() : ui::Color::red());
    else
        cell->TextField->setTextColor(ui::Color::gray());
    return cell;
}

void PersonalStatusVC::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // Must come before the sheet is built: the picker callbacks read m_openRow to choose between
    // state and date lists, and sheetDone uses it to pick the field to store into.
    m_openRow = path.row;
    if (path.row == 0)
        showStatePicker();
    else
        showDatePicker(path.row == 1 ? strStartDate : strEndDate);
}

std::shared_ptr<CustomActionSheet> PersonalStatusVC::presentSheet(const std::string& title, int)
{
    // A former picker may still belong to an older sheet. Detached, it can no longer ask for rows
    // or report moves under the new m_openRow.
    if (m_picker) {
        m_picker->setDataSource(nullptr);
        m_picker->setDelegate(nullptr);
    }
    auto sheet = CustomActionSheet::initWithHeightWithSheetTitle(kSheetHeight, "");
    // The title doubles as the display of the current choice, and for the state wheel it is the
    // value that sheetDone stores.
    sheet->titleLabel->setText(title);
    m_picker = std::make_shared<ui::PickerView>(ui::Rect { 0, 0, CustomActionSheet::kWidth, ui::PickerView::kHeight });
    m_picker->setShowsSelectionIndicator(true);
    m_picker->setDelegate(this);
    m_picker->setDataSource(this);
    sheet->view->addSubview(m_picker);
    m_sheet = sheet;
    return sheet;
}

void PersonalStatusVC::showStatePicker()
{
    auto sheet = presentSheet(strVaction.value_or(std::string()), 1);
    m_code = stateCode(strVaction);
    // Codes start at 1 and rows at 0; an unknown state opens on the first row. The selection has
    // to follow presentSheet, which creates the picker.
    m_picker->selectRow(m_code > 0 ? m_code - 1 : 0, 0);
    sheet->showInView(*view());
}

void PersonalStatusVC::showDatePicker(const std::optional<std::string>& storedDay)
{
    // Today is the starting point, and a stored day replaces it only if all three parts read and
    // are plausible. A half-readable day is never mixed with today's parts.
    if (auto today = platform::text::calendarDateOf(platform::Date::now().secondsSinceEpoch)) {
        m_year = today->year;
        m_month = today->month;
        m_day = today->day;
    }
    if (present(storedDay)) {
        auto year = number(*storedDay, 0, 4);
        auto month = number(*storedDay, 5, 2);
        auto day = number(*storedDay, 8, 2);
        if (year && month && day && *month >= 1 && *month <= 12 && *day >= 1) {
            m_year = *year;
            m_month = *month;
            m_day = *day;
        }
    }
    // The wheels hold 2010 to 2029 only: a year outside opens on the nearest end.
    m_year = std::clamp(m_year, int(kFirstYear), int(kLastYear));
    // The day list depends on year and month, so it is rebuilt after both are final and before the
    // picker reads it. A stored 2008-02-29 moves to 2010, whose February has 28 days, and opens on
    // day 28.
    rebuildDays();
    clampDay();
    auto sheet = presentSheet(present(storedDay) ? *storedDay : std::string(), 3);
    m_picker->selectRow(m_year - kFirstYear, 0);
    m_picker->selectRow(m_month - 1, 1);
    m_picker->selectRow(m_day - 1, 2);
    sheet->showInView(*view());
}

void PersonalStatusVC::rebuildDays()
{
    m_days.clear();
    const int count = daysInMonth(m_year, m_month);
    for (int day = 1; day <= count; ++day)
        m_days.push_back(twoDigits(day));
}

// The list is never empty, since daysInMonth gives at least 28, so the bounds are always in order.
void PersonalStatusVC::clampDay() { m_day = std::clamp(m_day, 1, int(m_days.size())); }

std::string PersonalStatusVC::pickerDateText() const { return dayText(m_year, m_month, m_day); }

int PersonalStatusVC::numberOfComponentsInPickerView(ui::PickerView&) { return isStatePicker() ? 1 : 3; }

int PersonalStatusVC::pickerViewNumberOfRowsInComponent(ui::PickerView&, int component)
{
    if (isStatePicker())
        return component == 0 ? int(m_states.size()) : 0;
    switch (component) {
    case 0:
        return int(m_years.size());
    case 1:
        return int(m_months.size());
    case 2:
        return int(m_days.size());
    default:
        return 0;
    }
}

// Picks the list by mode and column; a row or column outside it gives an empty title instead of
// reading past the end.
std::string PersonalStatusVC::pickerViewTitleForRowForComponent(ui::PickerView&, int row, int component)
{
    const std::vector<std::string>* list = nullptr;
    if (isStatePicker())
        list = component == 0 ? &m_states : nullptr;
    else
        list = component == 0 ? &m_years : component == 1 ? &m_months : component == 2 ? &m_days : nullptr;
    if (!list || row < 0 || row >= int(list->size()))
        return {};
    return (*list)[std::size_t(row)];
}

void PersonalStatusVC::pickerViewDidSelectRowInComponent(ui::PickerView& picker, int row, int component)
{
    // Set even if the sheet is never confirmed. leave() compares the values with the record, so a
    // mere wheel move does not cause a request when they still match.
    m_changed = true;
    if (!m_sheet)
        return;
    if (isStatePicker()) {
        if (row >= 0 && row < int(m_states.size()))
            m_sheet->titleLabel->setText(platform::text::trim(m_states[std::size_t(row)]));
        return;
    }
    if (component == 2) {
        m_day = row + 1;
    } else {
        if (component == 0)
            m_year = kFirstYear + row;
        else
            m_month = row + 1;
        // Going from 31 January to April leaves 30 rows, so m_day becomes 30 and row 29 is
        // selected. The wheel has to be reloaded before the selection, and going back to January
        // keeps 30.
        rebuildDays();
        // A day the new month lacks becomes its last day.
        clampDay();
        picker.reloadComponent(2);
        picker.selectRow(m_day - 1, 2);
    }
    m_sheet->titleLabel->setText(pickerDateText());
}

void PersonalStatusVC::sheetDone()
{
    // Done is a broadcast without a check of its sender; with no sheet open here it concerns
    // another screen.
    if (!m_sheet)
        return;
    // Copied before the reset, which may destroy the sheet and its label.
    const std::string title = m_sheet->titleLabel->text();
    m_sheet.reset();
    switch (m_openRow) {
    case 0:
        strVaction = title;
        m_code = stateCode(strVaction);
        break;
    case 1:
        // Dates come from the wheel positions, not from the title, which can still show a stored
        // text. A new first day is not compared with the last day here; leave() does that.
        strStartDate = pickerDateText();
        break;
    default:
        // The same day is allowed. On refusal the sheet is already released and the old last day
        // stays; an unreadable first day counts as 0 and blocks nothing.
        if (present(strStartDate) && dayNumber(pickerDateText()) < dayNumber(*strStartDate)) {
            toast(kDateOrderToast);
            return;
        }
        strEndDate = pickerDateText();
        break;
    }
    m_table->reloadData();
}

void PersonalStatusVC::textViewDidChange(ui::TextView& textView)
{
    m_changed = true;
    const std::string& text = textView.text();
    // The limit counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // uses two of the 300.
    if (platform::text::utf16Length(text) <= kRemarkLimit)
        return;
    // The character just typed goes; a longer paste keeps its first part.
    textView.setText(platform::text::cutToUtf16Units(text, kRemarkLimit));
}

void PersonalStatusVC::keyboardWillShow(const platform::Notification& notification)
{
    if (!m_scroll)
        return;
    const ui::Rect frame = ui::Keyboard::endFrameOf(notification.userInfo);
    // Moves the content up by the full keyboard height, so that the remark box near the bottom
    // stays in view.
    m_scroll->setContentOffset({ 0, frame.height() }, true);
}

void PersonalStatusVC::keyboardWillHide(const platform::Notification& notification)
{
    if (!m_scroll)
        return;
    const double duration = ui::Keyboard::animationDurationOf(notification.userInfo);
    // The animation holds its own reference to the scroll view and does not need this screen to
    // stay alive.
    auto scroll = m_scroll;
    ui::Animation::animate(duration, 0, ui::AnimationCurve::EaseIn, [scroll] { scroll->setContentOffset({ 0, 0 }); });
}

void PersonalStatusVC::endRemarkEditing()
{
    if (m_remark)
        m_remark->resignFirstResponder();
}

void PersonalStatusVC::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    endRemarkEditing();
    if (m_scroll)
        m_scroll->setContentOffset({ 0, 0 }, true);
    // The flag stays set after the first edit, so leave() runs at every later disappearance too.
    // Its comparison with the record prevents the same values from being sent twice.
    if (m_changed)
        leave();
}

void PersonalStatusVC::leave()
{
    if (!profileModel)
        return;
    const std::string remark = m_remark ? m_remark->text() : std::string();
    PersonalProfileModel& record = *profileModel;
    auto same = [](const std::optional<std::string>& stored, const std::optional<std::string>& edited) {
        // Two missing values do not count as equal, so an incomplete record goes on to the checks
        // below, which ask for the missing part.
        return stored && edited && *stored == *edited;
    };
    if (same(record.strWorkState, strVaction) && record.strWorkStateDesc && *record.strWorkStateDesc == remark
        && same(record.strWorkStateStart, strStartDate) && same(record.strWorkStateEnd, strEndDate))
        return;

    // The checks run in the order state, first day, last day, day order, network. The first
    // failure ends the method with the record untouched and nothing sent.
    m_code = stateCode(strVaction);
    if (m_code == 0)
        return toast("请选择工作状态");
    // A stored day that does not read as a date counts as none.
    const std::optional<long long> start = daySeconds(strStartDate);
    if (!start)
        return toast("请选择开始时间");
    const std::optional<long long> end = daySeconds(strEndDate);
    if (!end)
        return toast("请选择结束时间");
    if (dayNumber(*strEndDate) < dayNumber(*strStartDate))
        return toast(kDateOrderToast);
    // Without a hooks object the network test is skipped and the request goes out.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->checkNetworkIsOK())
        return;

    IAccount::UpdateUserStatusRequestStruct request {};
    IAccount::fillText(request.status, std::to_string(m_code));
    IAccount::fillText(request.stime, std::to_string(*start));
    IAccount::fillText(request.etime, std::to_string(*end));
    // Raw: the command encodes every form value once.
    IAccount::fillText(request.desc, platform::text::cutToBytes(remark, kDescLimit));

    // The record is shared with the opener, which sees the new values at once, before any answer
    // to the request.
    record.strWorkStateDesc = remark;
    record.strWorkStateStart = strStartDate;
    record.strWorkStateEnd = strEndDate;
    record.strWorkState = strVaction;

    AccountAdapter::sharedAccountAdapter()->updateUserStatus(request, nullptr);
    // The delegate is a plain pointer, so whoever set it must still exist when this screen
    // disappears.
    if (delegate)
        delegate->changeStatus(profileModel);
}

// Enters two screens under their class-name strings and calls the other modules' own register
// functions for the rest.
void registerMoreScreens()
{
    ui::ScreenRegistry::registerClass<PersonalStatusVC>(PersonalStatusVC::kClassName);
    // The tab of "个人信息", in place of the module placeholder.
    ui::ScreenRegistry::registerClass<PersonalProfileVC>(PersonalProfileVC::kClassName);
    registerMoreMenuScreens();
    registerPasswordAndHelpScreens();
    registerAboutScreens();
    registerRecommendedSoftwareScreens();
    registerLittleHelperScreens();
    registerPublicNumberScreens();
}
