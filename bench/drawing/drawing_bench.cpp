// Drawing the login screen and the home grid through the toolkit, against a
// bare Cairo and Pango program that draws the same fills, pictures and texts
// at the same places; and a full-screen PNG encode against a bare
// cairo_surface_write_to_png; and refusing a picture whose header names too
// many pixels against decoding a screen-sized one. What the bare program draws is read from the
// shown view tree once, before timing.

#include "app/login/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageHost.h"
#include "platform/ui/Render.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"
#include "platform/web/PageEngine.h"

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <pango/pangocairo.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Timed cases come in pairs, a toolkit path and its baseline, and main judges the ratio of their
// medians. showScreens has to run before the benchmarks: it fills the one static Screens with two
// live windows and with a Scene for each, a flat list of Ops taken from the view tree and the
// status bar. The toolkit cases render the windows, while the bare cases replay the Scenes through
// drawBare. The announcement page runs once behind ui::PageHost and once in a web::PageEngine
// here, and both results go through the same drawShown. After the timed cases a page-fault check
// adds its own verdict to the exit code.
extern char** environ;

namespace {

// One thing the bare program draws, in window points.
struct Op {
    // The kind decides which later fields drawBare reads: a Fill uses the colour, a Picture the
    // surface, a Text the colour, string, font, alignment and fromTop. Ops are built by position,
    // kind, then rectangle, then colour, so the order of these members is part of how they are
    // used.
    enum class Kind { Fill, Picture, Text } kind;
    double x, y, w, h;
    double r { 0 }, g { 0 }, b { 0 }, a { 1 };
    cairo_surface_t* picture { nullptr }; // borrowed from the toolkit's image
    double pictureScale { 1 };
    std::string text {};
    // Set for Text ops alone. Copies of an Op share the pointer, and the Scene that ends up
    // holding the Op frees it.
    PangoFontDescription* font { nullptr };
    int alignment { 0 }; // 0 left, 1 centre, 2 right
    bool fromTop { false }; // else centred in its height, as a label is
};

// Owns the font descriptions of its ops, so it is filled in place and passed by reference; a
// copied Scene would free the same descriptions a second time.
struct Scene {
    std::vector<Op> ops;
    double width { 320 }, height { 480 }, scale { 2 };
    std::vector<std::shared_ptr<gfx::Image>> kept; // keeps the pictures alive
    ~Scene()
    {
        for (Op& op : ops)
            if (op.font)
                pango_font_description_free(op.font);
    }
};

// The caller owns the result; addText hands it to the Scene. The size is set as absolute, in
// device units, so Pango does not multiply it by the font map's resolution: a 12 point font
// becomes 12 * 1024 = 12288 Pango units, which is 12 units of the window's own coordinates.
PangoFontDescription* describe(const gfx::Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, gfx::Font::family());
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    pango_font_description_set_weight(description, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

// Whatever is neither Center nor Right counts as left.
int alignmentOf(gfx::TextAlignment alignment)
{
    return alignment == gfx::TextAlignment::Center ? 1 : alignment == gfx::TextAlignment::Right ? 2 : 0;
}

// A missing or empty image adds no op, so drawBare can use op.picture without a null check.
void addPicture(Scene& scene, const std::shared_ptr<gfx::Image>& image, const ui::Rect& at)
{
    if (!image || image->isEmpty())
        return;
    Op op { Op::Kind::Picture, at.x(), at.y(), at.width(), at.height() };
    op.picture = image->surface();
    // The op holds a bare surface pointer; this shared pointer keeps the surface valid even if the
    // view later drops or changes its image.
    scene.kept.push_back(image);
    scene.ops.push_back(op);
}

void addText(Scene& scene, const std::string& text, const gfx::Font& font, const gfx::Color& color,
             gfx::TextAlignment alignment, const ui::Rect& at)
{
    // Empty text adds no op, so a caller must not assume that the last op in the scene is the one
    // it just asked for.
    if (text.empty())
        return;
    Op op { Op::Kind::Text, at.x(), at.y(), at.width(), at.height(), color.r(), color.g(), color.b(), color.a() };
    op.text = text;
    op.font = describe(font);
    op.alignment = alignmentOf(alignment);
    scene.ops.push_back(op);
}

// Walks the tree depth first and appends ops in painting order: a view's background, its content,
// then its subviews, so later ops cover earlier ones just as children cover their parent.
void record(Scene& scene, ui::View& view, const ui::View& window)
{
    // Returning here leaves out the whole subtree, since the children of a hidden or fully
    // transparent view do not show either.
    if (view.isHidden() || view.alpha() <= 0)
        return;
    // Each rectangle is put into window coordinates now, so that drawBare needs no nested
    // transforms.
    const ui::Rect at = view.convertRectToView(view.bounds(), &window);
    const gfx::Color& background = view.backgroundColor();
    if (!background.isClear())
        scene.ops.push_back({ Op::Kind::Fill, at.x(), at.y(), at.width(), at.height(), background.r(), background.g(),
                              background.b(), background.a() });
    // At most one branch runs for a view. A button gives only its background picture here; labels
    // and image views inside it are picked up by the walk over subviews. An empty text field shows
    // its placeholder in grey 0.7, a filled one its text in black.
    if (auto* image = dynamic_cast<ui::ImageView*>(&view))
        addPicture(scene, image->image(), at);
    else if (auto* button = dynamic_cast<ui::Button*>(&view))
        addPicture(scene, button->currentBackgroundImage(), at);
    else if (auto* label = dynamic_cast<ui::Label*>(&view))
        addText(scene, label->text(), label->font(), label->textColor(), label->textAlignment(), at);
    else if (auto* field = dynamic_cast<ui::TextField*>(&view))
        addText(scene, field->text().empty() ? field->placeholder() : field->text(), field->font(),
                gfx::Color::fromWhite(field->text().empty() ? 0.7 : 0), gfx::TextAlignment::Left, at);
    for (const auto& child : view.subviews())
        record(scene, *child, window);
}

void addFill(Scene& scene, double x, double y, double w, double h, const gfx::Color& color)
{
    scene.ops.push_back({ Op::Kind::Fill, x, y, w, h, color.r(), color.g(), color.b(), color.a() });
}

// The status bar the toolkit draws over a window: its band, four signal
// bars, carrier, time, the battery and its percentage.
void recordStatusBar(Scene& scene)
{
    const ui::Application& application = ui::Application::shared();
    if (application.isStatusBarHidden())
        return;
    const ui::Rect frame = application.statusBarFrame();
    const bool light = application.statusBarStyle() == ui::StatusBarStyle::Default;
    const gfx::Color ink = light ? gfx::Color::fromWhite(0.1) : gfx::Color::white();
    addFill(scene, frame.x(), frame.y(), frame.width(), frame.height(),
            light ? gfx::Color::fromWhite(0.82) : gfx::Color::black());
    double x = frame.minX() + 5;
    // The bars share a baseline at three quarters of the band's height and grow upwards. For a
    // band 20 high at y 0 the baseline is 15, the heights are 3, 5, 7, 9 and the tops 12, 10, 8,
    // 6. Each bar is 3 wide with a gap of 1, and x ends up where the carrier name takes its offset
    // from.
    for (int i = 0; i < 4; ++i) {
        addFill(scene, x, frame.minY() + frame.height() * 0.75 - (3 + 2 * i), 3, 3 + 2 * i, ink);
        x += 4;
    }
    const gfx::Font font = gfx::Font::boldSystem(12);
    const double y = frame.minY() + 3;
    const double h = frame.height() - 4;
    char percent[8];
    // Rounded rather than cut off, so a level whose product falls just under 29 still reads 29%.
    // The longest normal text, 100%, takes five bytes with its terminator.
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(std::lround(application.batteryLevel() * 100)));
    const std::pair<std::string, ui::Rect> texts[] = {
        { application.carrierName(), { x + 4, y, 110, h } },
        { ui::statusBarTime(platform::Clock::now()), { frame.midX() - 40, y, 80, h } },
        { percent, { frame.maxX() - 73, y, 40, h } },
    };
    // The alignment steps left, centre, right along with the loop, so the array has to stay in the
    // order carrier, time, percentage.
    gfx::TextAlignment alignment = gfx::TextAlignment::Left;
    for (const auto& [text, at] : texts) {
        addText(scene, text, font, ink, alignment, at);
        // With an empty carrier name addText appends nothing and this marks the last signal bar
        // instead, which does no harm because a Fill does not read fromTop.
        scene.ops.back().fromTop = true;
        alignment = alignment == gfx::TextAlignment::Left ? gfx::TextAlignment::Center : gfx::TextAlignment::Right;
    }
    // Measured from the right edge: in a band 320 wide the percentage ends at 287, the battery
    // spans 291 to 315, and its 2 point tip follows directly up to 317.
    addFill(scene, frame.maxX() - 29, frame.minY() + 5, 24, 11, ink);
    addFill(scene, frame.maxX() - 5, frame.minY() + 8, 2, 4, ink);
}

// Built on the first call and kept for the life of the program, so frames after that do not pay
// for a new context. Metrics hinting is off to keep glyph advances from being rounded to whole
// pixels, which would change text widths and where the ellipsis falls.
PangoContext* barePangoContext()
{
    static PangoContext* const context = [] {
        PangoContext* made = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(made, options);
        // Pango has taken its own copy of the options, so they can be freed here.
        cairo_font_options_destroy(options);
        return made;
    }();
    return context;
}

// The bare program: one image surface, the fills, pictures and texts.
cairo_surface_t* drawBare(const Scene& scene)
{
    // The size is in pixels: 320 x 480 points at scale 2 make a surface of 640 x 960. The caller
    // must destroy the surface that is returned.
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(scene.width * scene.scale), static_cast<int>(scene.height * scene.scale));
    cairo_t* cr = cairo_create(surface);
    // From here on coordinates are window points, the unit in which the ops were recorded.
    cairo_scale(cr, scene.scale, scene.scale);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // One layout serves all texts of the frame. Each Text op therefore sets font, width, alignment
    // and text anew, or it would inherit them from the text before it.
    PangoLayout* layout = pango_layout_new(barePangoContext());
    for (const Op& op : scene.ops) {
        switch (op.kind) {
        case Op::Kind::Fill:
            cairo_set_source_rgba(cr, op.r, op.g, op.b, op.a);
            cairo_rectangle(cr, op.x, op.y, op.w, op.h);
            cairo_fill(cr);
            break;
        case Op::Kind::Picture: {
            const int pw = cairo_image_surface_get_width(op.picture);
            const int ph = cairo_image_surface_get_height(op.picture);
            // Dividing by a zero size would give Cairo an invalid matrix and put the context into
            // an error state, in which the rest of the frame would silently not be drawn. The
            // break leaves the switch, and the loop goes on with the next op.
            if (pw <= 0 || ph <= 0)
                break;
            // The clip, offset and scale below belong to this picture alone; without the matching
            // restore they would pile up on the ops that follow.
            cairo_save(cr);
            cairo_rectangle(cr, op.x, op.y, op.w, op.h);
            cairo_clip(cr);
            cairo_translate(cr, op.x, op.y);
            // Stretches the picture to its rectangle. An 80 pixel wide picture in a 40 point wide
            // view gets a factor of 0.5, which at screen scale 2 is one picture pixel per surface
            // pixel. The translation comes first so that it is counted in points and not in
            // picture pixels.
            cairo_scale(cr, op.w / pw, op.h / ph);
            cairo_set_source_surface(cr, op.picture, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            break;
        }
        case Op::Kind::Text: {
            pango_layout_set_font_description(layout, op.font);
            // Ellipsis and alignment both work against this width; without one there would be
            // nothing to cut at or to centre in.
            pango_layout_set_width(layout, static_cast<int>(op.w * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_alignment(layout, op.alignment == 1   ? PANGO_ALIGN_CENTER
                                                   : op.alignment == 2 ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
            pango_layout_set_text(layout, op.text.data(), static_cast<int>(op.text.size()));
            int width = 0, height = 0;
            pango_layout_get_pixel_size(layout, &width, &height);
            cairo_set_source_rgba(cr, op.r, op.g, op.b, op.a);
            // A label's text is centred by its measured height: 20 high in a view 40 high, it
            // starts 10 below the view's top. Status bar texts start at their top instead.
            cairo_move_to(cr, op.x, op.fromTop ? op.y : op.y + (op.h - height) / 2);
            pango_cairo_update_layout(cr, layout);
            pango_cairo_show_layout(cr, layout);
            break;
        }
        }
    }
    g_object_unref(layout);
    // Drops only the context's reference to the surface; the one from its creation passes to the
    // caller.
    cairo_destroy(cr);
    return surface;
}

// Keeps the windows and controllers alive for the whole run, next to the scenes recorded from
// them.
struct Screens {
    std::shared_ptr<ui::Window> loginWindow, gridWindow;
    std::shared_ptr<ui::NavigationController> login, grid;
    Scene loginScene, gridScene;
};

Screens& screens()
{
    static Screens shared;
    return shared;
}

// Nine entries, each written as title and then picture file; the last has an empty title.
// showScreens creates nine controllers to go with them.
platform::Array homeIcons()
{
    const char* const modules[][2] = {
        { "通讯录", "address_button.png" },  { "通话记录", "call_button.png" },
        { "企业助理", "assistant_button.png" }, { "待办事项", "todo_button.png" },
        { "项目组", "group_button.png" },     { "快捷提醒", "quickly_rem_button.png" },
        { "企业公告", "notice_button.png" },   { "个人信息", "personal_button.png" },
        { "", "more_button.png" },
    };
    platform::Array icons;
    for (const auto& module : modules)
        icons.push_back(platform::Dictionary { { "icon", module[1] }, { "title", module[0] } });
    return icons;
}

bool showScreens()
{
    Screens& s = screens();
    // Fixed before the controllers are made, so that the screens do not depend on the connection
    // of the machine running the benchmark.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
    s.loginWindow = std::make_shared<ui::Window>();
    s.loginWindow->makeKeyAndVisible();
    auto login = LoginViewController::init();
    // Done before the controller is shown, because the login screen has to stay as it is while it
    // is recorded and timed.
    login->cancelAutoLogin();
    s.login = ui::NavigationController::initWithRootViewController(login);
    ui::ScreenDriver::show(*s.loginWindow, s.login);
    ui::ScreenDriver::settle();

    s.gridWindow = std::make_shared<ui::Window>();
    auto grid = MainViewController::initWithCustomConfig(homeIcons());
    std::vector<std::shared_ptr<ui::ViewController>> areas;
    // Plain controllers stand behind the icons, one for each entry of homeIcons; only the grid
    // itself is drawn.
    for (int i = 0; i < 9; ++i)
        areas.push_back(std::make_shared<ui::ViewController>());
    grid->setViewControllers(areas);
    s.grid = ui::NavigationController::initWithRootViewController(grid);
    ui::ScreenDriver::show(*s.gridWindow, s.grid);
    ui::ScreenDriver::settle();

    for (auto [window, scene] : { std::pair { s.loginWindow.get(), &s.loginScene },
                                  std::pair { s.gridWindow.get(), &s.gridScene } }) {
        // Layout has to be up to date before record reads the rectangles, or the bare side would
        // draw at places the toolkit does not use.
        window->layoutIfNeeded();
        // Both sides must fill the same number of pixels, so the scene takes the screen's scale
        // and the window's size rather than its defaults.
        scene->scale = ui::Screen::main().scale();
        scene->width = window->bounds().width();
        scene->height = window->bounds().height();
        record(*scene, *window, *window);
        recordStatusBar(*scene);
        // With no ops the bare side would time a blank black surface and the ratio would mean
        // nothing, so the run is given up.
        if (scene->ops.empty())
            return false;
    }
    return true;
}

void toolkit(benchmark::State& state, ui::Window& window)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::renderToImage(window));
}

// The surface is created and destroyed inside the timed loop, so the memory for each frame counts
// as part of the bare cost. The counter reports how many ops a frame replays.
void bare(benchmark::State& state, const Scene& scene)
{
    for (auto _ : state) {
        cairo_surface_t* surface = drawBare(scene);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_surface_destroy(surface);
    }
    state.counters["drawn"] = static_cast<double>(scene.ops.size());
}

// Registration uses the function's name, and main looks up that name with _median added. Renaming
// a case means changing its string in main too.
void BM_LoginScreenToolkit(benchmark::State& state) { toolkit(state, *screens().loginWindow); }
BENCHMARK(BM_LoginScreenToolkit)->Unit(benchmark::kMicrosecond);
void BM_LoginScreenBare(benchmark::State& state) { bare(state, screens().loginScene); }
BENCHMARK(BM_LoginScreenBare)->Unit(benchmark::kMicrosecond);
void BM_HomeGridToolkit(benchmark::State& state) { toolkit(state, *screens().gridWindow); }
BENCHMARK(BM_HomeGridToolkit)->Unit(benchmark::kMicrosecond);
void BM_HomeGridBare(benchmark::State& state) { bare(state, screens().gridScene); }
BENCHMARK(BM_HomeGridBare)->Unit(benchmark::kMicrosecond);

// Both PNG cases end in this one file, so each of them replaces an existing picture from its
// second write on.
std::string pngPath()
{
    return platform::DeviceRoot::path() + "/screen.png";
}

void BM_FullScreenPng(benchmark::State& state)
{
    // Rendered once outside the loop; only encoding and writing are timed.
    const std::shared_ptr<gfx::Image> picture = ui::renderToImage(*screens().loginWindow);
    for (auto _ : state)
        benchmark::DoNotOptimize(picture->writePNG(pngPath()));
}
BENCHMARK(BM_FullScreenPng)->Unit(benchmark::kMillisecond);

// Written as writePNG writes, whole or not at all: into a file beside its
// place, then renamed over it. A write over the file in place costs the file
// system less than a rename over it, and that is not the toolkit's cost.
void BM_FullScreenPngBare(benchmark::State& state)
{
    const std::shared_ptr<gfx::Image> picture = ui::renderToImage(*screens().loginWindow);
    const std::string path = pngPath();
    const std::string beside = path + ".new";
    for (auto _ : state) {
        // The rename runs only if the whole picture was written, so a failed write leaves the
        // earlier file in place. Both names are in the same directory, which keeps the rename
        // within one file system.
        const bool written = cairo_surface_write_to_png(picture->surface(), beside.c_str()) == CAIRO_STATUS_SUCCESS
            && std::rename(beside.c_str(), path.c_str()) == 0;
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_FullScreenPngBare)->Unit(benchmark::kMillisecond);

// Lays out a PNG chunk: the length of the data alone, a type of exactly four characters, the data,
// and a CRC.
void appendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    // Most significant byte first, as PNG requires: 60000 is written as 00 00 EA 60.
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(std::uint8_t((v >> s) & 0xff));
    };
    be32(std::uint32_t(data.size()));
    // Taken after the length field because the CRC covers type and data but not the length. For
    // the empty IEND chunk it covers just the four type bytes.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A valid 1-bit grey PNG of 60000 x 60000 pixels, every row present: about
// 440 KB that a loader would inflate to 450 MB before knowing better.
const std::vector<std::uint8_t>& hugePng()
{
    static const std::vector<std::uint8_t> png = [] {
        constexpr std::uint32_t kSide = 60000;
        std::vector<std::uint8_t> out { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        std::vector<std::uint8_t> header;
        for (std::uint32_t v : { kSide, kSide })
            for (int s = 24; s >= 0; s -= 8)
                header.push_back(std::uint8_t((v >> s) & 0xff));
        // Bit depth 1 and colour type 0 for grey, then compression, filter and interlace methods
        // at 0. With the two sides this makes the 13 bytes an IHDR must have.
        header.insert(header.end(), { 1, 0, 0, 0, 0 });
        appendChunk(out, "IHDR", header);
        // 1 + 60000 / 8 = 7501 bytes. The same row is fed 60000 times, which makes 450,060,000
        // bytes before compression, though only this one row is held in memory.
        std::vector<std::uint8_t> row(1 + kSide / 8, 0); // filter byte, then the pixels
        std::vector<std::uint8_t> packed;
        std::vector<std::uint8_t> chunk(1 << 16);
        z_stream stream {};
        deflateInit(&stream, Z_BEST_COMPRESSION);
        // Runs one step past the last row: steps 0 to 59999 feed a row each, and step 60000 feeds
        // nothing and asks deflate to finish the stream.
        for (std::uint32_t y = 0; y <= kSide; ++y) {
            const bool last = y == kSide;
            stream.next_in = last ? nullptr : row.data();
            stream.avail_in = last ? 0 : uInt(row.size());
            // A completely filled chunk means deflate may hold more output, so it is called again;
            // once room is left over, this step's input has been used up. Only the filled part of
            // the chunk is appended.
            do {
                stream.next_out = chunk.data();
                stream.avail_out = uInt(chunk.size());
                deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                packed.insert(packed.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
        appendChunk(out, "IDAT", packed);
        appendChunk(out, "IEND", {});
        return out;
    }();
    return png;
}

// A 320 x 480 picture as a message would carry it.
const std::vector<std::uint8_t>& screenSizedPng()
{
    // Encoded once by the toolkit itself. The same bytes serve as the decode baseline and as the
    // picture decoded before the fault check.
    static const std::vector<std::uint8_t> png = [] {
        auto context = gfx::DrawingContext::createBitmap({ 320, 480 });
        context->fillRect({ 0, 0, 320, 480 }, gfx::Color::blue());
        context->fillRect({ 20, 40, 280, 200 }, gfx::Color::red());
        context->fillRect({ 60, 300, 200, 120 }, gfx::Color::white());
        return context->makeImage()->pngData();
    }();
    return png;
}

void BM_RefuseHugePng(benchmark::State& state)
{
    // Fetched before the loop, so that building and compressing the picture is not timed.
    const auto& png = hugePng();
    for (auto _ : state) {
        auto image = gfx::Image::fromData(png);
        // A refusal comes back as an empty image. If the picture is decoded after all, the case is
        // marked as an error so that its time does not pass for a refusal.
        if (!image->isEmpty())
            state.SkipWithError("the 60000 x 60000 picture was decoded");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_RefuseHugePng)->Unit(benchmark::kMicrosecond);

void BM_DecodeScreenSizedPng(benchmark::State& state)
{
    const auto& png = screenSizedPng();
    for (auto _ : state)
        benchmark::DoNotOptimize(gfx::Image::fromData(png));
}
BENCHMARK(BM_DecodeScreenSizedPng)->Unit(benchmark::kMicrosecond);

// The announcement page as the development server serves it: a load script
// that defines the reply function, the text, the replies, a link.
constexpr const char* kAnnouncementUrl = "http://127.0.0.1:8080/notice/detail.html?id=1&version=2&token=t";
// The load script takes its fields from the query of the URL above, so the two belong together:
// with id=1 the added paragraph ends in 1. The benchmarks run this script but do not call
// getResult, so its request is not part of the time.
constexpr const char* kAnnouncementPage = R"HTML(<html><head><meta charset="utf-8"><title>季度总结会议通知</title>
<script>
var fields = {};
(location.href.split('?')[1] || '').split('&').forEach(function (part) {
  var at = part.indexOf('=');
  if (at > 0) fields[part.substring(0, at)] = decodeURIComponent(part.substring(at + 1));
});
function getResult(reply) {
  var sent = new XMLHttpRequest();
  sent.open('POST', '/notice/reply.json', false);
  sent.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
  sent.send('id=' + encodeURIComponent(fields.id) + '&reply=' + reply);
  return sent.status === 200 ? 1 : 0;
}
var opened = document.createElement('p');
opened.textContent = '公告编号 ' + fields.id;
document.body.appendChild(opened);
</script></head><body><h1>季度总结会议通知</h1>
<p>各部门同事：本季度总结会议定于下周三下午两点在三楼大会议室召开，请各部门负责人准备本部门的工作总结，
会议预计两个小时。无法参加的同事请提前向部门负责人请假，并在会后查阅会议纪要。</p>
<div id="replies"><p>回复：收到</p><p>回复：准时参加</p></div>
<p><a href="http://127.0.0.1:8080/help/index.html">使用帮助</a></p></body></html>)HTML";

// The page's text drawn as the web view draws it: one layout at the page's
// width, its coloured and linked stretches marked.
void drawShown(const std::string& text, const std::vector<ui::PageDocument::StyledRun>& runs)
{
    auto context = gfx::DrawingContext::createBitmap({ 320, 480 }, ui::Screen::main().scale());
    // 304 is the page width of 320 less a margin of 8 on either side; the drawing box below is 480
    // less the same two margins, 464 high.
    gfx::TextLayout layout(text, gfx::Font::system(16), { 304, 0 });
    // A link is marked even without a colour of its own and falls back to black; other runs are
    // tinted only if they carry a colour. This has to come before the draw call that uses it.
    for (const auto& run : runs) {
        if (run.link)
            layout.markRange(run.begin, run.end, run.color.value_or(gfx::Color::black()));
        else if (run.color)
            layout.tintRange(run.begin, run.end, *run.color);
    }
    layout.draw(*context, { 8, 8, 304, 464 }, gfx::Color::black());
    benchmark::DoNotOptimize(context.get());
}

// Between two pages, longer than the host waits before it starts a spare.
constexpr double kPageQuiet = 0.12;

// Through the page's process, with a spare one started beforehand.
void BM_AnnouncementPageProcess(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The spare the last page left behind has started, and the pages
        // have been as quiet as on the other side.
        const auto quiet = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPageQuiet);
        // The quiet period was started before this wait, so time spent waiting for the spare
        // counts towards it: if the spare takes 0.05 s, the next wait lasts only the remaining
        // 0.07 s. Both waits fall in the paused stretch.
        platform::RunLoop::main().runUntil([] { return ui::PageHost::spareReady(); }, 10);
        platform::RunLoop::main().runUntil([&] { return std::chrono::steady_clock::now() >= quiet; }, kPageQuiet);
        state.ResumeTiming();
        bool ran = false;
        auto host = std::make_unique<ui::PageHost>(kAnnouncementPage, kAnnouncementUrl);
        // Set before the scripts are started, so that the change they cause cannot be missed. The
        // flag it writes is declared before the host and therefore outlives it.
        host->setChangeHandler([&] { ran = true; });
        host->runPageScripts();
        platform::RunLoop::main().runUntil([&] { return ran; }, 10);
        drawShown(host->shownText(), host->shownRuns());
        // Released while the clock is running, so giving up the page is part of the cost, as the
        // engine's destruction is in the other case.
        host.reset();
    }
}
BENCHMARK(BM_AnnouncementPageProcess)->Unit(benchmark::kMicrosecond);

// The same page read, run and drawn in this process, after the same quiet
// moment: the other side's spare starts only once the pages have been quiet,
// and a page opened after a pause pays for the idle core either way (about a
// millisecond here), which is not what the process costs.
void BM_AnnouncementPageInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The condition is never true, so the run loop turns for the full quiet period.
        platform::RunLoop::main().runUntil([] { return false; }, kPageQuiet);
        state.ResumeTiming();
        web::PageEngine engine(kAnnouncementUrl, ui::PageHost::defaultLimits(), nullptr);
        engine.read(kAnnouncementPage);
        engine.runPageScripts();
        const auto shown = engine.shown();
        drawShown(shown.text, shown.runs);
    }
}
BENCHMARK(BM_AnnouncementPageInProcess)->Unit(benchmark::kMicrosecond);

// What starting a page process costs: the program started, its channel
// found closed, and reaped. Reported, no target.
void BM_PageProgramStart(benchmark::State& state)
{
    const std::string program = ui::PageHost::programPath();
    const std::string parent = std::to_string(getpid());
    for (auto _ : state) {
        int pair[2];
        // Close-on-exec matters here: if the child kept its own copy of pair[0], it would not see
        // the channel close when this process closes its ends.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            state.SkipWithError("no socket pair");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicate at descriptor 3 does not carry the close-on-exec flag, so it is the end
        // the page program starts with.
        posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
        char* arguments[] = { const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()), nullptr };
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pair[1]);
        ::close(pair[0]);
        // posix_spawn returns the error number itself. The file actions and both socket ends are
        // already released above, so leaving the loop here leaks neither.
        if (failed != 0) {
            state.SkipWithError("the page program did not start");
            break;
        }
        int status = 0;
        // Blocks until the program has exited, which puts its whole life into the measured time,
        // and keeps finished children from piling up as zombies.
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_PageProgramStart)->Unit(benchmark::kMicrosecond);

// The memory a frame of the login screen faults in once a picture has been
// decoded (which fixes the allocator's thresholds), against the frame's own
// pixels: a frame whose memory the allocator gave back at the last free pays
// for every page of it again.
int frameAfterDecodeFaults(std::ostream& out)
{
    benchmark::DoNotOptimize(gfx::Image::fromData(screenSizedPng()));
    ui::Window& window = *screens().loginWindow;
    // This frame is not counted: it takes the one-time costs and leaves the allocator with freed
    // frame memory. Only the next frame shows whether that memory was kept.
    benchmark::DoNotOptimize(ui::renderToImage(window));
    const auto minorFaults = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        // A running total for the whole process, so only the difference between two readings says
        // anything about one frame.
        return usage.ru_minflt;
    };
    const long before = minorFaults();
    benchmark::DoNotOptimize(ui::renderToImage(window));
    // Faults times page size, in KiB: 100 faults on 4096 byte pages are 400 KiB.
    const double faulted = double(minorFaults() - before) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
    const double scale = ui::Screen::main().scale();
    // Four bytes a pixel: 320 x 480 points at scale 2 are 640 * 960 * 4 bytes, or 2400 KiB, which
    // puts the limit at 600 KiB, 150 pages of 4096 bytes.
    const double pixels = window.bounds().width() * scale * window.bounds().height() * scale * 4 / 1024.0;
    const bool pass = faulted < pixels / 4;
    char line[200];
    std::snprintf(line, sizeof line,
                  "drawing_bench: a login frame after a picture's decode faults in %.0f KiB, its pixels take %.0f KiB, "
                  "limit a quarter: %s\n",
                  faulted, pixels, pass ? "PASS" : "FAIL");
    out << line;
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Each case five times, interleaved with its baseline, judged by the
    // median: one run of a case a few tens of milliseconds long is decided
    // by whatever else the machine does meanwhile.
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("drawing");
    // The screens are built only if the scratch device is ready. The device object is local to
    // main and so lasts until the benchmarks are done.
    if (!device.ready() || !showScreens()) {
        bench::complain("drawing_bench: the screens could not be shown\n");
        return 1;
    }
    // Made before standard output is silenced; the fault check's line is written through its out()
    // as well.
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each entry names the measured case, its baseline and the largest allowed ratio: medians of
    // 3.0 and 2.4 ms give 1.25, within 1.5.
    const int code = bench::checkTargets("drawing_bench", reporter,
                                         { { "BM_LoginScreenToolkit_median", "BM_LoginScreenBare_median", 1.5 },
                                           { "BM_HomeGridToolkit_median", "BM_HomeGridBare_median", 1.5 },
                                           { "BM_FullScreenPng_median", "BM_FullScreenPngBare_median", 1.1 },
                                           { "BM_RefuseHugePng_median", "BM_DecodeScreenSizedPng_median", 2.0 },
                                           { "BM_AnnouncementPageProcess_median",
                                             "BM_AnnouncementPageInProcess_median", 2.0 } });
    // Runs even when a target was missed, so that both results are printed; a missed target then
    // decides the exit code ahead of this one.
    const int faults = frameAfterDecodeFaults(reporter.out());
    benchmark::Shutdown();
    return code != 0 ? code : faults;
}
