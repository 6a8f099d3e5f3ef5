/*
 * Draws one contact row in several layouts: plain list, selection list, team selection and a
 * detail form that grows with its text. The subviews are made once in the constructor, and each
 * reload method stores the node, picks a layout by its type, fills the labels, sets what is
 * visible and places the frames. Since the same subviews serve one layout after another, a layout
 * must set again what a different one may have changed. Texts and visibility have to be set before
 * the badge is placed, because the badge step reads the labels and may hide one. Tapping the clear
 * button over name and number offers to call or text that number.
 */
#include "app/contacts/ContactShowTableViewCell.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/shell/Utility.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace {

// The work state that gets no badge; placeBadge compares the whole text with it.
constexpr const char* kNormalWork = "正常上班";
constexpr double kBadgeWidth = 35;
constexpr double kBadgeHeight = 20;
// Width of the name column, and also the furthest the badge may move right from the name's start.
constexpr double kNameWidth = 80;
constexpr double kNumberWidth = 110;
// Height of one text line, and the least height a text gets in the growing layout.
constexpr double kLine = 25;

// returnCellHight measures with these two fonts, so changing a label's font in the detail layout
// means changing the measuring as well.
const ui::Font kNameFont = ui::Font::system(16);
const ui::Font kSmallFont = ui::Font::system(14);
const ui::Color kGreyText = ui::Color::fromRGB255(115, 115, 114);
const ui::Color kNumberBlue = ui::Color::fromRGB255(2, 104, 156);

double screenWidth()
{
    return ui::Screen::main().bounds().width();
}

std::string textOf(const OptionalText& text)
{
    return text.value_or(std::string());
}

bool isBlank(const std::string& text)
{
    // Only spaces count as blank, and an empty text is blank too; a tab character is not.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

double oneLineWidth(const std::string& text, const ui::Font& font)
{
    // The box is 1000 wide so that a name is measured without wrapping.
    return gfx::TextLayout::measure(text, font, { 1000, 20 }).width;
}

double wrappedHeight(const std::string& text, const ui::Font& font, double width)
{
    // An empty text gives 0, which the callers raise to kLine.
    return text.empty() ? 0 : gfx::TextLayout::measure(text, font, { width, 10000 }).height;
}

std::shared_ptr<ui::Label> makeLabel(const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Left);
    return label;
}

std::shared_ptr<ui::Image> skinImage(const char* name)
{
    return SkinManager::getImageWithName(name);
}

} // namespace

std::shared_ptr<ContactShowTableViewCell> ContactShowTableViewCell::initWithStyleReuseIdentifier(
    ui::TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<ContactShowTableViewCell>(style, std::move(reuseIdentifier));
}

ContactShowTableViewCell::ContactShowTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    const double width = frame().width();
    setBackgroundColor(ui::Color::white());

    m_background = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kRowHeight });
    m_background->setTag(kBackgroundTag);
    m_background->setBackgroundColor(ui::Color::white());
    // The separator belongs to the background, so it disappears with it in the detail layout.
    auto line = std::make_shared<ui::View>(ui::Rect { 0, kRowHeight - 1, width, 1 });
    line->setBackgroundColor(ui::Color::lightGray());
    m_background->addSubview(line);
    contentView().addSubview(m_background);

    m_cellLabel1 = makeLabel(kNameFont, ui::Color::black());
    m_cellLabel2 = makeLabel(kSmallFont, kGreyText);
    // The font comes from a fresh label, that is, the platform's default; useSingleLines restores
    // it the same way.
    m_cellLabel4 = makeLabel(ui::Label().font(), kNumberBlue);
    m_cellLabel5 = makeLabel(kSmallFont, kGreyText);
    m_cellLabel3 = makeLabel(ui::Font::system(10), ui::Color::white());
    m_cellLabel3->setTextAlignment(ui::TextAlignment::Center);
    m_cellLabel3->setNumberOfLines(0);

    m_telephoneCall = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    // The button's title holds the number but is clear; what the user sees is m_cellLabel4 beneath
    // it.
    m_telephoneCall->setTitleColor(ui::Color::clear(), ui::Normal);
    m_telephoneCall->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { telephoneSome(); });

    // An image view in spite of its name: it shows the check box picture and has no action of its
    // own.
    m_cellButton1 = std::make_shared<ui::ImageView>();
    m_cellButton1->setBackgroundColor(ui::Color::clear());
    m_cellButton1->setUserInteractionEnabled(true);

    m_cellButton2 = std::make_shared<ui::ImageView>();
    if (auto badge = skinImage("travel_label.png"))
        m_cellButton2->setImage(badge->stretchable(15, 15));
    m_cellButton2->setUserInteractionEnabled(true);
    // Stays hidden until placeBadge finds a state worth showing.
    m_cellButton2->setHidden(true);

    m_rightImageView = std::make_shared<ui::ImageView>(skinImage("jt_icon.png"));
    // Placed from the screen's width, not the cell's: at 320 the arrow starts at 290. Only the
    // detail layout moves it later.
    m_rightImageView->setFrame({ screenWidth() - 30, 20, 15, 15 });

    for (const auto& label : { m_cellLabel1, m_cellLabel2, m_cellLabel4, m_cellLabel5 })
        contentView().addSubview(label);
    // Added after the labels, so it lies over the name and number and takes their taps.
    contentView().addSubview(m_telephoneCall);
    contentView().addSubview(m_cellButton1);
    contentView().addSubview(m_cellButton2);
    // The work-state text stays in front of its badge.
    contentView().addSubview(m_cellLabel3);
    contentView().addSubview(m_rightImageView);
}

