/*
 * Edits a reminder with a time, a repeat period, a title and a memo, starting either from a
 * template element or from a stored reminder. Two tables share this object as data source and
 * delegate: the form, and the list of periods shown in a panel. Picks in a panel first go to
 * temporary fields and to the _ifsure day maps; onDone copies them to the committed fields and
 * reloads the form. doneBtnIndex tells onDone which panel is open. The methods at the end turn the
 * committed fields into the values used for saving.
 */
#include "app/shortcutremind/ShortcutStyleOneViewController.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/DisMissKeyboard.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "logic/core/StyledJson.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextRange.h"

#include <json/value.h>

// A button's tag is its index here, and the key, on-screen label, English name and calendar number
// of a day stand together. The numbers count from Sunday as 1, so Monday is 2 although it comes
// first. Stored reminders refer to days by key, so changing a key would lose the days saved under
// it.
const ShortcutStyleOneViewController::Weekday ShortcutStyleOneViewController::kWeekdays[7] = {
    { "btn0", "星期一", "Monday", 2 },   { "btn1", "星期二", "Tuesday", 3 }, { "btn2", "星期三", "Wednesday", 4 },
    { "btn3", "星期四", "Thursday", 5 }, { "btn4", "星期五", "Friday", 6 },  { "btn5", "星期六", "Saturday", 7 },
    { "btn6", "星期日", "Sunday", 1 },
};

namespace {

constexpr double kRowHeight = 38;
constexpr double kMemoRowHeight = 78;
constexpr double kRepeatRowHeight = 58;
const ui::Rect kCustomViewFrame { 7, 170, 295, 185 };

double screenWidth() { return ui::Screen::main().bounds().width(); }

} // namespace

const ShortcutStyleOneViewController::Weekday* ShortcutStyleOneViewController::weekdayForKey(const std::string& key)
{
    for (const Weekday& day : kWeekdays)
        if (key == day.key)
            return &day;
    return nullptr;
}

// Reads the JSON text that rowExtraInfo writes. Text that is not a JSON object gives nullopt,
// while an object without string members gives an empty map. For example
// {"btn0":"Monday","btn1":3} yields only btn0, since the number is skipped.
std::optional<std::map<std::string, std::string>> ShortcutStyleOneViewController::parseDays(const std::string& text)
{
    Json::Value parsed;
    if (!logic::parseJson(text, parsed) || !parsed.isObject())
        return std::nullopt;
    std::map<std::string, std::string> days;
    for (const std::string& key : parsed.getMemberNames())
        if (parsed[key].isString())
            days[key] = parsed[key].asString();
    return days;
}

// Takes just the title and RemindTo from the template; time and period are not set here, so
// viewWillAppear can fill in its defaults.
std::shared_ptr<ShortcutStyleOneViewController> ShortcutStyleOneViewController::initWithElement(
    const platform::XmlElement& element)
{
    auto editor = std::make_shared<ShortcutStyleOneViewController>();
    editor->title = element.attribute("Title").value_or("");
    editor->remindTo = element.attribute("RemindTo").value_or("");
    return editor;
}

// Reopens a stored reminder. The days in extrInf, such as btn0 with Monday and btn6 with Sunday,
// become both a name map and a number map, the latter with btn0 as 2 and btn6 as 1. A key outside
// kWeekdays gets no number, yet its name is kept.
std::shared_ptr<ShortcutStyleOneViewController> ShortcutStyleOneViewController::initWithRemindType(
    const std::string& remindType, const std::string& title, const std::string& descText,
    const std::string& remindTime, const std::string& repeatCondition, const std::string& remindTO,
    const std::string& extrInf, const std::vector<std::string>& delIdArray,
    const std::vector<platform::Dictionary>& contactArray)
{
    auto editor = std::make_shared<ShortcutStyleOneViewController>();
    editor->takeStored(remindType, title, descText, remindTime, repeatCondition, remindTO, delIdArray, contactArray);
    editor->tempRemindFrequence = repeatCondition;
    editor->extroInf = parseDays(extrInf);
    editor->tempDaysOfweek = editor->extroInf.value_or(std::map<std::string, std::string> {});
    editor->updMyDaysOfweek = editor->tempDaysOfweek;
    for (const auto& [key, name] : editor->tempDaysOfweek)
        if (const Weekday* day = weekdayForKey(key))
            editor->myDaysOfweek[key] = day->number;
    // An "HH:mm" alone would be a time on the first day of 1970.
    editor->startDate = reminderTodayAt(remindTime);
    // The day buttons change the _ifsure copies, so these must start equal to the committed days;
    // otherwise the first Done with a custom period would wipe the stored ones.
    editor->myDaysOfweek_ifsure = editor->myDaysOfweek;
    editor->tempDaysOfweek_ifsure = editor->tempDaysOfweek;
    return editor;
}

void ShortcutStyleOneViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const double W = ui::Screen::main().bounds().width();
    buildForm();

    buildTimePicker({ 0, 45, W, 120 }, ui::DatePickerMode::Time);

    frequencyMarkView = std::make_shared<ui::TableView>(ui::Rect(0, 40, W, 220), ui::TableViewStyle::Plain);
    frequencyMarkView->setScrollEnabled(false);
    frequencyMarkView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    auto listBackground = std::make_shared<ui::ImageView>();
    listBackground->setImage(SkinManager::getImageWithName("Assistant_bg.png"));
    frequencyMarkView->setBackgroundView(listBackground);
    frequencyMarkView->setDataSource(this);
    frequencyMarkView->setDelegate(this);

    // An odd counter means the day is chosen. The counters must be set before buildWeekdayView,
    // which picks each button's image from them.
    for (int& counter : counters)
        counter = 0;
    if (extroInf)
        for (int tag = 0; tag < 7; ++tag)
            if (extroInf->count(kWeekdays[tag].key))
                counters[tag] = 1;
    buildWeekdayView();

    buildTitleAndMemo({ 135, 10, 180, 22 }, { 128, 3, 172, 72 }, 6);
    DisMissKeyboard::instance()->dismissKeyBoard(myTextView);

    observeCommon();
}

void ShortcutStyleOneViewController::buildWeekdayView()
{
    CustomView = std::make_shared<ui::View>(kCustomViewFrame);
    CustomView->setBackgroundColor(ui::Color::clear());
    auto background = std::make_shared<ui::ImageView>(ui::Rect(3, 0, 300, 175));
    background->setImage(SkinManager::getImageWithName("remind_Already_Date_bg11.png"));
    CustomView->addSubview(background);
    auto caption = std::make_shared<ui::Label>(ui::Rect(20, 10, 100, 30));
    caption->setText(kCustom);
    caption->setBackgroundColor(ui::Color::clear());
    CustomView->addSubview(caption);
    weekdayButtons.clear();
    for (int tag = 0; tag < 7; ++tag) {
        // Three buttons to a row: tag 4 gets x 20 + 95 = 115 and y 40 + 42 = 82, and tag 6 starts
        // the third row at x 20, y 124.
        auto button = std::make_shared<ui::Button>(
            ui::ButtonType::Custom, ui::Rect(20 + 95 * (tag % 3), 40 + 42 * (tag / 3), 75, 35));
        button->setTag(tag);
        auto label = std::make_shared<ui::Label>(ui::Rect(9, 6, 50, 20));
        label->setFont(ui::Font::system(12));
        label->setBackgroundColor(ui::Color::clear());
        label->setText(kWeekdays[tag].label);
        button->addSubview(label);
        button->setBackgroundImage(
            SkinManager::getImageWithName(counters[tag] == 1 ? "remind_week_press.png" : "remind_week.png"),
            ui::Normal);
        button->addTarget(this, ui::TouchUpInside,
                          [this](ui::Control& c, ui::ControlEvent) { btnPressed(static_cast<ui::Button&>(c)); });
        CustomView->addSubview(button);
        weekdayButtons.push_back(button);
    }
}

void ShortcutStyleOneViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    ShortcutHandle::shareShortcutHandle()->getEventsForWeek(-4);
    // Defaults are filled in only where nothing is set, so a stored or already picked value
    // survives when the screen appears again.
    if (!remindDate)
        remindDate = "08:00";
    if (!remindFrequence)
        remindFrequence = kWorkdays;
    // markSig holds the row number as text and keeps its old value if the period matches no entry.
    for (std::size_t i = 0; i < frequenceArray.size(); ++i)
        if (*remindFrequence == frequenceArray[i])
            markSig = std::to_string(i);
    if (infoTableview)
        infoTableview->reloadData();
}

void ShortcutStyleOneViewController::viewDidUnload()
{
    releaseForm();
    CustomView.reset();
    frequencyMarkView.reset();
    RootViewController::viewDidUnload();
}

