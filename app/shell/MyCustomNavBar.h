#pragma once
// Paints a navigation bar with the skin's header image ("header_bg.png"),
// stretched over the bar. The toolkit has no hook that reaches every bar, so
// whoever makes a navigation controller applies it to that controller's bar.
// Main thread only.

namespace ui {
class NavigationBar;
}

class MyCustomNavBar {
public:
    MyCustomNavBar() = delete;

    static constexpr const char* kHeaderImageName = "header_bg.png";

    // A missing header image leaves the bar's own tint.
    static void apply(ui::NavigationBar& bar);
};