void ContactShowTableViewCell::setPersonTexts(const ContactEntityData& item, bool withOrganization)
{
    // A missing text becomes an empty one, so nothing of the previous person is left in a reused
    // row.
    std::string department = textOf(item.department());
    if (withOrganization) {
        // Only a node whose detail is a ContactLocationPersonData has an organization to put in
        // front: "Acme" and "Sales" give "Acme Sales". A blank organization leaves the department
        // alone.
        if (auto contact = item.detailAs<ContactLocationPersonData>()) {
            const std::string& organization = contact->organization();
            department = isBlank(organization) ? department : organization + " " + department;
        }
    }
    m_cellLabel1->setText(textOf(item.name()));
    m_cellLabel2->setText(department);
    m_cellLabel3->setText(textOf(item.work_state()));
    m_cellLabel4->setText(textOf(item.main_number()));
    m_cellLabel5->setText(textOf(item.station()));
}

void ContactShowTableViewCell::showPersonElements(bool button, bool checkBox, bool arrow)
{
    // This shows the work-state label as well, so placeBadge must run afterwards to hide it again
    // where there is no badge.
    for (const auto& label : { m_cellLabel1, m_cellLabel2, m_cellLabel3, m_cellLabel4, m_cellLabel5 })
        label->setHidden(false);
    m_telephoneCall->setHidden(!button);
    m_cellButton1->setHidden(!checkBox);
    m_rightImageView->setHidden(!arrow);
}

void ContactShowTableViewCell::useSingleLines()
{
    // Undoes the unlimited lines and the larger number font that reloadCellByItemForDetail sets.
    // The work-state label is left out because it has no line limit in any layout.
    for (const auto& label : { m_cellLabel1, m_cellLabel2, m_cellLabel4, m_cellLabel5 })
        label->setNumberOfLines(1);
    m_cellLabel4->setFont(ui::Label().font());
}

void ContactShowTableViewCell::placeBadge(double nameX, double y)
{
    // Reads the state and the name from the labels, so setPersonTexts must have run for this
    // person.
    const std::string& state = m_cellLabel3->text();
    const bool shown = !state.empty() && state != kNormalWork;
    m_cellButton2->setHidden(!shown);
    m_cellLabel3->setHidden(!shown);
    if (!shown)
        return;
    // The badge follows the name with a gap of 5, up to the column's width. With nameX 6, a name
    // 32 wide puts it at 6 + 37 = 43, while one 100 wide is held at 6 + 80 = 86.
    const double x = nameX + std::min(oneLineWidth(m_cellLabel1->text(), m_cellLabel1->font()) + 5, kNameWidth);
    m_cellButton2->setFrame({ x, y, kBadgeWidth, kBadgeHeight });
    m_cellLabel3->setFrame({ x + 8, y, kBadgeWidth - 12, kBadgeHeight });
}

