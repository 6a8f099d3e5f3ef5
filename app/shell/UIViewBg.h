#pragma once
// A plain background view that reports every touch ending on it as
// "BACKGROUND_TOUCH" (no object, no user info), so that a screen can put
// away whatever it shows over the background. Main thread only.

#include "platform/ui/View.h"

class UIViewBg : public ui::View {
public:
    static constexpr const char* kTouchNotification = "BACKGROUND_TOUCH";

    using ui::View::View;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
};
