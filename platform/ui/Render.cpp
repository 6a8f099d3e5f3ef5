#include "platform/ui/Render.h"

#include <algorithm>
#include <utility>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kStatusBarWindowLevel = 2000;

} // namespace

std::shared_ptr<Image> renderToImage(View& view, double scale)
{
    if (scale <= 0)
        scale = Screen::main().scale();
    view.layoutIfNeeded();
    Size size = view.bounds().size;
    auto* window = dynamic_cast<Window*>(&view);
    if (window) {
        // What the phone shows: the screen, not the part of a window past it.
        const Rect screen = Screen::main().bounds();
        size = { std::max(1.0, std::min(size.width, screen.width() - window->frame().minX())),
                 std::max(1.0, std::min(size.height, screen.height() - window->frame().minY())) };
    }
    auto context = gfx::DrawingContext::createBitmap(size, scale);
    if (window)
        context->fillRect({ 0, 0, size.width, size.height }, Color::black());
    view.drawHierarchy(*context);
    // A window at the status bar's own level draws over the bar itself.
    if (window && window->windowLevel() < kStatusBarWindowLevel && !Application::shared().isStatusBarHidden())
        drawStatusBar(*context, Application::shared().statusBarFrame().offsetBy(-window->frame().minX(),
                                                                                 -window->frame().minY()));
    // The bitmap is handed over, not copied: a full screen is megabytes.
    return gfx::DrawingContext::finishImage(std::move(context));
}

bool renderToPNG(View& view, const std::string& path, double scale)
{
    return renderToImage(view, scale)->writePNG(path);
}

} // namespace ui
