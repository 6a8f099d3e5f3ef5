/*
 * Runs a form whose inputs sit in table rows and turns them into one request. The title, content
 * and mail fields are made once in `viewDidLoad` and placed in whichever cell shows their row.
 * Phone fields are made anew whenever a cell is filled, so their texts live in `crashLay`, which
 * each edit updates and each reload reads back. `m_count` holds the number of added phone rows and
 * must change before the table reloads. The done button checks the input, passes the request to
 * the adapter and dismisses the form without waiting for an answer.
 */
#include "app/notify/UploadResourceViewController.h"

#include "app/shell/SkinManager.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "logic/core/FixedText.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Regex.h"
#include "platform/text/Utf8.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>

namespace {

constexpr const char* kUploadRowId = "UploadResourceRow";
constexpr double kUploadFieldTop = 10;
constexpr double kUploadFieldHeight = 30;
constexpr double kUploadFontSize = 17;
constexpr double kScrollExtra = 200;
constexpr const char* kPhonePlaceholder = "电话";
constexpr const char* kNoTitle = "请输入标题";

std::string uploadText(const char* key) { return platform::Bundle::localizedString(key); }

// Counts in the unit of the limits: a character outside the basic plane, such as an emoji, counts
// as two or more.
std::size_t uploadUnits(const std::string& text) { return platform::text::utf16Length(text); }

std::shared_ptr<ui::ImageView> rowBackground(const char* name)
{
    return std::make_shared<ui::ImageView>(SkinManager::getImageWithName(name));
}

} // namespace

// The fields are shared and may outlive the form, so their pointer back to it is cleared. They are
// null if the view was never loaded.
UploadResourceViewController::~UploadResourceViewController()
{
    for (const auto& field : { titleField, contentField, emailField }) {
        if (field)
            field->setDelegate(nullptr);
    }
}

void UploadResourceViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    const ui::Rect screen = ui::Screen::main().bounds();
    view()->setBackgroundColor(ui::Color::clear());
    navigationLeftButton->setHidden(false);
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle(uploadText("CVDone"), ui::Normal);
    // A strong pointer in the handler would form a cycle, since the form holds the button. The
    // cast brings back the derived type for the call.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationRightButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<UploadResourceViewController>(weak.lock()))
            self->uploadResourceButtonClick();
    });
    setNavigationTitle(kTitle);

    bgView = std::make_shared<ui::ScrollView>(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight));
    bgView->setScrollEnabled(true);
    bgView->setClipsToBounds(true);
    bgView->setBackgroundColor(ui::Color::clear());
    // Room to scroll the lower rows above the keyboard.
    bgView->setContentSize(ui::Size{screen.width(), screen.height() + kScrollExtra});
    view()->addSubview(bgView);

    uploadTale = std::make_shared<ui::TableView>(ui::Rect(10, 0, screen.width() - 20, screen.height()),
                                                 ui::TableViewStyle::Plain);
    // The table stays still; `bgView` around it does the scrolling, so the rows move as one block.
    uploadTale->setScrollEnabled(false);
    uploadTale->setBackgroundColor(ui::Color::clear());
    uploadTale->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    uploadTale->setDataSource(this);
    uploadTale->setDelegate(this);
    bgView->addSubview(uploadTale);

    // Making the form the delegate is what brings edits of these three fields to the length check
    // before they take effect.
    const auto makeField = [&](const char* placeholder, double width) {
        auto field = std::make_shared<ui::TextField>(ui::Rect(10, kUploadFieldTop, width, kUploadFieldHeight));
        field->setPlaceholder(placeholder);
        field->setFont(ui::Font::system(kUploadFontSize));
        field->setTextAlignment(ui::TextAlignment::Left);
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setDelegate(this);
        return field;
    };
    const auto trimOnEdit = [this](ui::Control&, ui::ControlEvent) { textFieldEditingChangeTitleAndEmail(); };
    titleField = makeField("标题(必填)", screen.width() - 50);
    titleField->addTarget(this, ui::EditingChanged, trimOnEdit);
    contentField = makeField("内容", screen.width() - 50);
    contentField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    emailField = makeField("邮箱", screen.width() - 30);
    emailField->setKeyboardType(ui::KeyboardType::EmailAddress);
    emailField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    emailField->addTarget(this, ui::EditingChanged, trimOnEdit);

    // Both are reset before the reload, so the table starts with a single blank phone row.
    m_count = 0;
    crashLay.clear();
    uploadTale->reloadData();
}

void UploadResourceViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Only the three fixed fields are blanked here; `crashLay` and `m_count` keep their values.
    for (const auto& field : { titleField, contentField, emailField }) {
        if (field && !field->text().empty())
            field->setText("");
    }
}

int UploadResourceViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    // The four are title, content, first phone and mail. With `m_count` from 0 to 4 the table has
    // 4 to 8 rows.
    return m_count + 4;
}

std::shared_ptr<ui::TableViewCell> UploadResourceViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kUploadRowId);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kUploadRowId);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // Cells are reused across kinds of row: start from an empty one.
    for (const auto& subview : std::vector<std::shared_ptr<ui::View>>(cell->contentView().subviews()))
        subview->removeFromSuperview();

    const double width = ui::Screen::main().bounds().width();
    const int row = path.row;
    // Mail is the last row and the phones fill rows 2 to `m_count` + 2. With `m_count` = 2 the
    // phones are rows 2, 3 and 4 and mail is row 5.
    const int mailRow = m_count + 3;
    if (row == 0 || row == 1) {
        cell->setBackgroundView(rowBackground(row == 0 ? "box_a.png" : "box_m.png"));
        // The same field object goes in each time, so its text outlasts a reload.
        cell->contentView().addSubview(row == 0 ? titleField : contentField);
        return cell;
    }
    if (row == mailRow) {
        cell->setBackgroundView(rowBackground("box_b.png"));
        cell->contentView().addSubview(emailField);
        return cell;
    }
    cell->setBackgroundView(rowBackground("box_m.png"));
    auto phone = std::make_shared<ui::TextField>(ui::Rect(10, kUploadFieldTop, width - 60, kUploadFieldHeight));
    phone->setFont(ui::Font::system(kUploadFontSize));
    phone->setKeyboardType(ui::KeyboardType::PhonePad);
    // Field tags count from 1, so tag 0 can mean "not a phone field" in `textFieldEditingChange`.
    // Row 4 has tag 3 and slot 2.
    phone->setTag(row - 1);
    phone->setPlaceholder(kPhonePlaceholder);
    const std::size_t slot = std::size_t(row - 2);
    // A row just added may have no slot yet; its field then stays blank.
    if (slot < crashLay.size())
        phone->setText(crashLay[slot]);
    // Phone fields have no delegate set, so their length is cut after the edit and not refused
    // before it.
    phone->addTarget(this, ui::EditingChanged, [this](ui::Control& control, ui::ControlEvent) {
        textFieldEditingChange(static_cast<ui::TextField&>(control));
    });
    cell->contentView().addSubview(phone);

    std::shared_ptr<ui::Button> button;
    // The first phone row carries the add button and the later ones a delete button, so one phone
    // row is always left.
    if (row == 2) {
        button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(270, 10, 25, 25));
        button->setBackgroundImage(SkinManager::getImageWithName("ann_add_icon.png"), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName("ann_add_icon_down.png"), ui::Highlighted);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            addButtonClicked(static_cast<ui::Button&>(control));
        });
    } else {
        button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(265, 10, 30, 30));
        button->setBackgroundImage(SkinManager::getImageWithName("remind_delete.png"), ui::Normal);
        // Unlike the field's tag this is the slot itself, counted from 0: in row 3 the button has
        // tag 1 and the field tag 2.
        button->setTag(row - 2);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            cutButtonClicked(static_cast<ui::Button&>(control));
        });
    }
    cell->contentView().addSubview(button);
    return cell;
}

void UploadResourceViewController::addButtonClicked(ui::Button&)
{
    // Four added rows and the first make five, as many as the request has number fields.
    if (m_count >= kMaxExtraPhoneRows)
        return;
    ++m_count;
    uploadTale->reloadData();
}

void UploadResourceViewController::cutButtonClicked(ui::Button& sender)
{
    if (m_count <= 0)
        return;
    --m_count;
    const int slot = sender.tag();
    // Erasing moves later numbers up with their rows: deleting slot 1 of {"1", "2", "3"} leaves
    // {"1", "3"}. A slot past the end was never filled, so only the row goes.
    if (slot >= 0 && std::size_t(slot) < crashLay.size())
        crashLay.erase(crashLay.begin() + slot);
    // The button lives in a cell the reload reuses.
    auto keep = sender.shared_from_this();
    // The reload also gives the remaining fields and buttons tags that fit the shifted slots.
    uploadTale->reloadData();
}

void UploadResourceViewController::textFieldEditingChange(ui::TextField& field)
{
    // A paste stops at the cap as typing does.
    if (uploadUnits(field.text()) > kPhoneLimit)
        field.setText(platform::text::cutToUtf16Units(field.text(), kPhoneLimit));
    const int tag = field.tag();
    if (tag < 1)
        return;
    // Replaces one slot by erasing, padding and inserting. The padding keeps the insert position
    // valid when earlier rows are blank: typing "9" at tag 3 with {"1"} pads to {"1", "", ""} and
    // ends as {"1", "", "9", ""}. The last empty text simply reads as a blank slot.
    const std::size_t k = std::size_t(tag - 1);
    if (k < crashLay.size())
        crashLay.erase(crashLay.begin() + std::ptrdiff_t(k));
    while (crashLay.size() < std::size_t(tag))
        crashLay.emplace_back();
    crashLay.insert(crashLay.begin() + std::ptrdiff_t(k), field.text());
}

