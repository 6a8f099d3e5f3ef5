#pragma once
// The conversation with its tail bar and text bar: the chief assistant 小薇
// (id 7) with its conversation open, the bars' pictures in the skin, and a
// loopback server that takes text and voice messages.

#include "app/assistant/AssistantSessionViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace tailbar_test {

using Session = AssistantSessionViewController;
inline constexpr const char* kTextSendPath = "/message/textsend.json";
inline constexpr const char* kVoiceSendPath = "/message/audiosend.json";

class TailBarTest : public assistantscreen_test::AssistantScreenTest {
public:
    void SetUp() override
    {
        AssistantScreenTest::SetUp();
        for (const char* name : { "Corvela_assistant_Horn_00.png", "Corvela_assistant_Horn_01.png",
                                  "Corvela_assistant_Horn_02.png", "Corvela_assistant_Horn_03.png",
                                  "Corvela_assistant_Horn_bg.png", "sound_icon.png", "message_icon.png",
                                  "call_icon.png", "sound_bg.png" })
            writeSkinImage(name, screentest::kButtonRed, { 20, 20 });
        const auto sent = testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":""}})");
        server.route("POST", kTextSendPath, sent);
        server.route("POST", kVoiceSendPath, sent);
        chief = storeAssistant("7", "小薇", 2);
    }

    void TearDown() override
    {
        ui::Keyboard::reset();
        AssistantScreenTest::TearDown();
    }

    std::shared_ptr<Session> open()
    {
        auto screen = Session::initWithAssistantData(rowOf("7"));
        show(screen);
        return screen;
    }

    static ui::Button& button(Session& screen, int tag)
    {
        auto* found = dynamic_cast<ui::Button*>(screen.m_tailView()->viewWithTag(tag));
        EXPECT_TRUE(found) << tag;
        return *found;
    }

    // The text button, then the 0.3 s until the text bar comes in and the
    // turn of the loop that opens the keyboard.
    void openTextBar(Session& screen)
    {
        ui::Driver::sendControlEvent(button(screen, Session::kTextButtonTag), ui::TouchUpInside);
        loop().advance(Session::timeOfAction);
        loop().poll();
        ASSERT_TRUE(screen.m_sendMessageTextView()->isFirstResponder());
    }

    // Moves the virtual clock on, a small step at a time.
    void pass(double seconds)
    {
        loop().advance(seconds);
        loop().poll();
    }

    std::vector<testserver::Request> sentTo(const std::string& path) const
    {
        std::vector<testserver::Request> found;
        for (const auto& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    static std::shared_ptr<AssistantSessionItem> rowItem(const Session& screen, std::size_t row)
    {
        return screen.m_sessionDataArray().at(row).at("SessionItem").objectAs<AssistantSessionItem>();
    }

    std::shared_ptr<AssistantEntity> chief;
};

} // namespace tailbar_test
