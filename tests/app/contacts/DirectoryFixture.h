#pragma once
// A fixture for the directory adapter and the enterprise store: the API
// address on a loopback server, a signed-in token, a recording application
// delegate and a recorder of every directory notification. Everything the
// adapter and the stores keep process-wide is dropped afterwards.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/shell/CustomStatueBar.h"
#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/core/MessageCacheCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace contactstest {

inline constexpr const char* kMyDepartmentPath = "/contacts/get_my_department.json";
inline constexpr const char* kPersonDetailPath = "/contacts/person_detail.json";
inline constexpr const char* kSearchPath = "/contacts/search_all.json";
inline constexpr const char* kStructurePath = "/contacts/structure.json";

// The ids of the nodes in order, "<absent>" for a node without one; none
// for an absent list.
inline std::vector<std::string> idsOf(const std::optional<ContactEntityList>& nodes)
{
    std::vector<std::string> ids;
    for (const auto& node : nodes.value_or(ContactEntityList {}))
        ids.push_back(node->contact_id().value_or("<absent>"));
    return ids;
}

// A directory node as the server lists it.
inline std::string jsonNode(const std::string& id, const std::string& type = "person", const std::string& name = "王五")
{
    return R"({"id":")" + id + R"(","type":")" + type + R"(","name":")" + name
        + R"(","station":"架构师","department":"研发部","place":"北京总部","mail":"m@x","email":"e@x",)"
          R"("main_phone":"111","work_state":"ws","wrok_state":"wr","user_name":"u)"
        + id + R"(","sub_depart_number":1,"sub_children_self":2,"sub_children_all":3})";
}

inline std::string jsonList(const std::vector<std::string>& nodes)
{
    std::string text = R"({"contact":[)";
    for (std::size_t i = 0; i < nodes.size(); ++i)
        text += (i ? "," : "") + nodes[i];
    return text + "]}";
}

inline std::string jsonAnswer(const std::string& zumet) { return R"({"code":0,"msg":"ok","zumet":)" + zumet + "}"; }

// A my-department answer whose lists hold one node each, ids prefixed.
inline std::string myDepartmentAnswer(int resultCode, const std::string& prefix)
{
    return jsonAnswer(R"({"result_code":)" + std::to_string(resultCode) + R"(,"desc":"成功","result":{"manager":)"
                      + jsonList({ jsonNode(prefix + "m") }) + R"(,"same_manager":)"
                      + jsonList({ jsonNode(prefix + "s") }) + R"(,"direct_reports":)"
                      + jsonList({ jsonNode(prefix + "d") }) + R"(,"contacts":)"
                      + jsonList({ jsonNode(prefix + "c") }) + R"(,"parents":)"
                      + jsonList({ jsonNode(prefix + "p", "depart") }) + "}}");
}

class DirectoryFixture : public testing::Test {
protected:
    void SetUp() override
    {
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(server.baseUrl(), "kAddress");
        defaults.setObjectForKey(server.publicKeyBase64(), "rsakey");
        defaults.setObjectForKey(platform::Array { "zh-Hans" }, "AppleLanguages");
        defaults.setObjectForKey(platform::Value(false), "kDomainEnter");
        useToken("Directory-Token-1");
        ui::Application::shared().setDelegate(delegate);
    }

    void TearDown() override
    {
        EnterPriseGetContactsStruct::attemptDealloc();
        ManagerModule::resetForTesting();
        ContactsAdapter::resetForTesting();
        HttpConnection::setTimeoutForTesting(0);
        CustomStatueBar::atemptToDealloc();
        resetContactDBForTesting();
        MCC_close();
        ui::Application::shared().reset();
    }

    // A new token also keeps the answer cache from serving a request again.
    static void useToken(const std::string& token) { ASSERT_TRUE(platform::Keychain::shared().set("kToken", token)); }

    static ContactsAdapter& adapter() { return *ContactsAdapter::sharedContactsAdapter(); }

    static std::shared_ptr<EnterPriseGetContactsStruct> store()
    {
        return EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    }

    // Waits until `count` directory notifications were posted, then lets
    // anything late arrive too.
    bool waitForPosts(std::size_t count)
    {
        const bool reached = test::pumpUntil([&] { return recorder.posts.size() >= count; });
        test::pumpUntil([] { return false; }, 0.05);
        return reached;
    }

    // Waits for one more request on `path`.
    bool waitForHit(const char* method, const char* path, int before)
    {
        return test::pumpUntil([&] { return server.hits(method, path) > before; });
    }

    testserver::HttpServer server;
    std::shared_ptr<apptest::RecordingAppDelegate> delegate { std::make_shared<apptest::RecordingAppDelegate>() };
    test::PostRecorder recorder { {
        ContactsAdapter::kStructureNotification, ContactsAdapter::kMyDepartmentNotification,
        ContactsAdapter::kSearchNotification, ContactsAdapter::kPersonDetailNotification,
        ContactsAdapter::kKeyNotification, ContactsAdapter::kResourcesNotification,
        ContactsAdapter::kAccusationNotification, ContactsAdapter::kStatusNotification,
        ContactsAdapter::kPackageAddressNotification, ContactsAdapter::kDownloadNotification,
    } };
};

} // namespace contactstest
