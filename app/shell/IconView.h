#pragma once
// One module icon of the home grid: a 96 x 96 picture button, an unread
// badge that stands out of the top-right corner, and a hidden title label.
// Main thread only.

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
}

class IconView : public ui::View {
public:
    static constexpr double kSize = 96;

    explicit IconView(const ui::Rect& frame);
    static std::shared_ptr<IconView> initWithFrame(const ui::Rect& frame);

    void setImage(std::shared_ptr<ui::Image> image);
    void setSelectedImage(std::shared_ptr<ui::Image> image);
    // The button's finished-tap action.
    void setClickCb(std::function<void(IconView&)> action);
    // Tags this view and its button.
    void setTag_(int tag);
    void setTitle(const std::string& title);
    // Below 1 hides the badge; up to 99 shows the number, above "99+".
    void setPopNum(long long count);
    // Shows the text as the badge unless it reads as 0.
    void setPopTitle(const std::string& text);
    void hidePop();

    ui::Button& mainButton() { return *m_mainButton; }
    ui::Button& popButton() { return *m_popButton; }
    ui::Label& label() { return *m_label; }

private:
    std::shared_ptr<ui::Button> m_mainButton;
    std::shared_ptr<ui::Button> m_popButton;
    std::shared_ptr<ui::Label> m_label;
};
