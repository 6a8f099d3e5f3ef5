/*
 * Lays out a manager card once, in the constructor, with fixed frames, and later only refills it.
 * The owner sets the person and then calls reloadCellData, since setting the person alone changes
 * nothing on screen; setNotManager updates the heading at once. A tap on the clear button runs
 * teleACtion, which hands the person's main number to the cell's ContactOffer.
 */
#include "app/contacts/RelationshipTableViewCell.h"

#include "app/shell/SkinManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Screen.h"

namespace relationship_card {

// The one work state that shows no badge; any other state present is shown as it stands.
constexpr const char* kCardNormalWork = "正常上班";
const ui::Color kStripFill = ui::Color::fromRGB255(233, 233, 233);
const ui::Color kCardGreyText = ui::Color::fromRGB255(115, 115, 114);
const ui::Color kCardNumberBlue = ui::Color::fromRGB255(2, 104, 156);

std::shared_ptr<ui::Label> cardLabel(const ui::Rect& frame, const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

} // namespace relationship_card

using namespace relationship_card;

std::shared_ptr<RelationshipTableViewCell> RelationshipTableViewCell::initWithStyleReuseIdentifier(
    ui::TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<RelationshipTableViewCell>(style, std::move(reuseIdentifier));
}

RelationshipTableViewCell::RelationshipTableViewCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier))
{
    const double width = frame().width();
    const double screenWidth = ui::Screen::main().bounds().width();
    setBackgroundColor(ui::Color::white());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    ui::View& content = contentView();

    // Leaves 9 points on each side: a cell 320 wide gets a strip of 302, from x 9 to 311. The
    // width is read once here, and nothing in this class lays the strip out again.
    const double stripWidth = width - 18;
    auto strip = std::make_shared<ui::View>(ui::Rect { 9, 0, stripWidth, 30 });
    strip->setBackgroundColor(kStripFill);
    strip->setCornerRadius(10);
    strip->setClipsToBounds(true);
    strip->setBorderWidth(1);
    strip->setBorderColor(ui::Color::fromRGB255(153, 153, 153));
    // Squares off the strip's lower corners inside its border.
    auto filler = std::make_shared<ui::View>(ui::Rect { 10, 19, stripWidth - 2, 10 });
    filler->setBackgroundColor(kStripFill);
    // Covers the strip's bottom border, in the last of its 30 points, with a straight line.
    auto line = std::make_shared<ui::View>(ui::Rect { 10, 29, stripWidth - 1, 1 });
    line->setBackgroundColor(ui::Color::lightGray());
    content.addSubview(filler);
    content.addSubview(line);

    m_heading = cardLabel({ 20, 5, 110, 20 }, ui::Font::system(16), ui::Color::black());
    m_heading->setText(kSuperiorHeading);
    m_title = cardLabel({ 20, 34, 110, 20 }, ui::Font::system(16), ui::Color::black());

    m_orangeImgView = std::make_shared<ui::ImageView>();
    if (auto badge = SkinManager::getImageWithName("travel_label.png"))
        m_orangeImgView->setImage(badge->stretchable(15, 15));
    m_orangeImgView->setUserInteractionEnabled(true);
    m_orangeImgView->setHidden(true);
    m_state = cardLabel({ 8, 4, 25, 10 }, ui::Font::boldSystem(11), ui::Color::white());
    m_orangeImgView->addSubview(m_state);

    // An invisible button from x 10 to 140 and y 20 to 70, over both the name and the number, so
    // that a tap on either starts the offer.
    m_teleButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 20, 130, 50 });
    m_teleButton->setBackgroundColor(ui::Color::clear());
    // The raw pointer holds as long as the button does not outlive the cell that keeps it.
    m_teleButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { teleACtion(); });

    m_detail = cardLabel({ 20, 55, 130, 20 }, ui::Font::system(16), kCardNumberBlue);
    m_job = cardLabel({ 135, 34, 145, 20 }, ui::Font::system(14), kCardGreyText);
    m_department = cardLabel({ 135, 55, 145, 20 }, ui::Font::system(14), kCardGreyText);
    m_arrow = std::make_shared<ui::ImageView>(SkinManager::getImageWithName("jt_icon.png"));
    m_arrow->setFrame({ screenWidth - 30, 47, 15, 15 });

    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_heading, m_title, m_orangeImgView, m_teleButton, m_detail, m_job, m_department, m_arrow })
        content.addSubview(view);
    content.addSubview(strip);
    // The strip was added last and would cover the heading, the filler and the line; at the back
    // it lies beneath them.
    content.sendSubviewToBack(strip.get());
}

void RelationshipTableViewCell::setNotManager(bool notManager)
{
    m_notManager = notManager;
    m_heading->setText(notManager ? kSubordinateHeading : kSuperiorHeading);
}

void RelationshipTableViewCell::reloadCellData()
{
    // Stands in for a missing person, so that a reused cell is emptied instead of keeping the last
    // person's texts.
    const ContactModel empty;
    const ContactModel& person = m_person ? *m_person : empty;
    m_title->setText(person.strName.value_or(std::string()));
    if (person.strWorkState && *person.strWorkState != kCardNormalWork) {
        m_orangeImgView->setHidden(false);
        m_state->setText(*person.strWorkState);
        m_state->setFrame({ 8, 4, 25, 10 });
        // Measured on one line with ample width, so the result is the name's full width, not the
        // width of its label.
        const double nameWidth = gfx::TextLayout::measure(m_title->text(), m_title->font(), { 1000, 20 }).width;
        // The name starts at x 20, so the badge at width + 20 touches its end. A name 60 wide puts
        // the badge at 80; one 120 wide is cut to 80 and the badge goes to 100, the same place a
        // name of exactly 80 gives.
        if (nameWidth <= 80) {
            m_orangeImgView->setFrame({ nameWidth + 20, 34, 35, 20 });
        } else {
            // Stays narrowed when the cell is reused for a shorter name.
            m_title->setFrame({ 20, 34, 80, 20 });
            m_orangeImgView->setFrame({ 100, 34, 35, 20 });
        }
    } else {
        m_orangeImgView->setHidden(true);
    }
    m_detail->setText(person.strMainPhone.value_or(std::string()));
    // The label names do not match their contents: m_job, the upper line, shows the department,
    // and m_department below it shows the station.
    m_job->setText(person.strDepartment.value_or(std::string()));
    m_department->setText(person.strStation.value_or(std::string()));
}

void RelationshipTableViewCell::teleACtion()
{
    // The number is passed as a function, which reads m_person when it is called and gives an
    // empty text without a person or main number.
    m_offer.offer({ ContactOffer::Action::Call, ContactOffer::Action::Text }, [this] {
        return m_person ? m_person->strMainPhone.value_or(std::string()) : std::string();
    });
}

void RelationshipTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
}
