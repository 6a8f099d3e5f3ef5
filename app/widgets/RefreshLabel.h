#pragma once
// The look shared by the pull-down header and the load-more footer: their
// status and last-update lines, and how long their inset takes to move.
// Main thread only.

#include "platform/ui/Label.h"

#include <memory>

namespace refreshview {

constexpr double kShowDuration = 0.2;
constexpr double kHideDuration = 0.3;

inline std::shared_ptr<ui::Label> label(const ui::Rect& frame, const ui::Font& font)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setAutoresizingMask(ui::View::FlexibleWidth);
    label->setFont(font);
    label->setTextColor(ui::Color::fromRGB255(87, 108, 137));
    label->setShadowColor(ui::Color::fromWhite(0.9));
    label->setShadowOffset({ 0, 1 });
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

inline ui::Color background() { return ui::Color::fromRGB255(226, 231, 237); }

} // namespace refreshview