void ContactShowTableViewCell::drawDepartmentRow()
{
    // Reads m_cellData without a check, so the caller must have stored a node that is not null.
    m_cellLabel1->setText(textOf(m_cellData->name()));
    m_cellLabel1->setHidden(false);
    m_cellLabel1->setFrame({ 6, 0, 250, kRowHeight });
    for (const auto& label : { m_cellLabel2, m_cellLabel3, m_cellLabel4, m_cellLabel5 })
        label->setHidden(true);
    m_cellButton1->setHidden(true);
    m_cellButton2->setHidden(true);
    m_telephoneCall->setHidden(true);
    m_rightImageView->setHidden(false);
}

void ContactShowTableViewCell::reloadCellByItem(const std::shared_ptr<ContactEntityData>& item)
{
    // Stored even when null; in that case the row keeps what it showed before.
    m_cellData = item;
    if (!item)
        return;
    const double width = screenWidth();
    switch (item->type()) {
    case ContactEntityData::Person:
    case ContactEntityData::DeviceContact:
    case ContactEntityData::PublicNumber: {
        setPersonTexts(*item, true);
        showPersonElements(true, false, true);
        useSingleLines();
        placeBadge(6, 6);
        m_cellLabel1->setFrame({ 6, 2, kNameWidth, kLine });
        // On a screen 320 wide this column runs from 126 to 280, which leaves 10 before the arrow
        // at 290.
        m_cellLabel2->setFrame({ 126, 2, width - 166, kLine });
        m_cellLabel4->setFrame({ 5, 27, kNumberWidth, kLine });
        m_cellLabel5->setFrame({ 126, 27, width - 166, kLine });
        // Covers both lines, from 2 to 52, and ends at 116, short of the right column at 126.
        m_telephoneCall->setFrame({ 6, 2, kNumberWidth, 50 });
        m_telephoneCall->setTitle(m_cellLabel4->text(), ui::Normal);
        // Has to follow showPersonElements, which has just shown the button. A public number stays
        // readable but offers no call.
        if (item->type() == ContactEntityData::PublicNumber)
            m_telephoneCall->setHidden(true);
        break;
    }
    case ContactEntityData::Department:
        drawDepartmentRow();
        break;
    default:
        break;
    }
}

void ContactShowTableViewCell::drawSelectionPerson(const ContactEntityData& item, bool selected, bool hideCheckBox)
{
    const double width = screenWidth();
    setPersonTexts(item, false);
    m_cellButton1->setImage(skinImage(selected ? "gouxuan.png" : "gouxuan_down.png"));
    // Users do not pick themselves.
    const bool own = item.contact_id() && *item.contact_id() == Utility::getUserID();
    // The phone button is hidden here, so a tap in a selection list cannot open the call offer.
    showPersonElements(false, !(own || hideCheckBox), false);
    useSingleLines();
    placeBadge(31, 2);
    m_cellButton1->setFrame({ 3, 9, 25, 25 });
    m_cellLabel1->setFrame({ 31, 2, kNameWidth, kLine });
    // Moved 25 to the right to make room for the check box and narrowed by the same amount, so the
    // column still ends at 280 on a screen 320 wide.
    m_cellLabel2->setFrame({ 151, 2, width - 191, kLine });
    m_cellLabel4->setFrame({ 30, 27, kNumberWidth, kLine });
    m_cellLabel5->setFrame({ 151, 27, width - 191, kLine });
}

void ContactShowTableViewCell::reloadCellByItemSelected(const std::shared_ptr<ContactEntityData>& item, bool selected)
{
    m_cellData = item;
    if (!item)
        return;
    // Departments get no check box in this list; the team list below adds one.
    if (item->type() == ContactEntityData::Person || item->type() == ContactEntityData::DeviceContact)
        drawSelectionPerson(*item, selected, false);
    else if (item->type() == ContactEntityData::Department)
        drawDepartmentRow();
    else if (item->type() == ContactEntityData::PublicNumber)
        // Listed among the company's entries to be looked at, never chosen.
        drawSelectionPerson(*item, false, true);
}

void ContactShowTableViewCell::reloadCellByShotCutTeamItemSelected(
    const std::shared_ptr<ContactEntityData>& item, bool selected)
{
    m_cellData = item;
    if (!item)
        return;
    if (item->type() == ContactEntityData::Person) {
        // A person whose detail is a ContactLocationPersonData is shown without a check box. Nodes
        // that are neither Person nor Department are not drawn here at all.
        const bool phoneContact = item->detailAs<ContactLocationPersonData>() != nullptr;
        drawSelectionPerson(*item, selected, phoneContact);
    } else if (item->type() == ContactEntityData::Department) {
        // Must come first, since it hides the check box and puts the name at 6. The lines after it
        // show the box from 6 to 31 and move the name to 36.
        drawDepartmentRow();
        m_cellButton1->setImage(skinImage(selected ? "gouxuan.png" : "gouxuan_down.png"));
        m_cellButton1->setHidden(false);
        m_cellButton1->setFrame({ 6, 15, 25, 25 });
        m_cellLabel1->setFrame({ 36, 0, 250, kRowHeight });
    }
}

