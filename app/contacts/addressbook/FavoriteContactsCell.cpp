/*
 * Lays out and fills one row for a frequently called number. setValue tries to name the number in
 * order: the cached directory hits, a directory query, then the phone's contacts, and finally the
 * unknown label. The source that answered is recorded in m_choseContactType, and the labels are
 * sized only after their texts are set. The cache is shared by all cells, while the rest of the
 * state belongs to the cell and is overwritten by each setValue. The call button reads its number
 * back from the phone label.
 */
#include "app/contacts/addressbook/FavoriteContactsCell.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/Utility.h"
#include "platform/graphics/TextLayout.h"

#include <algorithm>

namespace favorite_contacts_cell {

const gfx::Color kGreyText = gfx::Color::fromRGB255(115, 115, 114);
const gfx::Color kNumberBlue = gfx::Color::fromRGB255(2, 104, 156);
constexpr double kLabelHeight = 25;

std::shared_ptr<ui::Label> rowLabel(const ui::Font& font, const gfx::Color& color)
{
    auto label = std::make_shared<ui::Label>(ui::Rect {});
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(0);
    return label;
}

// Sized to its text, at most `maxWidth` wide.
void place(ui::Label& label, double x, double y, double maxWidth)
{
    // Call this after setting text and font, since the width comes from measuring them. With a
    // limit of 80, a text 60 wide gets a label 60 wide and a longer one stops at 80.
    const double width = gfx::TextLayout::measure(label.text(), label.font(), { maxWidth, kLabelHeight }).width;
    label.setFrame({ x, y, std::min(width, maxWidth), kLabelHeight });
}

// A missing key and a value that is not a string both give an empty string, so callers need no
// check of their own.
std::string cellText(const platform::Dictionary& dictionary, const char* key)
{
    const auto found = dictionary.find(key);
    return found != dictionary.end() && found->second.isString() ? found->second.string() : std::string();
}

} // namespace favorite_contacts_cell

using namespace favorite_contacts_cell;

std::map<std::string, ContactBrief>& z_cache()
{
    // Created at the first call and kept for the whole process. Callers get a reference, so
    // clearing it affects every cell.
    static std::map<std::string, ContactBrief> cache;
    return cache;
}

void z_clearContactInfoQueryCache()
{
    z_cache().clear();
}

std::shared_ptr<FavoriteContactsCell> FavoriteContactsCell::initWithStyleReuseIdentifier(
    ui::TableViewCellStyle style, std::string reuseIdentifier)
{
    return std::make_shared<FavoriteContactsCell>(style, std::move(reuseIdentifier));
}

FavoriteContactsCell::FavoriteContactsCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    const double width = frame().width();
    setFrame({ frame().x(), frame().y(), width, kRowHeight });
    setBackgroundColor(gfx::Color::white());

    m_nameL = rowLabel(ui::Font::system(16), gfx::Color::black());
    m_departmentL = rowLabel(ui::Font::system(14), kGreyText);
    m_stationL = rowLabel(ui::Font::system(16), kGreyText);
    m_phoneL = rowLabel(ui::Font::system(16), kNumberBlue);
    m_times = rowLabel(ui::Font::system(14), kGreyText);
    m_times->setHidden(true);

    // Transparent and laid over the name and number labels, covering x 4 to 114 and y 2 to 52, so
    // a tap on either text reaches the button.
    m_callButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 4, 2, 110, 50 });
    m_callButton->setBackgroundColor(gfx::Color::clear());
    m_callButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { callButtonAction(); });

    m_arrow = std::make_shared<ui::ImageView>(SkinManager::getImageWithName("jt_icon.png"));
    // Placed from the width the cell has at construction; nothing here moves it if the cell is
    // resized later.
    m_arrow->setFrame({ width - 30, 20, 15, 15 });
    auto status = SkinManager::getImageWithName("travel_label.png");
    // A missing image is passed on as null instead of being stretched.
    m_statusImage = std::make_shared<ui::ImageView>(status ? status->stretchable(15, 15) : status);
    m_statusImage->setHidden(true);
    m_statusLabel = rowLabel(ui::Font::system(12), gfx::Color::white());
    m_statusLabel->setHidden(true);

    // The call button is added last so that it lies above the labels it covers.
    ui::View& content = contentView();
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_nameL, m_departmentL, m_stationL, m_phoneL, m_times, m_statusImage, m_statusLabel, m_arrow,
             m_callButton })
        content.addSubview(view);
}

void FavoriteContactsCell::setValue(const platform::Dictionary& row)
{
    // Cleared first because only a directory hit sets it. Without this, a cell filled a second
    // time could keep the previous colleague's code.
    m_vemcode.clear();
    const std::string address = cellText(row, "address");
    m_phoneL->setText(address);

    // No "+86" is taken off here: the number is looked up as stored.
    auto& cache = z_cache();
    auto hit = cache.find(address);
    if (hit == cache.end()) {
        // Only successful queries are cached. A number the directory does not know is queried
        // again each time a row shows it, so it can still be found later.
        ContactBrief found = queryEContactsByPhone(address.c_str());
        if (found.found)
            hit = cache.emplace(address, found).first;
    }
    if (hit != cache.end()) {
        m_nameL->setText(hit->second.name);
        m_stationL->setText(hit->second.station);
        m_departmentL->setText(hit->second.department);
        m_vemcode = hit->second.vem_code;
        m_choseContactType = Colleague;
    } else if (const auto contact = VkrAddressBook::sharAddressBook()->getPropertyForCallHistory(
                   Utility::handelTelephoneNumber(address));
               contact && !contact->empty()) {
        // The contact was looked up by the number as changed by handelTelephoneNumber, while the
        // label and the cache key keep the stored form. A contact without a name shows the number
        // in its place.
        const std::string name = cellText(*contact, "name");
        m_nameL->setText(name.empty() ? address : name);
        m_stationL->setText(cellText(*contact, "job"));
        m_departmentL->setText(cellText(*contact, "department"));
        m_choseContactType = PhoneContact;
    } else {
        m_nameL->setText(kUnknownName);
        m_stationL->setText("");
        m_departmentL->setText("");
        m_choseContactType = Unknown;
    }

    // Two columns, starting near x 6 and at x 126, and two lines at y 2 and y 27. Each label is 25
    // high, so the lower line ends at 52 within the 55-point row.
    place(*m_nameL, 6, 2, 80);
    place(*m_departmentL, 126, 2, 154);
    place(*m_stationL, 126, 27, 154);
    place(*m_phoneL, 5, 27, 110);

    const auto calls = row.find("numberOfCalls");
    // A count that is absent or not stored as a string leaves the text empty. The label itself is
    // hidden in the constructor.
    m_times->setText(calls == row.end() ? std::string() : calls->second.isString() ? calls->second.string() : "");
}

void FavoriteContactsCell::callButtonAction()
{
    if (m_phoneL->text().empty())
        return;
    // The number is read from the label when the function runs, not captured at the tap, so it
    // follows whatever the cell shows at that moment.
    m_offer.offer({ ContactOffer::Action::Call, ContactOffer::Action::Text }, [this] { return m_phoneL->text(); });
}
