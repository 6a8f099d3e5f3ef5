/*
 * Runs a form of three table sections: the date, the title with the memo, and the recipients. The
 * moment is held twice, as the text remindDate and as the number startDate, and the two have to
 * name the same time. The date panel edits a temporary pair: openDatePanel fills it, timeChange
 * overwrites it as the picker moves, and onDone copies it back and reloads the table. The
 * remaining form state, and the views reused by the cells, come from ShortcutEditorBase.
 */
#include "app/shortcutremind/ShortcutStyleTwoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/DisMissKeyboard.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "platform/core/Clock.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextRange.h"

#include <algorithm>

namespace {

constexpr double kFormRowHeight = 38;
constexpr double kFormMemoRowHeight = 78;

// Today at 08:00 as "yyyy-MM-dd HH:mm".
std::string todayAtEight()
{
    // Keeps only the day of the current time, so at 14:30 on 2024-05-06 the result is "2024-05-06
    // 08:00", which is already past. The layout must stay one that readDate accepts, since
    // viewWillAppear and onDone parse this text back into startDate.
    return Utility::stringFromDateFormat(platform::Clock::now(), ShortcutStyleTwoViewController::kDayFormat)
        + " 08:00";
}

std::optional<double> readDate(const std::string& text)
{
    return Utility::dateFromStringFormat(text, ShortcutEditorBase::kRowTimeFormat);
}

} // namespace

std::string ShortcutStyleTwoViewController::shownDate(const std::string& remindDate)
{
    // Goes through the number rather than cutting the text, because the shown format needs the
    // weekday. Text that does not parse gives an empty label.
    const auto date = readDate(remindDate);
    return date ? Utility::stringFromDateFormat(*date, kShownFormat) : std::string();
}

std::shared_ptr<ShortcutStyleTwoViewController> ShortcutStyleTwoViewController::initWithElement(
    const platform::XmlElement& element)
{
    // Sets no date here; viewWillAppear supplies today at eight when the form first shows.
    auto editor = std::make_shared<ShortcutStyleTwoViewController>();
    editor->title = element.attribute("Title").value_or("");
    editor->remindTo = element.attribute("RemindTo").value_or("");
    editor->remindFrequence = element.attribute("Style").value_or("");
    return editor;
}

std::shared_ptr<ShortcutStyleTwoViewController> ShortcutStyleTwoViewController::initWithRemindType(
    const std::string& remindType, const std::string& title, const std::string& descText,
    const std::string& remindTime, const std::string& repeatCondition, const std::string& remindTO,
    const std::vector<std::string>& delIdArray, const std::vector<platform::Dictionary>& contactArray)
{
    auto editor = std::make_shared<ShortcutStyleTwoViewController>();
    // A time that does not read counts as none: the form and its date must
    // name the same moment.
    const std::optional<double> start = readDate(remindTime);
    const std::optional<std::string> date = start ? std::optional<std::string>(remindTime) : std::nullopt;
    // The original text is passed on only when it parsed, so the date text and startDate below are
    // either both set or both empty, and viewWillAppear can fill the pair together.
    editor->takeStored(remindType, title, descText, date, repeatCondition, remindTO, delIdArray, contactArray);
    editor->tempRemindDate.reset();
    editor->startDate = start;
    return editor;
}

void ShortcutStyleTwoViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const double W = ui::Screen::main().bounds().width();
    buildForm();

    // Any date is accepted, past ones too.
    buildTimePicker({ 0, 45, W, 170 }, ui::DatePickerMode::DateAndTime);

    // This has to come before the font call below, which dereferences myTextView.
    buildTitleAndMemo({ 138, 10, 170, 22 }, { 130, 3, 172, 72 }, 7);
    myTextView->setFont(ui::Font::system(17));

    observeCommon();
}

void ShortcutStyleTwoViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Only gaps are filled, so a stored or already chosen date survives each return to the screen.
    // The text comes first because startDate is parsed from it.
    if (!remindDate)
        remindDate = todayAtEight();
    if (!startDate)
        startDate = readDate(*remindDate);
    if (infoTableview)
        infoTableview->reloadData();
}

void ShortcutStyleTwoViewController::viewDidUnload()
{
    releaseForm();
    myStateView.reset();
    stateSwitchBtn.reset();
    statedDelBtn.reset();
    RootViewController::viewDidUnload();
}

// Table.

int ShortcutStyleTwoViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    switch (section) {
    case 0:
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

double ShortcutStyleTwoViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.section == 1 && path.row == 1)
        return kFormMemoRowHeight;
    // The recipients row is the one whose height is not a constant, so it is asked for each time
    // the table lays out.
    if (path.section == 2)
        return recipientsRowHeight();
    return kFormRowHeight;
}

double ShortcutStyleTwoViewController::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    return section == 0 ? 15 : 10;
}

