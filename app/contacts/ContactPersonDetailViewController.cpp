/*
 * Shows one contact as a grouped table: its data under a name card, a header with the add button,
 * and superiors and subordinates when there are any. viewDidLoad() flattens m_node into m_showData
 * and m_showEntities, and the table callbacks and personRecord() read those lists, so the node
 * must be set before the view loads. A tapped phone or mail row goes to ContactOffer. A tapped
 * relation starts a request whose answer arrives as a notification and, if good, pushes another
 * screen of this class. The add button opens a sheet that leads to the address book card.
 */
#include "app/contacts/ContactPersonDetailViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/ContactShowTableViewCell.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactsStores.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "foundation/ravo_log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

#include <algorithm>

namespace {

constexpr const char* kTitleKey = "联系人资料";
constexpr const char* kInfoCell = "Cell";
constexpr const char* kPersonCell = "Cell2";
constexpr const char* kTitleCell = "Cell3";
constexpr const char* kFullWidthColon = "：";
constexpr const char* kNormalWorkState = "正常上班";
constexpr double kValueX = 100;
constexpr double kValueWidth = 185;
// What a value leaves free at the end of a row without an arrow (the value
// is kValueWidth wide there); with an arrow it ends as far before it.
constexpr double kValueRightMargin = 15;
constexpr double kNotFoundDuration = 1.5;
// The label ends at 10 + 90 = 100, which is where kValueX starts the value, so the right-aligned
// key and its value meet there. Move one and the other has to follow.
const ui::Rect kLabelFrame { 10, 0, 90, 44 };
const ui::Size kAddButtonSize { 302, 51 };

std::string localizedText(const std::string& key)
{
    return platform::Bundle::localizedString(key);
}

// Present, and not the text a missing value was once printed as.
bool present(const std::optional<std::string>& text)
{
    return text && *text != "(null)";
}

bool filled(const std::optional<std::string>& text)
{
    return present(text) && !text->empty();
}

std::optional<std::string> textIn(const platform::Value& entry, const char* key)
{
    const platform::Value& value = entry[key];
    if (!value.isString())
        return std::nullopt;
    return value.string();
}

// The search goes on from where it erased, so neighbours go too: ":" taken from "a::b" leaves
// "ab". The piece must not be empty, since find() would then report the same place for ever. It is
// a string, not a character, because the full-width colon takes several bytes in UTF-8.
std::string withoutAll(std::string text, const std::string& piece)
{
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
    return text;
}

std::string withoutSpaces(std::string text)
{
    return withoutAll(std::move(text), " ");
}

ui::Font rowFont()
{
    return ui::Font::system(16);
}

// Measures at the fixed kValueWidth, not at the label's real width, and for at most 1000 in
// height. Keys are measured the same way, so the two results can be subtracted.
double measuredHeight(const std::string& text)
{
    return gfx::TextLayout::measure(text, rowFont(), { kValueWidth, 1000 }).height;
}

ContactPersonDetailViewController::Row row(std::string key, std::string value, const char* type)
{
    return { std::move(key), std::move(value), nullptr, type };
}

// Adds one title row and below it a row per node; null entries are passed over. A missing or empty
// list adds nothing, not even the title.
void appendRelations(std::vector<ContactPersonDetailViewController::Row>& rows,
    const std::optional<ContactEntityList>& nodes, const char* titleKey)
{
    if (!nodes || nodes->empty())
        return;
    rows.push_back(row(std::string(), localizedText(titleKey), ContactPersonDetailViewController::kTypeTitle));
    for (const auto& node : *nodes)
        if (node)
            rows.push_back({ std::string(), std::string(), node, ContactPersonDetailViewController::kTypeEntity });
}

} // namespace

ContactPersonDetailViewController::ContactPersonDetailViewController() = default;

ContactPersonDetailViewController::~ContactPersonDetailViewController()
{
    AddPersonCard::release(m_addSheet.get(), this, m_myNav.get());
}

std::shared_ptr<ContactPersonDetailViewController> ContactPersonDetailViewController::init()
{
    return std::make_shared<ContactPersonDetailViewController>();
}

