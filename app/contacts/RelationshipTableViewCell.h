#pragma once
// A manager of the signed-in user as a small card on the profile screen:
// a heading strip naming the relation, the name with its work-state badge,
// the main number, the department above the job title, and an arrow. The
// name-and-number area offers call and text to the main number. Always set
// up in the subtitle style. Main thread only.

#include "app/contacts/ContactOffer.h"
#include "app/contacts/ContactModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class RelationshipTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kSuperiorHeading = "直属上级经理";
    static constexpr const char* kSubordinateHeading = "直属下级经理";

    // `style` is ignored: the card is always of the subtitle style.
    static std::shared_ptr<RelationshipTableViewCell> initWithStyleReuseIdentifier(
        ui::TableViewCellStyle style, std::string reuseIdentifier);
    RelationshipTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<ContactModel>& person() const { return m_person; }
    void setPerson(std::shared_ptr<ContactModel> person) { m_person = std::move(person); }
    bool notManager() const { return m_notManager; }
    void setNotManager(bool notManager);

    // Fills the card from `person`.
    void reloadCellData();
    // The button's action: offers call and text, even without a number.
    void teleACtion();

    void setSelected(bool selected, bool animated = false) override;

    ContactOffer& offer() { return m_offer; }

    ui::Label& headingLabel() { return *m_heading; }
    ui::Label& title() { return *m_title; }
    ui::ImageView& orangeImgView() { return *m_orangeImgView; }
    ui::Label& state() { return *m_state; }
    ui::Button& teleButton() { return *m_teleButton; }
    ui::Label& detail() { return *m_detail; }
    ui::Label& job() { return *m_job; }
    ui::Label& department() { return *m_department; }
    ui::ImageView& arrow() { return *m_arrow; }

private:
    std::shared_ptr<ContactModel> m_person;
    bool m_notManager { false };
    ContactOffer m_offer;

    std::shared_ptr<ui::Label> m_heading;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_orangeImgView;
    std::shared_ptr<ui::Label> m_state;
    std::shared_ptr<ui::Button> m_teleButton;
    std::shared_ptr<ui::Label> m_detail;
    std::shared_ptr<ui::Label> m_job;
    std::shared_ptr<ui::Label> m_department;
    std::shared_ptr<ui::ImageView> m_arrow;
};
