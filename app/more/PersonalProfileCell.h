#pragma once
// A caption-and-value row of 302 x 44 points: a background picture behind
// everything, the caption at the left, the value (a read-only field) at the
// right, and a small right-aligned date label made on first use. Used by the
// profile screen, the phone list and the work-status editor. Main thread only.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
class TextField;
}

class PersonalProfileCell : public ui::TableViewCell {
public:
    static constexpr double kWidth = 302;
    static constexpr double kHeight = 44;
    static constexpr double kDateWidth = 140;

    PersonalProfileCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<PersonalProfileCell> initWithStyle(ui::TableViewCellStyle style,
                                                              std::string reuseIdentifier);

    // Makes the date label on the first call; no text empties it.
    void SetDateLabelText(const std::optional<std::string>& text);
    // The date label ends where the row's content ends, before a disclosure
    // arrow, rather than running under it.
    void layoutSubviews() override;
    // Null until SetDateLabelText was called.
    const std::shared_ptr<ui::Label>& dateLabel() const { return m_dateLabel; }

    std::shared_ptr<ui::ImageView> bgImageView;
    std::shared_ptr<ui::Label> Label;
    std::shared_ptr<ui::TextField> TextField;

private:
    std::shared_ptr<ui::Label> m_dateLabel;
};