// For a person card the order is fixed and personRecord() counts on it: department at 0, station
// at 1, phones from 2, mail last. Department, station, one work phone and mail are listed even
// when empty. A device contact lists just what it has, and a node with neither kind of detail
// gives an empty list.
std::vector<ContactPersonDetailViewController::Row> ContactPersonDetailViewController::informationRows(
    const ContactEntityData& node)
{
    std::vector<Row> rows;
    if (auto card = node.detailAs<ContactPersonEntity>()) {
        rows.push_back(row(kDepartmentLabel, node.department().value_or(""), kTypeOthers));
        rows.push_back(row(kStationLabel, node.station().value_or(""), kTypeOthers));
        // The empty placeholder stays only when nothing else is listed.
        std::vector<std::string> work { std::string() };
        // Business numbers come first, then matched ones not yet listed. With business { "1", "" }
        // and matched { "1", "2" }, work grows to { "", "1", "2" } and loses its first entry
        // below, leaving "1" and "2". With no numbers the lone "" stays.
        for (const auto* list : { &card->business_phones(), &card->matched_phones() })
            for (const std::string& number : list->value_or(ContactPersonEntity::PhoneList {}))
                if (!number.empty() && std::find(work.begin(), work.end(), number) == work.end())
                    work.push_back(number);
        if (work.size() > 1)
            work.erase(work.begin());
        for (const std::string& number : work)
            rows.push_back(row(kWorkPhoneLabel, number, kTypePhone));
        // Private numbers are compared among themselves only, so one that is also a work number is
        // shown under both labels. Without any there is no placeholder row.
        std::vector<std::string> personal;
        for (const std::string& number : card->personal_phones().value_or(ContactPersonEntity::PhoneList {}))
            if (!number.empty() && std::find(personal.begin(), personal.end(), number) == personal.end())
                personal.push_back(number);
        for (const std::string& number : personal)
            rows.push_back(row(kPrivatePhoneLabel, number, kTypePhone));
        std::string mail;
        if (card->mail() && !card->mail()->empty())
            mail = *card->mail();
        else if (node.mail())
            mail = *node.mail();
        rows.push_back(row(kMailLabel, mail, kTypeEmail));
        return rows;
    }
    if (auto contact = node.detailAs<ContactLocationPersonData>()) {
        const std::pair<const char*, std::string> texts[] = {
            { "公司", contact->organization() },
            { "部门", contact->department() },
            { "职位", contact->station() },
        };
        for (const auto& [key, text] : texts)
            if (filled(text))
                rows.push_back(row(localizedText(key), text, kTypeOthers));
        for (const platform::Value& entry : contact->phones().value_or(platform::Array {})) {
            const auto label = textIn(entry, "label");
            const auto value = textIn(entry, "value");
            // A phone without a usable value is dropped. Colons are taken out of the label because
            // labelText() adds one when the row is drawn: "手机：" is kept as "手机" and shown as
            // "手机：".
            const std::string shownValue = present(value) ? *value : std::string();
            if (shownValue.empty())
                continue;
            rows.push_back(row(withoutAll(present(label) ? *label : localizedText("电话"), kFullWidthColon), shownValue,
                kTypePhone));
        }
        // Unlike a phone, a mail entry stays even without a value; its row then shows no arrow and
        // opens no sheet when tapped.
        for (const platform::Value& entry : contact->mails().value_or(platform::Array {})) {
            const auto label = textIn(entry, "emailLabel");
            const auto value = textIn(entry, "emailContent");
            rows.push_back(row(withoutAll(present(label) ? *label : localizedText("邮箱"), kFullWidthColon),
                present(value) ? *value : std::string(), kTypeEmail));
        }
    }
    return rows;
}

std::vector<ContactPersonDetailViewController::Row> ContactPersonDetailViewController::relationRows(
    const ContactEntityData& node)
{
    std::vector<Row> rows;
    if (auto card = node.detailAs<ContactPersonEntity>()) {
        appendRelations(rows, card->manager(), "CVSuperiors");
        appendRelations(rows, card->direct_reports(), "CVSubordinates");
    }
    return rows;
}

// Adds the full-width colon to a label that has something to say. A key of blanks or colons alone
// comes back without colons, so an empty label shows no stray one: "邮箱" gives "邮箱：", ":" gives "".
std::string ContactPersonDetailViewController::labelText(const std::string& key)
{
    const std::string bare = withoutSpaces(withoutAll(withoutAll(key, kFullWidthColon), ":"));
    if (bare.empty())
        return withoutAll(withoutAll(key, kFullWidthColon), ":");
    return key + kFullWidthColon;
}

