/*
 * Gives each screen a single-colour view, white or red, built by one helper to the main screen's
 * size.
 */
#include "app/invite/InvitePlaceholders.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace {

std::shared_ptr<ui::View> plainView(const ui::Color& color)
{
    // Read each time a view is loaded; nothing here resizes the view afterwards.
    const ui::Size screen = ui::Screen::main().bounds().size;
    auto view = std::make_shared<ui::View>(ui::Rect { 0, 0, screen.width, screen.height });
    view->setBackgroundColor(color);
    return view;
}

} // namespace

// Both keep the base screen's portrait-only rotation.

void InviteViewController::loadView()
{
    setView(plainView(ui::Color::white()));
}

void InvitedArrangeViewController::loadView()
{
    setView(plainView(ui::Color::red()));
}