void UploadResourceViewController::textFieldEditingChangeTitleAndEmail()
{
    // The address is never cut: its own limit refuses the edit instead.
    if (titleField && uploadUnits(titleField->text()) > kTitleLimit)
        titleField->setText(platform::text::cutToUtf16Units(titleField->text(), kTitleLimit));
}

bool UploadResourceViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    ui::TextField& field, ui::TextRange range, const std::string& replacement)
{
    const std::size_t current = uploadUnits(field.text());
    // The range is clipped to the text so that the unsigned subtraction cannot wrap. Replacing 2
    // of 30 units with 5 gives 33, which the title refuses.
    const std::size_t replaced = std::min(range.length, current);
    const std::size_t length = current - replaced + uploadUnits(replacement);
    if (&field == titleField.get())
        return length <= kTitleLimit;
    if (&field == contentField.get())
        return length <= kContentLimit;
    // A mail text of 127 units passes; 128 is refused with an alert, whereas title and content
    // refuse silently.
    if (&field == emailField.get() && length > kMailLimit) {
        ShowAlertView(kMailTooLong);
        return false;
    }
    return true;
}

// Fills either `request` or `failure`, so callers test `request` to tell success. It shows no
// alert itself.
UploadResourceViewController::Checked UploadResourceViewController::checkedRequest() const
{
    Checked checked;
    if (!hasTitle()) {
        checked.failure = kNoTitle;
        return checked;
    }
    const std::string title = titleField->text();
    const std::string mail = emailField ? emailField->text() : std::string();
    // Mail is optional: an empty one passes, and only a filled one must have the right form.
    if (!mail.empty() && !ValidateEmail(mail)) {
        checked.failure = "邮件格式错误";
        return checked;
    }
    // Raw texts: the command encodes each form value once.
    INotify::CommitPublicResRequestStruct request {};
    logic::setFixedText(request.title, title);
    const std::string content = contentField ? contentField->text() : std::string();
    logic::setFixedText(request.desc, content.empty() ? std::string("无") : content);
    // `crashLay` may hold fewer than five texts; the slots beyond its end are sent as empty.
    const auto slot = [this](std::size_t i) { return i < crashLay.size() ? crashLay[i] : std::string(); };
    logic::setFixedText(request.number0, slot(0));
    logic::setFixedText(request.number1, slot(1));
    logic::setFixedText(request.number2, slot(2));
    logic::setFixedText(request.number3, slot(3));
    logic::setFixedText(request.number4, slot(4));
    logic::setFixedText(request.mail, mail);
    checked.request = request;
    return checked;
}

void UploadResourceViewController::uploadResourceButtonClick()
{
    // The title is checked before the network, the address after it.
    if (!hasTitle()) {
        ShowAlertView(kNoTitle);
        return;
    }
    // Without hooks the network check is skipped. A failed check leaves the form open with its
    // input.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared()) {
        if (!hooks->checkNetworkIsOKAndShowTipsAtTop())
            return;
    }
    const Checked checked = checkedRequest();
    if (!checked.request) {
        ShowAlertView(checked.failure);
        return;
    }
    AnnouncementAdapter::sharedAnnouncementAdapter()->commitPublicRes(*checked.request);
    // Keeps the form alive until the method returns, should the dismissal drop the last other
    // reference.
    auto keep = shared_from_this();
    dismissViewControllerAnimated(true);
}

bool UploadResourceViewController::hasTitle() const
{
    // A title of spaces alone counts as missing. Spaces around other characters pass and are not
    // trimmed.
    return titleField && titleField->text().find_first_not_of(' ') != std::string::npos;
}

bool UploadResourceViewController::ValidateEmail(const std::string& text)
{
    // Compiled once, on first use; if that failed, no address would pass. The whole text must
    // match, so it needs an "@" and must end in a dot and two to four letters.
    static const std::optional<platform::text::Regex> pattern
        = platform::text::Regex::compile("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return pattern && pattern->fullMatch(text);
}

void UploadResourceViewController::ShowAlertView(const std::string& message)
{
    ui::AlertView::initWithTitle(uploadText("CVNote"), message, nullptr, uploadText("CVOK"))->show();
}

void UploadResourceViewController::leftBtnClick(ui::Button*)
{
    auto keep = shared_from_this();
    dismissViewControllerAnimated(true);
}
