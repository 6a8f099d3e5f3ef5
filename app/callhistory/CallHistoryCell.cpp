/*
 * Lays out one call history row and fills it from a call record. The constructor builds the
 * subviews once, and initRecord() rewrites their contents whenever the row gets another record.
 * The caller is looked up first among colleagues, through a cache shared by all rows, then in the
 * phone's address book, and is otherwise marked unknown. The outcome is kept in
 * m_choseAddressModel together with the data of the source that matched. A tap on the name or
 * number area offers to call or text the number shown.
 */
#include "app/callhistory/CallHistoryCell.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/text/DateFormatter.h"

#include <cstdio>

namespace call_history_cell {

const gfx::Color kSelectedFill = gfx::Color::fromRGB255(220, 244, 255);
const gfx::Color kNumberBlue = gfx::Color::fromRGB255(2, 104, 156);
const gfx::Color kDetailGrey { 0.4, 0.4, 0.4 };
const gfx::Color kTimeGrey { 0.6, 0.6, 0.6 };
constexpr const char* kDayPattern = "yyyy-MM-dd";
constexpr const char* kDirectoryPrefix = "+86";

std::shared_ptr<ui::Label> rowLabel(const ui::Rect& frame, const ui::Font& font, const gfx::Color& color)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// A missing key reads as an empty text, so a record may lack fields without the lookup failing.
std::string recordText(const CallRecord& record, const char* key)
{
    const auto found = record.find(key);
    return found == record.end() ? std::string() : found->second;
}

std::string dictionaryText(const platform::Dictionary& dictionary, const char* key)
{
    const auto found = dictionary.find(key);
    // A value of another type counts as missing, because string() is reached only after
    // isString().
    return found != dictionary.end() && found->second.isString() ? found->second.string() : std::string();
}

} // namespace call_history_cell

using namespace call_history_cell;

// Keyed by the address exactly as the record has it, prefix included, so "+8612345" and "12345"
// are two entries. Entries stay until clearContactInfoQueryCache() empties the map.
std::map<std::string, ContactBrief>& CallHistoryCell::s_cache()
{
    static std::map<std::string, ContactBrief> cache;
    return cache;
}

void clearContactInfoQueryCache()
{
    CallHistoryCell::s_cache().clear();
}

std::shared_ptr<CallHistoryCell> CallHistoryCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle style,
                                                                              std::string reuseIdentifier)
{
    return std::make_shared<CallHistoryCell>(style, std::move(reuseIdentifier));
}

CallHistoryCell::CallHistoryCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    const double width = frame().width();
    // The width comes from the base class's frame and the height is forced to the row height. Both
    // background views and the arrow are sized or placed from this width; the texts have fixed
    // positions.
    setFrame({ frame().x(), frame().y(), width, kRowHeight });
    setBackgroundColor(gfx::Color::white());
    auto background = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kRowHeight });
    background->setBackgroundColor(gfx::Color::white());
    auto line = std::make_shared<ui::View>(ui::Rect { 0, kRowHeight - 1, width, 1 });
    line->setBackgroundColor(gfx::Color::lightGray());
    background->addSubview(line);
    setBackgroundView(background);
    auto selected = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kRowHeight });
    selected->setBackgroundColor(kSelectedFill);
    setSelectedBackgroundView(selected);

    m_contactName = rowLabel({ 10, 8, 80, 20 }, ui::Font::system(17), gfx::Color::black());
    m_callImageView = std::make_shared<ui::ImageView>(SkinManager::getImageWithName("call_out_icon.png"));
    m_callImageView->setFrame({ 85, 8, 18, 18 });
    m_department = rowLabel({ 110, 10, 120, 15 }, ui::Font::system(13), kDetailGrey);
    m_position = rowLabel({ 110, 30, 120, 15 }, ui::Font::system(13), kDetailGrey);

    m_mobilephoneNumber = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 35, 100, 15 });
    m_mobilephoneNumber->titleLabel().setFont(ui::Font::system(14));
    m_mobilephoneNumber->setTitleColor(kNumberBlue, ui::Normal);
    m_mobilephoneNumber->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    // The handler captures a plain pointer to the cell, which holds the button as a member.
    m_mobilephoneNumber->addTarget(this, ui::TouchUpInside,
                                   [this](ui::Control&, ui::ControlEvent) { telorMSSomeone(); });
    // Transparent and 100 by 60 points, it spans the name and the number, so a tap on the name
    // works like one on the number.
    m_coverButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 0, 100, 60 });
    m_coverButton->setBackgroundColor(gfx::Color::clear());
    m_coverButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { telorMSSomeone(); });

    m_calltime = rowLabel({ 200, 22, 100, 15 }, ui::Font::boldSystem(13), kTimeGrey);
    m_calltime->setTextAlignment(ui::TextAlignment::Right);
    m_arrowImageView = std::make_shared<ui::ImageView>(SkinManager::getImageWithName("jt_icon.png"));
    m_arrowImageView->setFrame({ width - 20, 22, 15, 15 });

    // The order matters where frames overlap: the cover button is added after the name and the
    // number button and so lies above them.
    ui::View& content = contentView();
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_contactName, m_callImageView, m_department, m_position, m_mobilephoneNumber, m_coverButton,
             m_calltime, m_arrowImageView })
        content.addSubview(view);
}

