#pragma once
// The row cell of the form tables (the reminder editors, the meeting
// invitation): an icon at the left, a caption beside it and a detail label to
// the right, at fixed places for a 320-point-wide table. The owner fills them
// row by row and may move them or add controls of its own. Main thread only.

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

class MyTabelViewCell : public ui::TableViewCell {
public:
    static inline const ui::Rect kImageFrame { 10, 6.5, 25, 25 };
    static inline const ui::Rect kTextFrame { 42, 0, 86, 38 };
    static inline const ui::Rect kDetailFrame { 125, 9, 175, 38 };

    // Builds the three views into the content view, in this order.
    static std::shared_ptr<MyTabelViewCell> initWithStyleReuseIdentifier(ui::TableViewCellStyle style,
                                                                        std::string reuseIdentifier);
    MyTabelViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Setting one of these replaces the reference only; the view tree is
    // left as it is.
    std::shared_ptr<ui::ImageView> myImageView;
    std::shared_ptr<ui::Label> myTextLabel;
    std::shared_ptr<ui::Label> myDetailTextLabel;
};