std::string ContactPersonDetailViewController::mailtoAddress(const std::string& address)
{
    return ContactOffer::mailtoAddress(address);
}

bool ContactPersonDetailViewController::waiting() const
{
    return m_waitingView && m_waitingView->superview();
}

// The node's type decides first: a device contact never gets the button, a person always does.
// m_isHideAddToAddressBookBtn counts just for other types or without a node.
bool ContactPersonDetailViewController::addButtonHidden() const
{
    if (m_node && m_node->type() == ContactEntityData::DeviceContact)
        return true;
    if (m_node && m_node->type() == ContactEntityData::Person)
        return false;
    return m_isHideAddToAddressBookBtn;
}

void ContactPersonDetailViewController::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(localizedText(kTitleKey));
}

void ContactPersonDetailViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    // The view can be loaded again after viewDidUnload(), which leaves the observer in place; the
    // flag keeps an answer from being handled twice.
    if (!m_observing) {
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        platform::NotificationCenter::defaultCenter().addObserver(this, ContactsAdapter::kPersonDetailNotification,
            [weak](const platform::Notification& notification) {
                if (auto self = std::dynamic_pointer_cast<ContactPersonDetailViewController>(weak.lock()))
                    self->receiveContactsPersonDetail(notification);
            });
        m_observing = true;
    }
    m_theSelectedValue.clear();
    m_showData = m_node ? informationRows(*m_node) : std::vector<Row> {};
    m_showEntities = m_node ? relationRows(*m_node) : std::vector<Row> {};

    const ui::Rect screen = ui::Screen::main().bounds();
    m_infoTableView = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight - ui::Screen::kStatusBarHeight),
        ui::TableViewStyle::Grouped);
    m_infoTableView->setBackgroundColor(ui::Color::clear());
    m_infoTableView->setBackgroundView(nullptr);
    m_infoTableView->setDataSource(this);
    m_infoTableView->setDelegate(this);
    view()->addSubview(m_infoTableView);
}

void ContactPersonDetailViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Each time the screen appears, the first row is brought into view again. A contact without
    // data has no row 0 to scroll to.
    if (m_infoTableView && !m_showData.empty())
        m_infoTableView->scrollToRowAtIndexPath({ Information, 0 }, ui::TableViewScrollPosition::Bottom, false);
}

void ContactPersonDetailViewController::viewDidUnload()
{
    // A sheet on display may outlive this reference, so it is detached first. Dropping m_offer
    // runs its destructor, which detaches its own sheet and closes a composer still open.
    // m_observing and a pending request stay as they are.
    if (m_addSheet && m_addSheet->delegate() == this)
        m_addSheet->setDelegate(nullptr);
    m_addSheet.reset();
    m_offer.reset();
    m_waitingView.reset();
    m_infoTableView.reset();
    RootViewController::viewDidUnload();
}

void ContactPersonDetailViewController::leftBtnClick(ui::Button* sender)
{
    if (delegate)
        delegate->goBackToAddressBook(m_node);
    RootViewController::leftBtnClick(sender);
}

// ---------------------------------------------------------------------------
// Table

int ContactPersonDetailViewController::numberOfSectionsInTableView(ui::TableView&)
{
    // The relations come last, so leaving that section out does not renumber the others.
    return m_showEntities.empty() ? 2 : 3;
}

int ContactPersonDetailViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    if (section == Information)
        return int(m_showData.size());
    if (section == Relations)
        return int(m_showEntities.size());
    // The add button's section has no rows: it consists of its header alone.
    return 0;
}

double ContactPersonDetailViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.section == Information) {
        const Row& shown = m_showData.at(std::size_t(path.row));
        if (shown.type != kTypeOthers)
            return kInfoRowHeight;
        // A plain value may wrap, and the row grows by what the value needs beyond the key: three
        // lines beside a key of one add two line heights. The max() keeps short or empty values at
        // the standard height. informationCell() repeats this sum for its label, so the two must
        // change together.
        return std::max(kInfoRowHeight, kInfoRowHeight + measuredHeight(shown.value) - measuredHeight(shown.key));
    }
    if (path.section == Relations) {
        const Row& shown = m_showEntities.at(std::size_t(path.row));
        if (shown.type == kTypeTitle)
            return kTitleRowHeight;
        return ContactShowTableViewCell::returnCellHight(shown.entity);
    }
    return 0;
}

