#pragma once
// The fixed help text: signing in, a forgotten password and what the
// application offers. The login screen pushes it, so it can be read before
// signing in; the back button pops it. Main thread only.

#include "app/shell/RootViewController.h"

#include <memory>
#include <string_view>

namespace ui {
class TextView;
}

class HelpInformationViewController : public RootViewController {
public:
    static constexpr const char* kClassName = "HelpInformationViewController";
    // The text shown, in three numbered sections.
    static std::string_view helpText();

    void viewDidLoad() override;

    std::shared_ptr<ui::TextView> _textView;
};
