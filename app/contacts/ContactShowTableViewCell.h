#pragma once
// The row of every directory list: a person, a department, a phone contact
// or a public number, drawn as the standard row, the member-selection row,
// the recipient-selection row or the detail row by the reload the owner
// calls. The cell keeps no selection state; its one action of its own is
// the call / text offer of the invisible button over name and number.
// Main thread only.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactOffer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class ContactShowTableViewCell : public ui::TableViewCell {
public:
    // The white panel behind the row, with its bottom line.
    static constexpr int kBackgroundTag = 10;
    // Standard and selection rows are laid out for this height.
    static constexpr double kRowHeight = 55;

    static std::shared_ptr<ContactShowTableViewCell> initWithStyleReuseIdentifier(
        ui::TableViewCellStyle style, std::string reuseIdentifier);
    ContactShowTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    void reloadCellByItem(const std::shared_ptr<ContactEntityData>& item);
    void reloadCellByItemSelected(const std::shared_ptr<ContactEntityData>& item, bool selected);
    void reloadCellByShotCutTeamItemSelected(const std::shared_ptr<ContactEntityData>& item, bool selected);
    void reloadCellByItemForDetail(const std::shared_ptr<ContactEntityData>& item);
    // The detail row's height for `item`: 54 at least.
    static double returnCellHight(const std::shared_ptr<ContactEntityData>& item);
    void hiddenAccessory(bool hidden);
    // The invisible button's action: offers call and text for the number shown.
    void telephoneSome();

    const std::shared_ptr<ContactEntityData>& cellData() const { return m_cellData; }
    void setCellData(std::shared_ptr<ContactEntityData> data) { m_cellData = std::move(data); }
    const std::optional<ui::IndexPath>& cellIndexPath() const { return m_cellIndexPath; }
    void setCellIndexPath(std::optional<ui::IndexPath> path) { m_cellIndexPath = std::move(path); }

    ContactOffer& offer() { return m_offer; }

    ui::Label& cellLabel1() { return *m_cellLabel1; } // name
    ui::Label& cellLabel2() { return *m_cellLabel2; } // department
    ui::Label& cellLabel3() { return *m_cellLabel3; } // work state, in the badge
    ui::Label& cellLabel4() { return *m_cellLabel4; } // main number
    ui::Label& cellLabel5() { return *m_cellLabel5; } // station
    ui::Button& telephoneCall() { return *m_telephoneCall; }
    ui::ImageView& cellButton1() { return *m_cellButton1; } // check box
    ui::ImageView& cellButton2() { return *m_cellButton2; } // work-state badge
    ui::ImageView& rightImageView() { return *m_rightImageView; }

private:
    enum class Variant { Standard, Selection, Detail };

    void setPersonTexts(const ContactEntityData& item, bool withOrganization);
    void showPersonElements(bool button, bool checkBox, bool arrow);
    // Standard and selection rows: one line each, the number in the label's own font.
    void useSingleLines();
    void placeBadge(double nameX, double y);
    void drawDepartmentRow();
    void drawSelectionPerson(const ContactEntityData& item, bool selected, bool hideCheckBox);

    std::shared_ptr<ContactEntityData> m_cellData;
    std::optional<ui::IndexPath> m_cellIndexPath;
    ContactOffer m_offer;

    std::shared_ptr<ui::View> m_background;
    std::shared_ptr<ui::Label> m_cellLabel1;
    std::shared_ptr<ui::Label> m_cellLabel2;
    std::shared_ptr<ui::Label> m_cellLabel3;
    std::shared_ptr<ui::Label> m_cellLabel4;
    std::shared_ptr<ui::Label> m_cellLabel5;
    std::shared_ptr<ui::Button> m_telephoneCall;
    std::shared_ptr<ui::ImageView> m_cellButton1;
    std::shared_ptr<ui::ImageView> m_cellButton2;
    std::shared_ptr<ui::ImageView> m_rightImageView;
};