double ContactPersonDetailViewController::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    if (section == Information)
        return kNameCardHeight;
    if (section == AddButton)
        return kButtonHeaderHeight;
    return 0;
}

double ContactPersonDetailViewController::tableViewHeightForFooterInSection(ui::TableView&, int)
{
    return 0;
}

std::shared_ptr<ui::View> ContactPersonDetailViewController::tableViewViewForHeaderInSection(
    ui::TableView& table, int section)
{
    if (section == Information)
        return nameCard(table.frame().width());
    if (section == AddButton)
        return buttonHeader(table.frame().width());
    return nullptr;
}

std::shared_ptr<ui::View> ContactPersonDetailViewController::nameCard(double width) const
{
    auto card = std::make_shared<ui::View>(ui::Rect(0, 0, width, 40));
    card->setBackgroundColor(ui::Color::clear());
    std::string name;
    if (m_node) {
        auto person = m_node->detailAs<ContactPersonEntity>();
        name = person && person->name() ? *person->name() : m_node->name().value_or("");
    }
    const ui::Font font = ui::Font::boldSystem(18);
    const double nameWidth = gfx::TextLayout::measure(name, font, { width - 40, 40 }).width;
    auto nameLabel = std::make_shared<ui::Label>(ui::Rect(10, 10, nameWidth, 40));
    nameLabel->setText(name);
    nameLabel->setFont(font);
    nameLabel->setNumberOfLines(0);
    nameLabel->setBackgroundColor(ui::Color::clear());
    card->addSubview(nameLabel);

    const auto& state = m_node ? m_node->work_state() : std::optional<std::string> {};
    if (state && !state->empty() && *state != kNormalWorkState) {
        // The badge stands 3 past the measured name and is centred on the label's height: a name
        // 60 wide ends at 70, so the badge starts at x = 73 and y = 10 + (40 - 20) / 2 = 20.
        const ui::Rect nameFrame = nameLabel->frame();
        auto badge = std::make_shared<ui::ImageView>(
            ui::Rect(nameFrame.maxX() + 3, nameFrame.y() + (nameFrame.height() - 20) / 2, 35, 20));
        if (auto image = SkinManager::getImageWithName("travel_label.png"))
            badge->setImage(image->stretchable(15, 15));
        auto stateLabel = std::make_shared<ui::Label>(ui::Rect(9, 0, 25, 20));
        stateLabel->setText(*state);
        stateLabel->setFont(ui::Font::system(11));
        stateLabel->setTextColor(ui::Color::white());
        stateLabel->setBackgroundColor(ui::Color::clear());
        badge->addSubview(stateLabel);
        card->addSubview(badge);
    }
    return card;
}

std::shared_ptr<ui::View> ContactPersonDetailViewController::buttonHeader(double width)
{
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kButtonHeaderHeight));
    header->setBackgroundColor(ui::Color::clear());
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
        ui::Rect((width - kAddButtonSize.width) / 2, 0, kAddButtonSize.width, kAddButtonSize.height));
    button->setImage(SkinManager::getImageWithName("adress_add_button.png"), ui::Normal);
    button->setImage(SkinManager::getImageWithName("adress_add_button_down.png"), ui::Highlighted);
    button->setTitleColor(ui::Color::white(), ui::Normal);
    button->titleLabel().setFont(ui::Font::system(18));
    // The screen holds the table, whose header holds this handler, so a strong capture would close
    // a cycle and keep the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    button->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<ContactPersonDetailViewController>(weak.lock()))
            self->isAllPersonMessage();
    });
    button->setTag(kAddButtonTag);
    // Decided while the header is built; a later change of the flag or the node shows once the
    // table asks for the header again.
    button->setHidden(addButtonHidden());
    header->addSubview(button);
    return header;
}

