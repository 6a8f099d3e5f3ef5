/*
 * Sets up the surroundings in which the public resource screens run and drives the list screen for
 * the tests. SetUp writes the skin images, stores the server address and token, and starts
 * counting list notifications. open then creates and pushes the screen, whose loading sends the
 * request, and waits until the reply is counted and the waiting view is gone. The header helpers
 * read and tap that screen, so open has to come first. TearDown undoes this, releasing the screens
 * before the shared modules are reset.
 */
#pragma once
// The shared public resources screens under test: a loopback server for the
// list and the upload, the signed-in user's address and token, and the list
// screen pushed on a navigation stack.

#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/CommonResourceShareViewController.h"
#include "app/notify/UploadResourceViewController.h"
#include "logic/command/ManagerModule.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "tests/app/notify/AnnouncementScreenFixture.h"
#include "tests/server/HttpServer.h"

#include <memory>
#include <string>

namespace publicresourcetest {

class PublicResourceTest : public announcementtest::AnnouncementScreenTest {
public:
    static constexpr const char* kListPath = "/org/orgpubliccontractlist.json";
    static constexpr const char* kCommitPath = "/org/public_res_commit.json";

    void SetUp() override
    {
        AnnouncementScreenTest::SetUp();
        for (const char* name : { "box_m.png", "box_a.png", "box_b.png", "list_click_on_bg.png" })
            writeSkinImage(name, ui::Color::white(), { 300, 44 });
        for (const char* name : { "jt_icon.png", "jt_x_icon.png" })
            writeSkinImage(name, ui::Color::fromRGB255(120, 120, 120), { 15, 15 });
        for (const char* name : { "ann_add_icon.png", "ann_add_icon_down.png", "remind_delete.png" })
            writeSkinImage(name, ui::Color::fromRGB255(40, 160, 60), { 25, 25 });
        useServer(server.baseUrl(), "tok5");
        // Registered under `this`, the key by which TearDown removes it. It counts failed results
        // and those a test posts itself, not just good replies.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, AnnouncementAdapter::kPublicContactsNotification, [this](const platform::Notification&) { ++listCount; });
    }

    void TearDown() override
    {
        // Comes first because the observer's callback writes to this fixture, which is about to go
        // away.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        navigation.reset();
        screen.reset();
        ManagerModule::resetForTesting();
        AnnouncementAdapter::resetForTesting();
        AnnouncementScreenTest::TearDown();
    }

    void useServer(const std::string& address, const std::string& token)
    {
        platform::UserDefaults::standard().setObjectForKey(address, "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", token));
    }

    // Pushes the list as the More menu does; waits for `replies` answers.
    void open(int replies = 1)
    {
        screen = std::make_shared<CommonResourceShareViewController>();
        navigation = push(screen);
        waitForReplies(replies);
    }

    // `count` is a total since SetUp, so a second request is awaited with 2. A higher count also
    // satisfies it.
    void waitForReplies(int count)
    {
        ASSERT_TRUE(test::pumpUntil([&] { return !screen->m_waitingView && listReplies() >= count; }))
            << "replies seen: " << listReplies();
        ui::ScreenDriver::settle();
    }

    int listReplies() const { return listCount; }

    std::vector<std::string> headerTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& header : screen->headViewArray)
            titles.push_back(header->textLabel->text());
        return titles;
    }

    std::vector<bool> openSections() const
    {
        std::vector<bool> open;
        for (const auto& header : screen->headViewArray)
            open.push_back(header->open);
        return open;
    }

    void tapHeader(int section)
    {
        // `at` throws for a section that does not exist, so a wrong number cannot tap stray
        // memory.
        ui::Driver::tapView(*screen->headViewArray.at(std::size_t(section))->backBtn);
        ui::ScreenDriver::settle();
    }

    testserver::HttpServer server;
    std::shared_ptr<CommonResourceShareViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    int listCount { 0 };

};

} // namespace publicresourcetest
