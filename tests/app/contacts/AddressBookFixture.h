#pragma once
// A fixture for the address-book bridge and its readers: the stand-in's
// access settings forgotten, people written straight into the book of the
// test's device root, and a key window for the access alert.

#include "app/shell/ConsoleBuffer.h"
#include "platform/core/RunLoop.h"
#include "platform/device/AddressBook.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Window.h"
#include "tests/app/contacts/DeviceBook.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace contactstest {

class AddressBookFixture : public testing::Test {
protected:
    void SetUp() override
    {
        platform::AddressBook::resetProcessState();
        ui::Application::shared().reset();
        ConsoleBuffer::shareSingleton().clearConsole();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        platform::AddressBook::resetProcessState();
        ui::PopupPanel::reset();
        window.reset();
        platform::RunLoop::main().poll();
        ui::Application::shared().reset();
    }

    using Someone = contactstest::Someone;

    // Saved without asking for access, as the device itself would.
    static void store(const std::vector<Someone>& people) { storeInDeviceBook(people); }

    // Everyone in the file, read by a handle of the device.
    static std::vector<platform::AddressBookRecord> stored()
    {
        return platform::AddressBook::createForDevice()->copyAllPeople();
    }

    // The console after lines logged on other threads have arrived.
    static const std::string& console()
    {
        platform::RunLoop::main().poll();
        return ConsoleBuffer::shareSingleton().text();
    }

    std::shared_ptr<ui::Window> window;
};

} // namespace contactstest
