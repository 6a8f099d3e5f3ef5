#include "platform/ui/Render.h"

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

std::shared_ptr<Image> renderToImage(View& view, double scale)
{
    if (scale <= 0)
        scale = Screen::main().scale();
    view.layoutIfNeeded();
    Size size = view.bounds().size;
    auto context = gfx::DrawingContext::createBitmap(size, scale);
    if (dynamic_cast<Window*>(&view))
        context->fillRect({ 0, 0, size.width, size.height }, Color::black());
    view.drawHierarchy(*context);
    return context->makeImage();
}

bool renderToPNG(View& view, const std::string& path, double scale)
{
    return renderToImage(view, scale)->writePNG(path);
}

} // namespace ui
