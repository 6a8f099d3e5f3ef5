/*
 * Builds a two-row form in a table and writes what was typed into the address book. Filling a row
 * is also what sets nameTextField or phoneTextField, so the Done handler reads the typed text
 * through those pointers and takes a field that was never made as empty text. Done strips spaces,
 * checks the name, then the number, saves, posts the update notification and closes. A step that
 * fails shows its toast and returns, leaving the form and its text in place.
 */
#include "app/invite/NewContactViewController.h"

#include "app/contacts/ABInterface.h"
#include "app/invite/ContactsViewController.h"
#include "app/invite/InviteScreens.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/text/Regex.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

const ui::Rect kRowLabelFrame { 20, 8, 75, 28 };
const ui::Rect kRowFieldFrame { 100, 8, 200, 28 };
constexpr const char* kFormCellIdentifier = "NewContactCell";

// Drops the plain space character and nothing else, wherever it stands: "12 34 5" becomes "12345",
// while a tab stays.
std::string withoutSpaces(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c != ' ')
            out += c;
    }
    return out;
}

// The one text field a form cell holds.
ui::TextField* rowField(ui::TableViewCell& cell)
{
    // The field is looked up by type because its tag changes with the row the cell is showing.
    for (const auto& view : cell.subviews()) {
        if (auto* field = dynamic_cast<ui::TextField*>(view.get()))
            return field;
    }
    return nullptr;
}

} // namespace

NewContactViewController::~NewContactViewController()
{
    // The table and the fields were given this screen as a bare pointer and can be held by others
    // for longer, so the pointers are cleared before the screen goes.
    if (tableV) {
        tableV->setDataSource(nullptr);
        tableV->setDelegate(nullptr);
    }
    for (const auto& field : { nameTextField, phoneTextField }) {
        if (field)
            field->setDelegate(nullptr);
    }
}

void NewContactViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle("新联系人");

    setUpInviteBar(*this, [this] { leftButtonAcion(); }, [this] { rightButtonAcion(); });

    const ui::Size screen = ui::Screen::main().bounds().size;
    tableV = std::make_shared<ui::TableView>(ui::Rect { 0, 44, screen.width, screen.height - 44 },
                                             ui::TableViewStyle::Grouped);
    tableV->setDataSource(this);
    tableV->setDelegate(this);
    tableV->setBackgroundView(std::make_shared<ui::View>());
    tableV->setBackgroundColor(ui::Color::white());
    view()->addSubview(tableV);
}

std::shared_ptr<ui::TableViewCell> NewContactViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                            const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kFormCellIdentifier);
    if (!cell) {
        // The label and the field are made once per cell; a fill only sets them.
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kFormCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto label = std::make_shared<ui::Label>(kRowLabelFrame);
        label->setTag(kLabelTag);
        label->setBackgroundColor(ui::Color::clear());
        cell->addSubview(label);
        auto field = std::make_shared<ui::TextField>(kRowFieldFrame);
        field->setBackgroundColor(ui::Color::clear());
        field->setBorderStyle(ui::TextBorderStyle::None);
        field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        field->setFont(ui::Font::system(16));
        cell->addSubview(field);
    }
    // From here on new and reused cells are treated alike, so a cell that last showed the other
    // row gets the right caption, tag and member pointer.
    auto* label = dynamic_cast<ui::Label*>(cell->viewWithTag(kLabelTag));
    ui::TextField* field = rowField(*cell);
    if (label)
        label->setText(path.row == 0 ? kNameLabel : kPhoneLabel);
    if (field) {
        field->setTag(path.row == 0 ? kNameFieldTag : kPhoneFieldTag);
        field->setDelegate(this);
        // Taken from the field itself, the pointer shares ownership with the cell's, so the member
        // stays valid even if the cell lets the field go.
        auto shared = std::static_pointer_cast<ui::TextField>(field->shared_from_this());
        (path.row == 0 ? nameTextField : phoneTextField) = shared;
    }
    return cell;
}

void NewContactViewController::leftButtonAcion()
{
    dismissViewControllerAnimated(true);
}

void NewContactViewController::rightButtonAcion()
{
    // Stripping comes before the checks, so a name of spaces counts as empty. Inner spaces go too:
    // "A B" is saved as "AB".
    const std::string name = withoutSpaces(nameTextField ? nameTextField->text() : std::string());
    const std::string number = withoutSpaces(phoneTextField ? phoneTextField->text() : std::string());
    if (name.empty()) {
        showInviteToast(kEmptyNameText);
        return;
    }
    if (number.empty()) {
        showInviteToast(kEmptyNumberText);
        return;
    }
    // Compiled once, on first use. The pattern would accept an empty text, which is why that case
    // is turned away above; "+12" fails on its plus sign. A pattern that did not compile refuses
    // every number.
    static const auto digits = platform::text::Regex::compile("^[0-9]*$");
    if (!digits || !digits->fullMatch(number)) {
        showInviteToast(kBadNumberText);
        return;
    }
    if (!ABInterface::insertContactToAddressBookWithNamePhone(name, number)) {
        showInviteToast(kSaveFailedText);
        return;
    }
    // Posted only after the insert has succeeded, so a listener that reads the book again finds
    // the new person.
    platform::NotificationCenter::defaultCenter().post(ContactsViewController::kUpdateContactNotification);
    dismissViewControllerAnimated(true);
}