std::shared_ptr<ui::TableViewCell> ShortcutStyleTwoViewController::tableViewCellForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& path)
{
    auto cell = formCell(kCellIdentifier);
    ui::Label& detail = *cell->myDetailTextLabel;
    const auto fill = [&cell](const char* icon, const char* caption) { fillFormRow(*cell, icon, caption); };
    if (path.section == 0) {
        fill("remind_icon_getup.png", "提醒时间 :");
        detail.setText(shownDate(remindDate.value_or("")));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    } else if (path.section == 1 && path.row == 0) {
        fill("remind_icon_title.png", "备忘标题 :");
        // The title serves as a placeholder, and the field's own text is touched only when
        // remindTitle holds a value. The field belongs to the editor, not the cell, and is put
        // into whichever cell is built for this row.
        myTextField->setPlaceholder(title);
        if (remindTitle)
            myTextField->setText(*remindTitle);
        cell->contentView().addSubview(myTextField);
    } else if (path.section == 1) {
        fill("remind_icon_message.png", "备忘信息 :");
        DisMissKeyboard::instance()->dismissKeyBoard(myTextView);
        // The hint label is shown only while the memo is empty; alpha hides it without removing
        // it.
        textViewLabel->setAlpha(myTextView->text().empty() ? 1 : 0);
        cell->contentView().addSubview(myTextView);
    } else {
        addRecipients(*cell);
    }
    // Comes after the branches so that the date text is already in the detail label.
    fitDetailLabel(*cell, { 180, 480 });
    return cell;
}

void ShortcutStyleTwoViewController::openDatePanel()
{
    // Work on copies: closing the panel without Done leaves remindDate and startDate as they were.
    // Copying both also means that Done without moving the picker puts the same moment back.
    tempRemindDate = remindDate;
    tempStartDate = startDate;
    endTextEditing();
    myInputBgView->showWithFrame({ 0, 275, ui::Screen::main().bounds().width(), 210 }, myTimePicker);
    if (const auto& label = myInputBgView->titleLabel())
        label->setText(shownDate(remindDate.value_or("")));
    // With no startDate the picker keeps whatever date it last showed.
    if (startDate)
        myTimePicker->setDate({ *startDate });
}

void ShortcutStyleTwoViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    // A refused edit opens nothing, but the row is still deselected below so that it does not stay
    // highlighted.
    if (!refusePausedEdit()) {
        infoTabCell = table.cellForRowAtIndexPath(path);
        if (path.section == 0 && path.row == 0)
            openDatePanel();
    }
    table.deselectRowAtIndexPath(path, true);
}

// Inputs.

bool ShortcutStyleTwoViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    if (&field != myTextField.get())
        return true;
    // The limit is tested on the text as it would be after the edit, so pasting and replacing a
    // selection are covered as well as typing. A range that cannot be applied rejects the edit.
    std::string after = field.text();
    if (!ui::replaceTextRange(after, range, replacement))
        return false;
    // Length is counted in UTF-16 units, where many emoji take two. Nine letters plus such an
    // emoji make 11 units, over the limit of 10, and the cut keeps just the nine letters.
    if (platform::text::utf16Length(after) <= kTitleLimit)
        return true;
    // Too long: the field keeps what fits, cut on a whole character.
    field.setText(platform::text::cutToUtf16Units(after, kTitleLimit));
    // The field already holds the shortened text; returning true would let the edit be applied on
    // top of it.
    return false;
}

// Date panel.

void ShortcutStyleTwoViewController::timeChange()
{
    // Text and number are taken from the same picked value so that the temporary pair stays in
    // step. Nothing reaches the form until onDone.
    const double picked = myTimePicker->date().secondsSinceEpoch;
    tempRemindDate = Utility::stringFromDateFormat(picked, kRowTimeFormat);
    tempStartDate = picked;
    if (const auto& label = myInputBgView->titleLabel())
        label->setText(Utility::stringFromDateFormat(picked, kShownFormat));
}

void ShortcutStyleTwoViewController::onDone(InputBgViewHandle& panel)
{
    // Covers Done with no pending text: the default of today at eight is used and startDate is
    // parsed from it.
    if (!tempRemindDate) {
        tempRemindDate = todayAtEight();
        startDate = readDate(*tempRemindDate);
    }
    remindDate = tempRemindDate;
    if (tempStartDate)
        startDate = tempStartDate;
    // The date cell reads remindDate, so the reload has to follow the assignment above.
    infoTableview->reloadData();
    panel.removeInputBgView();
}

// Save step.

std::string ShortcutStyleTwoViewController::requestWord(double start) const
{
    // Joins title and time with a comma, for example "Dentist,2024-05-06 08:00". A missing title
    // leaves the part before the comma empty. The time comes from the argument, not from the
    // startDate field.
    return remindTitle.value_or("") + "," + Utility::stringFromDateFormat(start, kRowTimeFormat);
}

void registerShortcutStyleTwoViewController()
{
    ElementScreens::registerFactory(ShortcutStyleTwoViewController::kClassName,
                                    [](const platform::XmlElement& element) {
                                        return ShortcutStyleTwoViewController::initWithElement(element);
                                    });
    // The list hands over one argument set for its editors. The unnamed parameters are dropped
    // here, as initWithRemindType takes no counterpart for them.
    AlreadySetRemindViewController::registerEditor(
        ShortcutStyleTwoViewController::kClassName,
        [](const std::string& remindType, const std::string& title, const std::string& descText,
           const std::string& remindTime, const std::string& repeatCondition, const std::optional<double>&,
           const std::optional<std::string>&, const std::string& remindTO, const std::string&,
           const std::vector<std::string>& delIdArray, const ShortcutDataHandle::List& contactArray) {
            return ShortcutStyleTwoViewController::initWithRemindType(remindType, title, descText, remindTime,
                                                                      repeatCondition, remindTO, delIdArray,
                                                                      contactArray);
        });
}
