#pragma once
// One call of the phone's call log as a row of the call records tab: who the
// other party is (a colleague from the directory, a contact of the phone, or
// "未知"), the direction and outcome icon, the number, when and how long.
// Directory hits are kept in one process-wide cache under the number as the
// log stores it. The name-and-number area offers call and text. Main thread
// only.

#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactOffer.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/core/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class VkrAddressBook;

class CallHistoryCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 60;
    static constexpr const char* kUnknownName = "未知";

    // How the number was identified.
    enum AddressModel : std::int32_t { Unknown = 0, PhoneContact = 1, Colleague = 2 };

    static std::shared_ptr<CallHistoryCell> initWithStyleReuseIdentifier(ui::TableViewCellStyle style,
                                                                        std::string reuseIdentifier);
    CallHistoryCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Fills every shown field from `record` and identifies its number.
    void initRecord(const CallRecord& record);
    // The action of the number and of the area over name and number.
    void telorMSSomeone();

    // The directory hits, by the number as the log stores it.
    static std::map<std::string, ContactBrief>& s_cache();

    // "yyyy-MM-dd" of a date and of now, in the current time zone.
    static std::string yearMothDay(double seconds);
    static std::string tody();
    // "%0.2d:%0.2d:%0.2d" of hours, minutes and seconds.
    static std::string durationText(std::int64_t seconds);

    ui::Label& contactName() { return *m_contactName; }
    ui::ImageView& callImageView() { return *m_callImageView; }
    ui::Label& department() { return *m_department; }
    ui::Label& position() { return *m_position; }
    ui::Button& mobilephoneNumber() { return *m_mobilephoneNumber; }
    ui::Button& coverButton() { return *m_coverButton; }
    ui::Label& calltime() { return *m_calltime; }
    ui::ImageView& arrowImageView() { return *m_arrowImageView; }

    // Set by the tab for each row; the look-up asks the shared book itself.
    VkrAddressBook* addressBook() const { return m_addressBook; }
    void setAddressBook(VkrAddressBook* book) { m_addressBook = book; }

    // For a phone contact: what the address book answered.
    const platform::Dictionary& cellDict() const { return m_cellDict; }
    std::int32_t choseAddressModel() const { return m_choseAddressModel; }
    // For a colleague: the account code.
    const std::string& vemcode() const { return m_vemcode; }
    const std::string& duration() const { return m_duration; }
    const std::string& statusImgString() const { return m_statusImgString; }

    ContactOffer& offer() { return m_offer; }

private:
    std::shared_ptr<ui::Label> m_contactName;
    std::shared_ptr<ui::ImageView> m_callImageView;
    std::shared_ptr<ui::Label> m_department;
    std::shared_ptr<ui::Label> m_position;
    std::shared_ptr<ui::Button> m_mobilephoneNumber;
    std::shared_ptr<ui::Button> m_coverButton;
    std::shared_ptr<ui::Label> m_calltime;
    std::shared_ptr<ui::ImageView> m_arrowImageView;

    VkrAddressBook* m_addressBook { nullptr };
    platform::Dictionary m_cellDict;
    std::int32_t m_choseAddressModel { Unknown };
    std::string m_vemcode;
    std::string m_duration;
    std::string m_statusImgString;
    ContactOffer m_offer;
};

// Empties the cache of directory hits (a new sign-in may bring another
// directory).
void clearContactInfoQueryCache();
