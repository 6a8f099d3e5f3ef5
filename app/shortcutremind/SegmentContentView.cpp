/*
 * Builds a view that starts 44 points down and is 112 shorter than the screen, then fills it with
 * the skin's picture, raised by one point.
 */
#include "app/shortcutremind/SegmentContentView.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ui::View> makeSegmentContentView()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    auto view = std::make_shared<ui::View>(ui::Rect(0, 44, screen.width(), screen.height() - 112));
    auto background = std::make_shared<ui::ImageView>(ui::Rect(0, -1, view->bounds().width(), view->bounds().height()));
    background->setImage(SkinManager::getImageWithName("app_bg.png"));
    view->addSubview(background);
    return view;
}
