#pragma once
// Fixture for the screen toolkit's tests: the default screen, no recorded
// animations, the keyboard down, and a visible key window to put views in.

#include "platform/core/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace test {

class UiTest : public testing::Test {
public:
    void SetUp() override
    {
        ui::Screen::main().reset();
        ui::Animation::reset();
        ui::Keyboard::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        window.reset();
        ui::Keyboard::reset();
        ui::Animation::reset();
    }

    template <class T, class... Args> std::shared_ptr<T> add(ui::View& parent, Args&&... args)
    {
        auto view = std::make_shared<T>(std::forward<Args>(args)...);
        parent.addSubview(view);
        return view;
    }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }

    std::shared_ptr<ui::Window> window;
};

} // namespace test