std::shared_ptr<ui::TableViewCell> ContactPersonDetailViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    if (path.section == Information)
        return informationCell(table, m_showData.at(std::size_t(path.row)));
    // Any other path with a row is a relation, as the add button's section reports none. Title
    // rows are built anew, while person rows reuse cells and are filled again from their node.
    const Row& shown = m_showEntities.at(std::size_t(path.row));
    if (shown.type == kTypeTitle)
        return titleCell(table, shown, path.row == 0);
    auto reused = std::dynamic_pointer_cast<ContactShowTableViewCell>(table.dequeueReusableCellWithIdentifier(kPersonCell));
    auto cell = reused ? reused : ContactShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, kPersonCell);
    cell->reloadCellByItemForDetail(shown.entity);
    return cell;
}

std::shared_ptr<ui::TableViewCell> ContactPersonDetailViewController::informationCell(ui::TableView& table, const Row& shown)
{
    // The labels are made once per cell and found again by tag. A reused cell still carries its
    // former row's look, so whatever depends on the row is set after this block, for new and
    // reused cells alike.
    auto cell = table.dequeueReusableCellWithIdentifier(kInfoCell);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kInfoCell);
        cell->setBackgroundColor(ui::Color::white());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        auto label = std::make_shared<ui::Label>(kLabelFrame);
        label->setTag(kLabelTag);
        label->setFont(rowFont());
        label->setTextAlignment(ui::TextAlignment::Right);
        label->setTextColor(ui::Color::fromWhite(0.2));
        label->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(label);
        auto value = std::make_shared<ui::Label>(ui::Rect(kValueX, 0, kValueWidth, kInfoRowHeight));
        value->setTag(kValueTag);
        // It ends where the row's content ends, before a disclosure arrow.
        value->setAutoresizingMask(ui::View::FlexibleWidth);
        value->setFont(rowFont());
        value->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(value);
    }
    auto* label = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kLabelTag));
    auto* value = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kValueTag));
    const bool plain = shown.type == kTypeOthers;
    const double height = plain
        ? std::max(kInfoRowHeight, kInfoRowHeight + measuredHeight(shown.value) - measuredHeight(shown.key))
        : kInfoRowHeight;
    if (label)
        label->setText(labelText(shown.key));
    if (value) {
        // The arrow is set further down and can change the content width afterwards; the flexible
        // width mask then carries the label along. With content 300 wide the value gets 300 - 100
        // - 15 = 185, the width measuredHeight() assumes.
        const double contentWidth = cell->contentView().bounds().width();
        value->setFrame({ kValueX, 0, std::max(0.0, contentWidth - kValueX - kValueRightMargin), height });
        value->setText(shown.value);
        value->setNumberOfLines(plain ? 0 : 1);
        value->setLineBreakMode(plain ? ui::LineBreakMode::WordWrap : ui::LineBreakMode::TruncateTail);
        value->setTextColor(plain ? ui::Color::fromWhite(0.6) : ui::Color::fromRGB255(2, 104, 156));
    }
    cell->setAccessoryType(plain || shown.value.empty() ? ui::TableViewCellAccessoryType::None
                                                        : ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Made afresh for each title instead of being dequeued, so the rounded top of the first title
// cannot turn up on a later one.
std::shared_ptr<ui::TableViewCell> ContactPersonDetailViewController::titleCell(
    ui::TableView& table, const Row& shown, bool first)
{
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kTitleCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    // The box is the row's whole look: no group panel behind it.
    auto clearPanel = std::make_shared<ui::View>();
    clearPanel->setBackgroundColor(ui::Color::clear());
    cell->setBackgroundView(clearPanel);
    const double width = table.frame().width() - 2 * ui::TableView::kGroupedInset;
    const ui::Color light = ui::Color::fromWhite(233.0 / 255);
    auto box = std::make_shared<ui::View>(ui::Rect(9, 0, width - 18, kTitleRowHeight));
    box->setBackgroundColor(light);
    box->setBorderWidth(1);
    box->setBorderColor(ui::Color::fromWhite(0.6));
    box->setCornerRadius(first ? 10 : 0);
    cell->contentView().addSubview(box);
    // The cover lies one inside the box's side borders (10 against 9) and ends at kTitleRowHeight
    // - 1, right above the separator line, so it hides neither.
    if (first) {
        // Squares off the lower corners, so only the top looks rounded.
        auto cover = std::make_shared<ui::View>(ui::Rect(10, kTitleRowHeight - 11, width - 20, 10));
        cover->setBackgroundColor(light);
        cell->contentView().addSubview(cover);
    }
    auto line = std::make_shared<ui::View>(ui::Rect(9, kTitleRowHeight - 1, width - 18, 1));
    line->setBackgroundColor(ui::Color::fromWhite(0.8));
    cell->contentView().addSubview(line);
    auto title = std::make_shared<ui::Label>(ui::Rect(20, 0, width - 40, kTitleRowHeight));
    title->setTag(kTitleTag);
    title->setFont(rowFont());
    title->setTextColor(ui::Color::black());
    title->setBackgroundColor(ui::Color::clear());
    title->setText(shown.value);
    cell->contentView().addSubview(title);
    return cell;
}

void ContactPersonDetailViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.section == Information) {
        if (path.row < 0 || std::size_t(path.row) >= m_showData.size())
            return;
        const Row& shown = m_showData[std::size_t(path.row)];
        // Set for a tap on any data row, plain ones included, and read later by
        // operationToContact() and by the source below.
        m_theSelectedValue = shown.value;
        if (!m_offer)
            m_offer = std::make_unique<ContactOffer>();
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // Reads the value when a sheet button is pressed, not when the sheet opens. The screen
        // owns m_offer, which stores this source, so a strong reference here would keep the screen
        // alive.
        const auto selected = [weak] {
            auto self = std::dynamic_pointer_cast<ContactPersonDetailViewController>(weak.lock());
            return self ? self->m_theSelectedValue : std::string();
        };
        if (shown.type == kTypePhone) {
            if (m_theSelectedValue.empty())
                return;
            aChosen = 1;
            m_offer->offer({ ContactOffer::Action::Call, ContactOffer::Action::Text }, selected);
        } else if (shown.type == kTypeEmail) {
            if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->checkNetworkIsOK())
                return;
            if (m_theSelectedValue.empty())
                return;
            aChosen = 2;
            // Tells the offer what to do when no mail account can send, and must be in place
            // before the sheet is answered. The number source stays empty because a mail action
            // does not read it.
            m_offer->askForMailAccountWhile(weak, selected);
            m_offer->offer({ ContactOffer::Action::Mail }, {}, selected);
        }
        return;
    }
    if (path.section == Relations && path.row >= 0 && std::size_t(path.row) < m_showEntities.size()) {
        const Row& shown = m_showEntities[std::size_t(path.row)];
        if (shown.type == kTypeEntity && shown.entity)
            requestRelation(shown.entity);
    }
}