std::string CallHistoryCell::yearMothDay(double seconds)
{
    return platform::text::formatDate(seconds, kDayPattern);
}

std::string CallHistoryCell::tody()
{
    return yearMothDay(platform::Clock::now());
}

std::string CallHistoryCell::durationText(std::int64_t seconds)
{
    char text[64];
    // The precision pads each part to two digits: 3725 seconds give "01:02:05". Hours are not cut,
    // so 360000 seconds give "100:00:00".
    std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

void CallHistoryCell::initRecord(const CallRecord& record)
{
    // Only the branch that finds them sets these; a reused row must not
    // hand over another caller's.
    m_cellDict.clear();
    m_vemcode.clear();

    const std::string address = recordText(record, "address");
    const auto flags = static_cast<std::uint32_t>(callRecordInteger(recordText(record, "flags")));
    const std::int64_t seconds = callRecordInteger(recordText(record, "duration"));
    // The status helpers below and durationText() get this 32-bit value, not the wider one it was
    // read from.
    const auto duration = static_cast<std::int32_t>(seconds);
    const double date = timestamp2NSDate(recordText(record, "date")).secondsSinceEpoch;

    m_mobilephoneNumber->setTitle(address, ui::Normal);
    m_statusImgString = codeToStatusImageName(flags, duration);
    m_callImageView->setImage(SkinManager::getImageWithName(m_statusImgString));
    // Set on every fill, because a reused row may still have the red of an unknown caller; the
    // unknown branch at the end overrides it.
    m_contactName->setTextColor(codeToColor(flags, duration));

    // Days are compared as "yyyy-MM-dd" texts, so a call from 23:59 yesterday is not today's even
    // if it is minutes old. Older calls show month and day without the year.
    if (yearMothDay(date) == tody())
        m_calltime->setText("今天 " + platform::text::formatDate(date, "HH:mm"));
    else
        m_calltime->setText(platform::text::formatDate(date, "MM-dd HH:mm"));
    m_duration = durationText(duration);

    std::optional<ContactBrief> colleague;
    auto& cache = s_cache();
    if (const auto cached = cache.find(address); cached != cache.end()) {
        colleague = cached->second;
    } else {
        // The colleague lookup takes the number without its country prefix: "+8612345" is asked as
        // "12345", while "12345" goes unchanged.
        const std::string number =
            address.rfind(kDirectoryPrefix, 0) == 0 ? address.substr(std::char_traits<char>::length(kDirectoryPrefix))
                                                    : address;
        ContactBrief found = queryEContactsByPhone(number.c_str());
        if (found.found) {
            // Only hits are stored. A number that is no colleague is queried again each time a row
            // shows it, so one added later is found without clearing the cache.
            cache[address] = found;
            colleague = found;
        }
    }
    if (colleague) {
        m_contactName->setText(colleague->name);
        m_position->setText(colleague->station);
        m_department->setText(colleague->department);
        m_vemcode = colleague->vem_code;
        m_choseAddressModel = Colleague;
        // Returning here gives a colleague precedence over an address book entry with the same
        // number.
        return;
    }

    // Starts from the full address, not the shortened number above; handelTelephoneNumber()
    // prepares it for this lookup.
    const std::optional<platform::Dictionary> contact =
        VkrAddressBook::sharAddressBook()->getPropertyForCallHistory(Utility::handelTelephoneNumber(address));
    if (contact && !contact->empty()) {
        const std::string name = dictionaryText(*contact, "name");
        // A contact without a name is shown by its number, which sets it apart from an unknown
        // caller.
        m_contactName->setText(name.empty() ? address : name);
        m_position->setText(dictionaryText(*contact, "job"));
        m_department->setText(dictionaryText(*contact, "department"));
        m_cellDict = *contact;
        m_choseAddressModel = PhoneContact;
        return;
    }

    m_contactName->setText(kUnknownName);
    m_contactName->setTextColor(gfx::Color::red());
    // Both texts are emptied because a reused row would otherwise show the previous caller's job
    // and department.
    m_position->setText("");
    m_department->setText("");
    m_choseAddressModel = Unknown;
}

void CallHistoryCell::telorMSSomeone()
{
    m_offer.offer({ ContactOffer::Action::Call, ContactOffer::Action::Text },
                  [this] { return m_mobilephoneNumber->titleForState(ui::Normal); });
}
