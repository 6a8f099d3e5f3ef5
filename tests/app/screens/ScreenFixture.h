#pragma once
// Fixture for the shell's shared screens: a bundle of its own whose skin
// images are plain colours (so a rendered picture shows which image is
// where), the default 320 x 480 screen, a fresh application, no popups,
// toasts, animations, cached skin images, picture fetch counts or shell
// singletons left over, and a visible key window.

#include "app/shell/SkinManager.h"
#include "app/shell/ConsoleBuffer.h"
#include "app/shell/ConsoleViewController.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/DisMissKeyboard.h"
#include "app/shell/PictureCheck.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Render.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace screentest {

// The colours of the fixture's skin images.
inline const ui::Color kBackgroundGreen = ui::Color::fromRGB255(0, 160, 0);
inline const ui::Color kBarBlue = ui::Color::fromRGB255(0, 0, 200);
inline const ui::Color kBackOrange = ui::Color::fromRGB255(255, 128, 0);
inline const ui::Color kButtonRed = ui::Color::fromRGB255(200, 0, 0);
inline const ui::Color kWaitingGrey = ui::Color::fromRGB255(50, 50, 50);
inline const ui::Color kKeyboardBarGrey = ui::Color::fromRGB255(180, 180, 180);
inline const ui::Color kKeyboardButtonCream = ui::Color::fromRGB255(250, 240, 200);

// Screens are drawn at scale 2 from skin images whose scaled edges blend, so
// their colours take a wider bound than the pixel tolerance.
inline bool near(const ui::Color& a, const ui::Color& b) { return test::near(a, b, 0.06); }

// How many pixels of `rect` (points) of a picture drawn at `scale` are near `color`.
inline int countNear(const ui::Image& image, const ui::Rect& rect, const ui::Color& color, double scale = 2)
{
    int count = 0;
    for (int y = int(rect.minY() * scale); y < int(rect.maxY() * scale); ++y)
        for (int x = int(rect.minX() * scale); x < int(rect.maxX() * scale); ++x)
            if (near(image.pixelAt(x, y), color))
                ++count;
    return count;
}

inline int pixelCount(const ui::Rect& rect, double scale = 2)
{
    return int(rect.width() * scale) * int(rect.height() * scale);
}

// The colour of a picture's middle pixel.
inline ui::Color middleOf(const ui::Image& image)
{
    return image.pixelAt(image.pixelWidth() / 2, image.pixelHeight() / 2);
}

class ScreenTest : public testing::Test {
public:
    void SetUp() override
    {
        platform::DeviceRoot::setBundleDirectory(bundle.path());
        std::filesystem::create_directories(bundle.file(SkinManager::kSkinFolder));
        writeSkinImage("app_bg.png", kBackgroundGreen, { 320, 480 });
        writeSkinImage("title_bar.png", kBarBlue, { 320, 44 });
        writeSkinImage("getback_button 2.png", kBackOrange, { 50, 30 });
        writeSkinImage("getback_button_down 2.png", kBackOrange, { 50, 30 });
        writeSkinImage("title_button.png", kButtonRed, { 20, 20 });
        writeSkinImage("title_button_down.png", kButtonRed, { 20, 20 });
        writeSkinImage("waitingBG.png", kWaitingGrey, { 120, 120 });
        writeSkinImage("remind_Already_Date_bg1.png", kKeyboardBarGrey, { 320, 47 });
        writeSkinImage("remind_Already_Date_button1.png", kKeyboardButtonCream, { 75, 30 });
        resetShared();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        auto console = ConsoleViewController::shareSingleton();
        if (console->presentingViewController())
            console->dismissViewControllerAnimated(false);
        ui::ViewController::setRootViewController(*window, nullptr);
        window.reset();
        // Screens released "later" go now, before the next test's state.
        loop().poll();
        resetShared();
    }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }

    void writeSkinImage(const std::string& name, const ui::Color& color, ui::Size size)
    {
        writeImage(bundle.file(std::string(SkinManager::kSkinFolder) + "/" + name), color, size);
    }

    static void writeImage(const std::string& path, const ui::Color& color, ui::Size size)
    {
        ASSERT_TRUE(ui::Image::filled(color, size)->writePNG(path)) << path;
    }

    // A short 16-bit mono PCM sound.
    static void writeWav(const std::string& path)
    {
        ASSERT_TRUE(test::writeWav(path, 800, 8000)) << path;
    }

    // Draws `view` and keeps the picture under $CORVELA_RENDER_DIR when set,
    // for a person to look at.
    std::shared_ptr<ui::Image> render(ui::View& view, const std::string& name)
    {
        auto picture = ui::renderToImage(view);
        EXPECT_TRUE(picture->writePNG(output.file(name)));
        if (const char* keep = std::getenv("CORVELA_RENDER_DIR"))
            picture->writePNG(std::string(keep) + "/" + name);
        // What the file holds is what the tests look at.
        return ui::Image::fromFile(output.file(name));
    }

    static void resetShared()
    {
        ui::Screen::main().reset();
        ui::Animation::reset();
        ui::Keyboard::reset();
        ui::Application::shared().reset();
        ui::PopupPanel::reset();
        ui::Toast::reset();
        ui::WebView::setLoadOutcome({});
        ui::WebView::setScriptEvaluator({});
        ui::WebView::setFetchesPages(false);
        SkinManager::resetCache();
        CustomStatueBar::atemptToDealloc();
        DisMissKeyboard::attemptDealloc();
        ConsoleBuffer::shareSingleton().clearConsole();
        picturecheck::forgetFetches();
        picturecheck::forgetPictures();
    }

    test::TempDir bundle;
    test::TempDir output;
    std::shared_ptr<ui::Window> window;
};

} // namespace screentest