// ---------------------------------------------------------------------------
// Relations

void ContactPersonDetailViewController::requestRelation(const std::shared_ptr<ContactEntityData>& node)
{
    // The shell shows its message without a network; the request goes all
    // the same and its failure ends in the not-found toast.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->checkNetworkIsOK();
    // Pending before the request: a cached answer is posted during the call.
    m_theRequestEntity = node;
    addWaitingView();
    IContacts::ContactsPersonDetailRequestStruct request;
    request.main_number = node->main_number().value_or("");
    request.search_info = node->user_name().value_or("");
    // Stored before the call, like the node, so that an answer posted during it already matches. A
    // newer request replaces the id, and a late answer to the older one is then ignored.
    m_personRequest = ContactsAdapter::newRequestId();
    ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, m_personRequest);
}

void ContactPersonDetailViewController::receiveContactsPersonDetail(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    // The notification can reach several screens of this class at once, so an answer counts only
    // with a request open here and under its own id. After removeWaitingView() a repeated answer
    // fails this test too.
    if (!m_theRequestEntity || m_personRequest == 0 || ContactsAdapter::answeredRequest(info) != m_personRequest)
        return;
    const auto card = userInfoObject<ContactPersonEntity>(info, "dataDetail");
    const auto opening = m_theRequestEntity;
    // Both result codes must be "0", a card must have come, and the node must be a person;
    // anything else ends in the toast.
    const bool found = userInfoString(info, "iErrorCode") == std::string("0")
        && userInfoString(info, "RequstResultCode") == std::string("0") && card
        && opening->type() == ContactEntityData::Person;
    if (found) {
        // This is the very node the relation row holds, so the detail is filled in for this
        // screen's list as well.
        opening->setDetail(card);
        auto next = init();
        next->setD_contactEntityData(opening);
        if (ui::NavigationController* navigation = navigationController())
            navigation->pushViewController(next, true);
    } else {
        ui::Toast::show(kNotFoundText, ui::ToastPosition::Top, 70, kNotFoundDuration);
    }
    removeWaitingView();
}

