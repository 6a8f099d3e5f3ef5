/*
 * Checks the order in which a screen is looked up by name when an XML element comes with it: an
 * element factory wins, the plain registry is the fallback, and an unknown or empty name gives
 * null. Registrations outlive a single test object, so each name used is removed again after the
 * test.
 */
#include "app/shell/ElementScreens.h"

#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace {

// A type of its own, so that a dynamic cast tells which registry made the screen.
class TakesElement : public ui::ViewController {
public:
    std::string title;
};

class ElementScreensTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Each name is removed from both registries, though two of them are registered in only
        // one.
        for (const char* name : { "Both", "PlainOnly", "ElementOnly" }) {
            ElementScreens::unregisterClass(name);
            ui::ScreenRegistry::unregisterClass(name);
        }
    }

    const std::shared_ptr<platform::XmlDocument> doc = platform::XmlDocument::parse(R"(<root><Item Title="会议提醒"/></root>)");
};

TEST_F(ElementScreensTest, ElementFactoryFirstThenPlainRegistryThenNothing)
{
    ASSERT_NE(doc, nullptr);
    const auto element = doc->elementsForXPath("//root/Item").at(0);
    const auto withElement = [](const platform::XmlElement& e) {
        auto screen = std::make_shared<TakesElement>();
        screen->title = e.stringValue("Title");
        return screen;
    };
    ElementScreens::registerFactory("Both", withElement);
    // Had the plain registry won for this name, the cast to TakesElement below would give null.
    ui::ScreenRegistry::registerClass<ui::ViewController>("Both");
    ElementScreens::registerFactory("ElementOnly", withElement);
    ui::ScreenRegistry::registerClass<ui::ViewController>("PlainOnly");

    for (const char* name : { "Both", "ElementOnly" }) {
        auto screen = std::dynamic_pointer_cast<TakesElement>(ElementScreens::create(name, element));
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_EQ(screen->title, "会议提醒");
    }
    auto plain = ElementScreens::create("PlainOnly", element);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<TakesElement>(plain), nullptr);
    EXPECT_EQ(ElementScreens::create("Nobody", element), nullptr);
    EXPECT_EQ(ElementScreens::create("", element), nullptr);

    ElementScreens::unregisterClass("ElementOnly");
    EXPECT_FALSE(ElementScreens::isRegistered("ElementOnly"));
    // The name was never in the plain registry, so no fallback remains.
    EXPECT_EQ(ElementScreens::create("ElementOnly", element), nullptr);
}

} // namespace
