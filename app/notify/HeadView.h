#pragma once
// The header of one shared contact in the public resources list: its title
// on a full-width button and an arrow at the right end that points down
// while the contact's detail row is open. A tap goes to the delegate. Main
// thread only.

#include "platform/ui/View.h"

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

class HeadView;

class HeadViewDelegate {
public:
    virtual ~HeadViewDelegate() = default;
    virtual void selectedWith(HeadView& view) = 0;
};

class HeadView : public ui::View {
public:
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 45.5;
    static constexpr const char* kClosedArrow = "jt_icon.png";
    static constexpr const char* kOpenArrow = "jt_x_icon.png";

    explicit HeadView(const ui::Rect& frame = {});

    // The button's touch-up-inside.
    void doSelected();

    HeadViewDelegate* delegate { nullptr }; // not owned
    int section { 0 };                      // index of the contact it stands for
    bool open { false };
    std::shared_ptr<ui::Button> backBtn;
    std::shared_ptr<ui::ImageView> backImage;
    std::shared_ptr<ui::Label> textLabel;
};