void ContactShowTableViewCell::reloadCellByItemForDetail(const std::shared_ptr<ContactEntityData>& item)
{
    // The background and selection style are set before the type is checked, so they apply even
    // when nothing else is drawn.
    m_background->setHidden(true);
    m_cellData = item;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (!item || (item->type() != ContactEntityData::Person && item->type() != ContactEntityData::DeviceContact))
        return;
    const double width = screenWidth();
    const double rightWidth = width - 181;
    setPersonTexts(*item, true);
    showPersonElements(true, false, true);
    // Zero means no line limit, which lets each label fill the height measured for it below.
    for (const auto& label : { m_cellLabel1, m_cellLabel2, m_cellLabel3, m_cellLabel4, m_cellLabel5 })
        label->setNumberOfLines(0);
    // The number takes the name's font because returnCellHight measures it with kNameFont.
    m_cellLabel4->setFont(m_cellLabel1->font());
    placeBadge(21, 6);

    auto tall = [](const ui::Label& label, double within) {
        return std::max(kLine, wrappedHeight(label.text(), label.font(), within));
    };
    // The order matters from here on: the number starts where the name ends, and the station where
    // the department ends.
    m_cellLabel1->setFrame({ 21, 2, kNameWidth, tall(*m_cellLabel1, kNameWidth) });
    const double nameBottom = m_cellLabel1->frame().maxY();
    m_cellLabel2->setFrame({ 141, 2, rightWidth, tall(*m_cellLabel2, rightWidth) });
    m_cellLabel4->setFrame({ 21, nameBottom, kNumberWidth, tall(*m_cellLabel4, kNumberWidth) });
    m_cellLabel5->setFrame({ 141, m_cellLabel2->frame().maxY(), rightWidth, tall(*m_cellLabel5, rightWidth) });
    const double numberBottom = m_cellLabel4->frame().maxY();
    // Reaches from the top of the name to the bottom of the number. With one line each that bottom
    // is 2 + 25 + 25 = 52, so the button is 50 high.
    m_telephoneCall->setFrame({ 21, 2, std::max(kNameWidth, kNumberWidth), numberBottom - 2 });
    m_telephoneCall->setTitle(m_cellLabel4->text(), ui::Normal);
    const double height = returnCellHight(item);
    // Centres the arrow in the computed height: a row 54 high puts it at 19.5.
    m_rightImageView->setFrame({ width - 30, (height - 15) / 2, 15, 15 });
}

double ContactShowTableViewCell::returnCellHight(const std::shared_ptr<ContactEntityData>& item)
{
    // Null gets the height of a row with single lines, 2 * 25 + 4 = 54.
    if (!item)
        return 2 * kLine + 4;
    const double rightWidth = screenWidth() - 181;
    const double left = std::max(kLine, wrappedHeight(textOf(item->name()), kNameFont, kNameWidth))
        + std::max(kLine, wrappedHeight(textOf(item->main_number()), kNameFont, kNumberWidth));
    const double right = std::max(kLine, wrappedHeight(textOf(item->department()), kSmallFont, rightWidth))
        + std::max(kLine, wrappedHeight(textOf(item->station()), kSmallFont, rightWidth));
    // The taller column decides. If the name needs 40 and the other texts one line each, the left
    // side is 65, the right 50, and the row 69.
    return std::max(left, right) + 4;
}

void ContactShowTableViewCell::hiddenAccessory(bool hidden)
{
    // The person and department layouts set the arrow themselves, so call this after the reload.
    m_rightImageView->setHidden(hidden);
}

void ContactShowTableViewCell::telephoneSome()
{
    // Without a number there is nothing to offer, and the tap is ignored.
    if (m_cellLabel4->text().empty())
        return;
    // Passes a function instead of the number, so the text is read from the label at the moment
    // the offer asks for it.
    m_offer.offer({ ContactOffer::Action::Call, ContactOffer::Action::Text },
        [this] { return m_cellLabel4->text(); });
}
