#pragma once
// The detail row of an open shared contact: its description, its phone
// numbers and its e-mail address, each under a caption and wrapped to the
// screen's width, on a white block. Main thread only.

#include "platform/core/Value.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

class ResourceShareCell : public ui::TableViewCell {
public:
    static constexpr double kFontSize = 15;
    static constexpr double kValueLeft = 60;
    static constexpr double kMargin = 5;

    // What the three value labels show for one contact record.
    struct Texts {
        std::string description;
        std::string phones;
        std::string mail;
    };
    // "无" for an absent or empty value; the numbers joined by "," after the
    // first (or its "无"), empty ones left out, all spaces removed.
    static Texts textsFor(const platform::Dictionary& contact);

    ResourceShareCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void initCellContentView(const platform::Dictionary& contact);
    // The row height the contact needs: the three measured values plus the
    // margins, as the cell lays them out.
    static double heightForCell(const platform::Dictionary& contact);

    std::shared_ptr<ui::Label> contentLabelF;
    std::shared_ptr<ui::Label> telephoneLabelF;
    std::shared_ptr<ui::Label> emailLabelF;
    std::shared_ptr<ui::Label> descriptionLabel;
    std::shared_ptr<ui::Label> telephoneLabel;
    std::shared_ptr<ui::Label> emailLabel;
    std::shared_ptr<ui::View> whiteBackground;
};