void ContactPersonDetailViewController::addWaitingView()
{
    if (!view())
        return;
    if (!m_waitingView)
        m_waitingView = LoadingView::initWithFrame(view()->frame());
    view()->addSubview(m_waitingView);
}

// Also closes the request: node and id are cleared together, and receiveContactsPersonDetail()
// takes either one missing as nothing pending.
void ContactPersonDetailViewController::removeWaitingView()
{
    if (m_waitingView)
        m_waitingView->removeFromSuperview();
    m_theRequestEntity.reset();
    m_personRequest = 0;
}

// ---------------------------------------------------------------------------
// Call, text and mail

void ContactPersonDetailViewController::operationToContact(int operation)
{
    if (!m_offer)
        m_offer = std::make_unique<ContactOffer>();
    m_offer->operate(operation, m_theSelectedValue, weak_from_this());
}

void ContactPersonDetailViewController::launchMailAppOnDevice(const std::string& address)
{
    ui::Application::shared().openURL(mailtoAddress(address));
}

// ---------------------------------------------------------------------------
// Adding to the phone's address book

void ContactPersonDetailViewController::isAllPersonMessage()
{
    if (AddPersonCard::showChoiceSheet(m_addSheet, this))
        isAddAdressBookAcion = true;
}

void ContactPersonDetailViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (&sheet != m_addSheet.get())
        return;
    isAddAdressBookAcion = false;
    if (index == sheet.cancelButtonIndex())
        return;
    // The button index becomes the argument of personRecord(): 0 takes name and phones, 1 adds
    // department, job title, organization and mail.
    if (index == 0 || index == 1)
        addToAdressBook(index);
}

platform::AddressBookPerson ContactPersonDetailViewController::personRecord(int all) const
{
    platform::AddressBookPerson person;
    if (m_node && m_node->name() && !m_node->name()->empty())
        person.firstName = *m_node->name();
    const std::size_t count = m_showData.size();
    // Relies on the person order of informationRows(). With { department, station, work, private,
    // mail } count is 5 and i runs over 2 and 3, the phones. The test is i + 1 < count because
    // count - 1 would wrap round for an empty list. Device contacts have no such fixed order, but
    // their add button is hidden.
    for (std::size_t i = 2; i + 1 < count; ++i)
        person.phones.push_back({ withoutSpaces(m_showData[i].key), m_showData[i].value });
    if (all == 1) {
        if (count > 0)
            person.department = m_showData[0].value;
        if (count > 1)
            person.jobTitle = m_showData[1].value;
        // Not taken from the contact: this is the enterprise name kept in the user defaults, and
        // it is set even when there are no rows.
        person.organization = platform::UserDefaults::standard().stringForKey(kEnterpriseNameKey);
        if (count > 0)
            person.emails.push_back({ withoutSpaces(m_showData[count - 1].key), m_showData[count - 1].value });
    }
    return person;
}

void ContactPersonDetailViewController::addToAdressBook(int all)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Kept in m_myNav because the back button, the delegate call and the destructor need it later.
    // The back handler holds the screen weakly, as the screen owns the navigation it is given to.
    m_myNav = AddPersonCard::navigation(personRecord(all), this, localizedText("添加联系人"), localizedText("返回"),
        [weak] {
            if (auto self = std::dynamic_pointer_cast<ContactPersonDetailViewController>(weak.lock()))
                self->backToCallHisstory();
        });
    presentViewController(m_myNav, true);
}

void ContactPersonDetailViewController::backToCallHisstory()
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
}

void ContactPersonDetailViewController::unknownPersonViewControllerDidResolveToPerson(
    ui::UnknownPersonViewController&, platform::AddressBookRecord person)
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
    // Without a record the card just closes; with one, the device contacts are loaded again so
    // that the lists can pick up the change.
    if (person)
        LocationGetContactsStruct::shareLocationGetContactsStruct()->reloadLocationGetContactsStruct();
}
