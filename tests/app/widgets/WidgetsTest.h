#pragma once
// Fixture for the shared views: the default 320 x 480 screen, a fresh
// application whose delegate owns a visible key window, no recorded
// animations and an empty skin image cache.

#include "app/shell/SkinManager.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace test {

class WidgetsTest : public testing::Test {
public:
    void SetUp() override
    {
        ui::Screen::main().reset();
        ui::Animation::reset();
        ui::Application::shared().reset();
        auto delegate = std::make_shared<ui::ApplicationDelegate>();
        window = std::make_shared<ui::Window>();
        delegate->setWindow(window);
        ui::Application::shared().setDelegate(delegate);
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        ui::ViewController::setRootViewController(*window, nullptr);
        window.reset();
        platform::RunLoop::main().poll();
        ui::Application::shared().reset();
        ui::Animation::reset();
        ui::Screen::main().reset();
        SkinManager::resetCache();
        platform::DeviceRoot::setBundleDirectory({});
    }

    std::shared_ptr<ui::Window> window;
};

} // namespace test
