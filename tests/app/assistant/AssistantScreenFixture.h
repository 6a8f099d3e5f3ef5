#pragma once
// The assistant screens under test: the shell's screen fixture (its own skin
// pictures, a visible key window) with the real string tables, a signed-in
// user with the assistant and message tables, a delegate whose network and
// push-connection answers a test sets, the toasts shown, and a loopback
// server that answers read receipts and serves pictures.

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantViewController.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/Files.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace assistantscreen_test {

class Delegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOK() override { return online; }
    bool checkNetworkIsOKAndShowTipsAtTop() override
    {
        if (!online)
            ++topTips;
        return online;
    }
    bool messageServiceIsConnected() override { return pushConnected; }
    int topTips { 0 }; // network notices shown near the top
    bool online { true };
    bool pushConnected { true };
};

class AssistantScreenTest : public screentest::ScreenTest {
public:
    void SetUp() override
    {
        const std::string realBundle = platform::DeviceRoot::bundleDirectory();
        ScreenTest::SetUp();
        for (const char* table : { "zh-Hans.lproj", "en.lproj" })
            std::filesystem::copy(realBundle + "/" + table, bundle.file(table),
                                  std::filesystem::copy_options::recursive);
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(server.baseUrl(), "kAddress");
        defaults.setObjectForKey("u1", "kUserID");
        defaults.setObjectForKey("13800000001", "kPhoneNo");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok-1"));
        server.route("*", "/im/sure_read.json",
                     testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":""}})"));
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        SessionDataHandle::createSessionTable();
        AssaistantDataHandle::createAssaistantTable();
        AssaistantDataHandle::createAssaistantSessionView();
        delegate = std::make_shared<Delegate>();
        ui::Application::shared().setDelegate(delegate);
        Utility::setToastPresenter([this](const Utility::Toast& toast) { toasts.push_back(toast); });
    }

    void TearDown() override
    {
        navigation.reset();
        AssistantViewController::attemptDealloc();
        Utility::setToastPresenter({});
        ScreenTest::TearDown();
        AssistantGetSessionData::attemptDealloc();
        AssistantGetAssistantData::attemptDealloc();
        AssistantAdapter::resetForTesting();
        ManagerModule::resetForTesting();
        SqlDabase::Destroy();
    }

    // Stores an assistant; its id is `ua_id`.
    static std::shared_ptr<AssistantEntity> storeAssistant(const std::string& ua_id, const std::string& name,
                                                           int status = 0, const std::string& headImg = {},
                                                           const std::string& introduce = {})
    {
        IAssistantCallback::AssistantResponseStruct record;
        record.ua_id = ua_id;
        record.name = name;
        record.status = std::to_string(status);
        record.head_img = headImg;
        record.introduce = introduce;
        auto entity = AssistantEntity::initWithAssistantResponseStruct(record);
        AssaistantDataHandle::insertWithItem(*entity);
        return entity;
    }

    // Stores a message of assistant `ua_id` written at `time`.
    static void storeMessage(int ua_id, const std::string& text, const std::string& time, bool read = true,
                             const std::string& messageId = {}, int kind = AssistantSessionItem::kTextKind)
    {
        AssistantSessionItem item;
        item.setUa_id(ua_id);
        item.setTmessage(text);
        item.setCellType(kind);
        item.setFilesize(kind);
        item.setRecorde_time(time);
        item.setSendDate(time);
        item.setIsRead(read ? 1 : 0);
        item.setSuccese(1);
        item.setMessage_id(messageId);
        item.setClient_mess_id("c-" + text);
        SessionDataHandle::insertWithID(item);
    }

    // Stores picture message "pic" of assistant `ua_id` written at `time`,
    // its file "late.png" still to come.
    static std::shared_ptr<AssistantSessionItem> storeLatePicture(int ua_id, const std::string& time)
    {
        auto picture = std::make_shared<AssistantSessionItem>();
        picture->setUa_id(ua_id);
        picture->setCellType(AssistantSessionItem::kPictureKind);
        picture->setTmessage("照片");
        picture->setFilename("late.png");
        picture->setFilesize(AssistantSessionItem::kPictureKind);
        picture->setRecorde_time(time);
        picture->setSendDate(time);
        picture->setSuccese(1);
        picture->setMessage_id("pic");
        SessionDataHandle::insertWithID(*picture);
        return picture;
    }

    // Stores a gift as the gift cache keeps it; `images` is its picture count.
    static void storeGift(const std::string& code, const std::string& name, const std::string& price, int number,
                          const std::string& images, const std::string& note)
    {
        GlobalDB::shareDB().ExecuteOn(AssistantGetGiftData::giftTableName(), "INSERT INTO ",
                                      " (name, code, path, price, number, images, note) VALUES (?, ?, '', ?, ?, ?, ?)",
                                      { name, code, price, std::to_string(number), images, note });
    }

    // The cache's row of assistant `ua_id`, as the screens get it.
    static platform::Dictionary rowOf(const std::string& ua_id)
    {
        auto cache = AssistantGetAssistantData::shareAssistantGetSessionData();
        cache->reloadDataSourceArray();
        for (const platform::Value& row : *cache->m_dataSourceArray()) {
            auto entity = row.dictionary().at("dataDetail").objectAs<AssistantEntity>();
            if (entity && entity->m_ua_id == ua_id)
                return row.dictionary();
        }
        ADD_FAILURE() << "no assistant " << ua_id;
        return {};
    }

    // Puts `screen` at the root of a navigation controller in the window.
    void show(std::shared_ptr<ui::ViewController> screen)
    {
        navigation = ui::NavigationController::initWithRootViewController(std::move(screen));
        ui::ViewController::setRootViewController(*window, navigation);
        loop().poll();
    }

    ui::ViewController* top() const { return navigation ? navigation->topViewController() : nullptr; }

    // Runs the loop a little, so that whatever is still to come would.
    static void settle() { test::pumpUntil([] { return false; }, 0.3); }

    testserver::HttpServer server;
    std::shared_ptr<Delegate> delegate;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<Utility::Toast> toasts;
};

} // namespace assistantscreen_test