// Tables.

int ShortcutStyleOneViewController::tableViewNumberOfRowsInSection(ui::TableView& table, int section)
{
    // Both tables call the same methods, so the address tells them apart; whatever is not the form
    // is treated as the period list.
    if (&table != infoTableview.get())
        return int(frequenceArray.size());
    return section == 2 ? 1 : 2;
}

double ShortcutStyleOneViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                                        const ui::IndexPath& path)
{
    if (&table != infoTableview.get())
        return kRepeatRowHeight;
    if (path.section == 1 && path.row == 1)
        return kMemoRowHeight;
    if (path.section == 2)
        return recipientsRowHeight();
    return kRowHeight;
}

double ShortcutStyleOneViewController::tableViewHeightForHeaderInSection(ui::TableView& table, int section)
{
    if (&table != infoTableview.get())
        return 1;
    return section == 0 ? 15 : 10;
}

std::shared_ptr<ui::TableViewCell> ShortcutStyleOneViewController::repeatCell(int row)
{
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "FrequenceCell");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    auto background = std::make_shared<ui::ImageView>(ui::Rect(10, 6, 300, 50));
    background->setImage(SkinManager::getImageWithName("remind_Already_Date_bg12.png"));
    cell->contentView().addSubview(background);
    auto tick = std::make_shared<ui::ImageView>(ui::Rect(260, 18, 30, 30));
    // Every row gets the tick view but only the marked one gets its image, so changing markSig and
    // reloading is enough to move the tick.
    if (markSig == std::to_string(row))
        tick->setImage(SkinManager::getImageWithName("remind_Already_Date_Select11.png"));
    cell->contentView().addSubview(tick);
    auto label = std::make_shared<ui::Label>(ui::Rect(30, 18, 100, 30));
    label->setFont(ui::Font::system(16));
    label->setTextColor(ui::Color::black());
    label->setBackgroundColor(ui::Color::clear());
    label->setText(frequenceArray[std::size_t(row)]);
    cell->contentView().addSubview(label);
    return cell;
}

std::shared_ptr<ui::TableViewCell> ShortcutStyleOneViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    if (&table != infoTableview.get())
        return repeatCell(path.row);
    auto cell = formCell(kCellIdentifier);
    ui::Label& detail = *cell->myDetailTextLabel;
    const auto fill = [&cell](const char* icon, const char* caption) { fillFormRow(*cell, icon, caption); };
    if (path.section == 0) {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        if (path.row == 0) {
            fill("remind_icon_getup.png", "提醒时间 :");
            detail.setText(remindDate.value_or(""));
        } else {
            fill("remind_icon_time.png", "提醒周期 :");
            detail.setText(remindFrequence.value_or(""));
        }
    } else if (path.section == 1) {
        if (path.row == 0) {
            fill("remind_icon_title.png", "备忘标题 :");
            // The text field is one lasting object moved into the new cell. It is overwritten only
            // when a title is set, so a reload otherwise leaves typed text alone.
            if (remindTitle)
                myTextField->setText(*remindTitle);
            cell->contentView().addSubview(myTextField);
        } else {
            fill("remind_icon_message.png", "备忘信息 :");
            if (descText)
                myTextView->setText(*descText);
            myTextView->setFont(detail.font());
            textViewLabel->setAlpha(myTextView->text().empty() ? 1 : 0);
            cell->contentView().addSubview(myTextView);
        }
    } else {
        addRecipients(*cell);
    }
    fitDetailLabel(*cell, kDetailLimit);
    return cell;
}

// Prepares the time panel so that Done without touching the picker keeps the shown time:
// tempRemindDate is emptied, which makes onDone fall back to remindDate, and temp_startDate starts
// as the current startDate.
void ShortcutStyleOneViewController::openTimePanel()
{
    endTextEditing();
    myInputBgView->showWithFrame({ 0, 275, screenWidth(), 212 }, myTimePicker);
    doneBtnIndex = 0;
    tempRemindDate.reset();
    temp_startDate = startDate;
    if (const auto at = reminderTodayAt(remindDate.value_or("08:00")))
        myTimePicker->setDate({ *at });
    if (const auto& label = myInputBgView->titleLabel())
        label->setText(remindDate.value_or(""));
}

