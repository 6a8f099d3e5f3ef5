#pragma once
// One most-called number of the favourites source: who it is (a colleague
// from the directory, a contact of the phone, or "未知"), the number as the
// call log stores it, and the call or text offer over name and number.
// Directory hits are kept in the favourites' own process-wide cache under
// the number exactly as stored. Main thread only.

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
#include <string>

class FavoriteContactsCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 55;
    static constexpr const char* kUnknownName = "未知";

    // How the number was identified.
    enum ContactType : std::int32_t { Unknown = 0, PhoneContact = 1, Colleague = 2 };

    static std::shared_ptr<FavoriteContactsCell> initWithStyleReuseIdentifier(ui::TableViewCellStyle style,
                                                                             std::string reuseIdentifier);
    FavoriteContactsCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Fills the row from a frequently-called row ("address", "numberOfCalls").
    void setValue(const platform::Dictionary& row);
    // Offers call and text for the shown number; nothing for an empty one.
    void callButtonAction();

    ui::Label& nameL() { return *m_nameL; }
    ui::Label& departmentL() { return *m_departmentL; }
    ui::Label& stationL() { return *m_stationL; }
    ui::Label& phoneL() { return *m_phoneL; }
    ui::Label& times() { return *m_times; }
    ui::Button& callButton() { return *m_callButton; }
    std::int32_t choseContactType() const { return m_choseContactType; }
    const std::string& vemcode() const { return m_vemcode; }
    ContactOffer& offer() { return m_offer; }

private:
    std::shared_ptr<ui::Label> m_nameL;
    std::shared_ptr<ui::Label> m_departmentL;
    std::shared_ptr<ui::Label> m_stationL;
    std::shared_ptr<ui::Label> m_phoneL;
    std::shared_ptr<ui::Label> m_times;
    std::shared_ptr<ui::Button> m_callButton;
    std::shared_ptr<ui::ImageView> m_arrow;
    std::shared_ptr<ui::ImageView> m_statusImage;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::int32_t m_choseContactType { Unknown };
    std::string m_vemcode;
    ContactOffer m_offer;
};

// The favourites' directory hits, by the number exactly as stored.
std::map<std::string, ContactBrief>& z_cache();
// Empties it (a new sign-in may bring another directory).
void z_clearContactInfoQueryCache();
