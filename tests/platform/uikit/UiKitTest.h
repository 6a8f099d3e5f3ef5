#pragma once
// Fixture for the screen and table tests: the default screen, a fresh
// application, no alerts, sheets, toasts or recorded animations, and a
// visible key window. Also a screen that logs its life to a shared list.

#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

class LoggingScreen;

class UiKitTest : public testing::Test {
public:
    void SetUp() override
    {
        ui::Screen::main().reset();
        ui::Animation::reset();
        ui::Keyboard::reset();
        ui::Application::shared().reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        ui::ViewController::setRootViewController(*window, nullptr);
        ui::PopupPanel::reset();
        ui::Toast::reset();
        ui::WebView::setLoadOutcome({});
        ui::WebView::setScriptEvaluator({});
        ui::WebView::setFetchesPages(false);
        window.reset();
        // Screens released "later" go now, before the next test's state.
        loop().poll();
        ui::Application::shared().reset();
        ui::Keyboard::reset();
        ui::Animation::reset();
    }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }

    // A LoggingScreen named `name` that logs to `log`.
    std::shared_ptr<LoggingScreen> screen(const std::string& name);

    // Lifecycle calls of LoggingScreens; outlives every screen of a test.
    std::vector<std::string> log;
    std::shared_ptr<ui::Window> window;
};

// Whether two colours agree but for rounding (alpha aside).
inline bool sameColor(const ui::Color& a, const ui::Color& b)
{
    return std::abs(a.r() - b.r()) <= 0.05 && std::abs(a.g() - b.g()) <= 0.05 && std::abs(a.b() - b.b()) <= 0.05;
}

// How many pixels of `rect` (points, drawn at `scale` pixels per point) match.
inline int countPixels(const ui::Image& image, const ui::Rect& rect, double scale,
    const std::function<bool(const ui::Color&)>& match)
{
    int count = 0;
    for (int y = int(rect.minY() * scale); y < int(rect.maxY() * scale); ++y) {
        for (int x = int(rect.minX() * scale); x < int(rect.maxX() * scale); ++x) {
            if (match(image.pixelAt(x, y)))
                ++count;
        }
    }
    return count;
}

// A screen that writes "<name> <event>" to a log for every lifecycle call.
class LoggingScreen : public ui::ViewController {
public:
    LoggingScreen(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
        setTitle(m_name);
    }

    void viewDidLoad() override { note("didLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void viewDidUnload() override { note("didUnload"); }

    const std::string& name() const { return m_name; }

private:
    void note(const char* event) { m_log.push_back(m_name + " " + event); }

    std::string m_name;
    std::vector<std::string>& m_log;
};

inline std::shared_ptr<LoggingScreen> UiKitTest::screen(const std::string& name)
{
    return std::make_shared<LoggingScreen>(name, log);
}

} // namespace test