void ShortcutStyleOneViewController::openRepeatPanel()
{
    endTextEditing();
    const double W = screenWidth();
    // Goes back to the committed period, so a tick that was never confirmed with Done disappears.
    // The reload comes after, since the cells read markSig.
    for (std::size_t i = 0; i < frequenceArray.size(); ++i)
        if (remindFrequence == frequenceArray[i]) {
            markSig = std::to_string(i);
            tempRemindFrequence = remindFrequence;
        }
    frequencyMarkView->reloadData();
    // Absolute frames: opening again must not grow the list.
    if (remindFrequence == kCustom) {
        frequencyMarkView->setFrame({ 0, 46, W, 340 });
        myInputBgView->showWithFrame({ 0, 125, W, 375 }, frequencyMarkView);
        CustomView->setFrame(kCustomViewFrame);
        if (const auto& panel = myInputBgView->myButtomView())
            panel->addSubview(CustomView);
    } else {
        frequencyMarkView->setFrame({ 0, 46, W, 190 });
        myInputBgView->showWithFrame({ 0, 255, W, 225 }, frequencyMarkView);
    }
    doneBtnIndex = 1;
}

void ShortcutStyleOneViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    const double W = screenWidth();
    if (&table == frequencyMarkView.get()) {
        // Rows 0 and 1 need no days: the panel shrinks to 225 high and the day grid moves to y
        // 230, just below its lower edge.
        if (path.row == 0 || path.row == 1) {
            frequencyMarkView->setFrame({ 0, 46, W, 190 });
            myInputBgView->resetFrame({ 0, 255, W, 225 }, false);
            CustomView->setFrame({ 7, 230, 295, 175 });
        } else if (path.row == 2) {
            frequencyMarkView->setFrame({ 0, 46, W, 340 });
            myInputBgView->resetFrame({ 0, 130, W, 375 }, true);
            CustomView->setFrame({ 7, 169, 295, 175 });
            // The grid may not be in the panel yet, because openRepeatPanel adds it only when the
            // custom period was already set.
            if (const auto& panel = myInputBgView->myButtomView())
                panel->addSubview(CustomView);
        }
        // Only the temporary period changes here; remindFrequence waits for Done. The range check
        // guards the array access.
        if (path.row >= 0 && std::size_t(path.row) < frequenceArray.size()) {
            markSig = std::to_string(path.row);
            tempRemindFrequence = frequenceArray[std::size_t(path.row)];
        }
        frequencyMarkView->reloadData();
        if (const auto& label = myInputBgView->titleLabel())
            label->setText("");
        table.deselectRowAtIndexPath(path, true);
        return;
    }
    // When refusePausedEdit returns true no panel opens, but the row is still deselected.
    if (!refusePausedEdit()) {
        infoTabCell = table.cellForRowAtIndexPath(path);
        if (path.section == 0 && path.row == 0)
            openTimePanel();
        else if (path.section == 0 && path.row == 1)
            openRepeatPanel();
    }
    table.deselectRowAtIndexPath(path, true);
}

// Inputs.

bool ShortcutStyleOneViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField&, ui::TextRange range, const std::string&)
{
    // The place of the edit counts, not the resulting length.
    return range.location < kTitleEditLimit;
}

// Panels.

void ShortcutStyleOneViewController::btnPressed(ui::Button& sender)
{
    const int tag = sender.tag();
    if (tag < 0 || tag > 6)
        return;
    const Weekday& day = kWeekdays[tag];
    // Each tap flips the parity. A day stored with the reminder starts at 1, so the first tap
    // makes it 2 and removes it; an unset day goes from 0 to 1 and is added.
    ++counters[tag];
    if (counters[tag] % 2 == 1) {
        sender.setBackgroundImage(SkinManager::getImageWithName("remind_week_press.png"), ui::Normal);
        myDaysOfweek_ifsure[day.key] = day.number;
        tempDaysOfweek_ifsure[day.key] = day.english;
    } else {
        sender.setBackgroundImage(SkinManager::getImageWithName("remind_week.png"), ui::Normal);
        myDaysOfweek_ifsure.erase(day.key);
        tempDaysOfweek_ifsure.erase(day.key);
    }
}

void ShortcutStyleOneViewController::timeChange()
{
    // The picker's date is turned into time text and back, which drops its day: 07:30 on another
    // date becomes today at 07:30. Nothing is committed until onDone reads the two temporary
    // fields.
    const std::string text = Utility::stringFromDateFormat(myTimePicker->date().secondsSinceEpoch, kTimeFormat);
    // Placed on today, whatever day the picker holds.
    temp_startDate = reminderTodayAt(text);
    if (const auto& label = myInputBgView->titleLabel())
        label->setText(text);
    tempRemindDate = text;
}

void ShortcutStyleOneViewController::onDone(InputBgViewHandle& panel)
{
    if (doneBtnIndex == 0) {
        if (!startDate)
            startDate = reminderTodayAt("08:00");
        if (!tempRemindDate)
            tempRemindDate = remindDate;
        remindDate = tempRemindDate;
        startDate = temp_startDate;
        infoTableview->reloadData();
    } else if (doneBtnIndex == 1) {
        if (!tempRemindFrequence)
            tempRemindFrequence = kWorkdays;
        remindFrequence = tempRemindFrequence;
        infoTableview->reloadData();
    }
    // On a new reminder temp_startDate is still empty if the picker was not moved, so the time
    // branch can leave startDate empty again. This last check puts back 08:00, the same time
    // viewWillAppear gives remindDate; it also covers Done in the period panel.
    if (!startDate)
        startDate = reminderTodayAt("08:00");
    // The day edits are committed only under the custom period; with another period the earlier
    // days stay in the committed maps.
    if (remindFrequence == kCustom) {
        myDaysOfweek = myDaysOfweek_ifsure;
        tempDaysOfweek = tempDaysOfweek_ifsure;
    }
    panel.removeInputBgView();
}

// Save steps.

std::vector<int> ShortcutStyleOneViewController::calendarDaysOfWeek() const
{
    // Returns the committed days' numbers without looking at the period, so Monday and Sunday give
    // 2 and 1.
    std::vector<int> days;
    for (const auto& [key, number] : myDaysOfweek)
        days.push_back(number);
    return days;
}

std::string ShortcutStyleOneViewController::requestRepeatCondition() const
{
    // A fixed period is returned as its own text. For the custom one, btn0 with Monday and btn2
    // with Wednesday give 星期一,星期三; a name that matches no table entry is left out.
    if (remindFrequence != kCustom)
        return remindFrequence.value_or("");
    // The keys run btn0 to btn6, so the names run Monday to Sunday.
    std::string names;
    for (const auto& [key, english] : tempDaysOfweek)
        for (const Weekday& day : kWeekdays)
            if (english == day.english) {
                if (!names.empty())
                    names += ",";
                names += day.label;
            }
    return names;
}

std::string ShortcutStyleOneViewController::requestWord(double start) const
{
    // start is in seconds since the epoch. Title Water at 07:30 gives Water, then the period, then
    // 07:30, joined by commas; an unset title or period leaves its place empty but keeps the
    // comma.
    return remindTitle.value_or("") + "," + remindFrequence.value_or("") + ","
        + Utility::stringFromDateFormat(start, kTimeFormat);
}

std::string ShortcutStyleOneViewController::rowExtraInfo() const
{
    // Other periods store no days. For the custom one the map is written as a JSON object such as
    // {"btn0":"Monday"}, the form initWithRemindType hands to parseDays when the reminder is
    // opened again.
    if (remindFrequence != kCustom)
        return {};
    Json::Value days(Json::objectValue);
    for (const auto& [key, english] : tempDaysOfweek)
        days[key] = english;
    return logic::toStyledString(days);
}

void registerShortcutStyleOneViewController()
{
    // Two ways in under the same class name: a template tap reaches initWithElement, and a stored
    // reminder reaches initWithRemindType.
    ElementScreens::registerFactory(ShortcutStyleOneViewController::kClassName,
                                    [](const platform::XmlElement& element) {
                                        return ShortcutStyleOneViewController::initWithElement(element);
                                    });
    AlreadySetRemindViewController::registerEditor(
        ShortcutStyleOneViewController::kClassName,
        [](const std::string& remindType, const std::string& title, const std::string& descText,
           const std::string& remindTime, const std::string& repeatCondition, const std::optional<double>&,
           const std::optional<std::string>&, const std::string& remindTO, const std::string& extrInf,
           const std::vector<std::string>& delIdArray, const ShortcutDataHandle::List& contactArray) {
            // The two unnamed optional arguments belong to the common editor signature and have no
            // use here, so they are not passed on.
            return ShortcutStyleOneViewController::initWithRemindType(remindType, title, descText, remindTime,
                                                                      repeatCondition, remindTO, extrInf,
                                                                      delIdArray, contactArray);
        });
}
