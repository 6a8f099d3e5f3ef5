/*
 * Sets up a signed-in application against a loopback server and gives invite tests helpers to fill
 * the address book and watch the traffic. SetUp points the application's stored address at the
 * server, so look-ups and uploads arrive at ContactsRoutes, which answers from a State shared with
 * the test's setters. Answers come back as notifications that a recorder counts, and settleAnswers
 * waits on those counts. Tests can therefore drive a screen, settle, then read the stored
 * contacts, the toasts or the server's log.
 */
#pragma once
// The invitation screens under test: the shell's screen fixture with the
// pictures the list and the form name, a signed-in user with the invite
// tables, an address book the application may read, a recording delegate
// whose network and push-connection answers a test sets, the toasts shown,
// and a loopback server playing the contacts upload and the product-user
// look-up.

#include "app/invite/IndexedContactList.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "platform/device/AddressBook.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace invitetest {

// A successful service answer carrying `zumet`.
inline testserver::Response zumetAnswer(const Json::Value& zumet)
{
    // The outer code reports success even when zumet carries a refusal, so callers put the outcome
    // in zumet's own result_code.
    Json::Value root(Json::objectValue);
    root["code"] = 0;
    root["msg"] = "ok";
    root["zumet"] = zumet;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return testserver::Response::json(Json::writeString(builder, root));
}

// Both network checks read the same flag, and the second shows no tip. The flags are read at the
// time of the call, so a test can go offline halfway through.
class InviteDelegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOK() override { return online; }
    bool checkNetworkIsOKAndShowTipsAtTop() override { return online; }
    bool messageServiceIsConnected() override { return pushConnected; }
    bool online { true };
    bool pushConnected { true };
};

// The server's side of the contacts upload and the look-up of product users.
// Users are numbered uids from 1001 in the order given; a page lists the
// users after "since_id", at most "count". Handlers run on the server's
// thread.
class ContactsRoutes {
public:
    struct User {
        std::string uid;
        std::string name;
        std::string number;
    };

    explicit ContactsRoutes(testserver::HttpServer& server)
    {
        auto state = m_state;
        server.route("GET", "/contacts/get_zumet_contancts.json",
                     [state](const testserver::Request& r) { return state->lookup(r); });
        server.route("POST", "/contacts/sync.json", [state](const testserver::Request& r) { return state->sync(r); });
    }

    void setUsers(const std::vector<std::pair<std::string, std::string>>& namesAndNumbers)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->users.clear();
        // The size is taken before the push, so the first user gets 1001 and the third 1003. The
        // list was cleared above, so numbering starts over with a new set.
        for (const auto& [name, number] : namesAndNumbers)
            m_state->users.push_back({ std::to_string(1001 + m_state->users.size()), name, number });
    }
    // The total the look-up claims; by default the number of users.
    void setClaimedTotal(std::optional<int> total)
    {
        // This changes the figure in the answer, not the pages: with two users and a claim of 5,
        // the look-up says 5 and still lists two.
        std::lock_guard lock(m_state->mutex);
        m_state->claimedTotal = total;
    }
    // Look-ups after `since` fail with an HTTP error.
    void failAfter(std::optional<std::string> since)
    {
        // The match is on the exact since_id text: with "1002" set, the page after 1001 is
        // answered and the one after 1002 fails. An empty optional ends the failures.
        std::lock_guard lock(m_state->mutex);
        m_state->failAfter = std::move(since);
    }
    void setSyncResult(int code)
    {
        // A code other than 0 refuses uploads in the answer alone; they are still recorded for
        // uploads().
        std::lock_guard lock(m_state->mutex);
        m_state->syncResult = code;
    }
    // The "contacts" of every upload, decoded: (display name, number) pairs.
    std::vector<std::vector<std::pair<std::string, std::string>>> uploads() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->uploads;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<User> users;
        std::optional<int> claimedTotal;
        std::optional<std::string> failAfter;
        int syncResult { 0 };
        std::vector<std::vector<std::pair<std::string, std::string>>> uploads;

        static testserver::Response answer(const Json::Value& zumet) { return zumetAnswer(zumet); }

        testserver::Response lookup(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            const std::string since = r.fieldValue("since_id");
            if (failAfter && since == *failAfter)
                return testserver::Response::text("down", 500);
            // atol and atoi give 0 for text that is not a number: an empty since_id starts from
            // the first user, while an empty count yields an empty page.
            const long after = std::atol(since.c_str());
            const int count = std::atoi(r.fieldValue("count").c_str());
            Json::Value page(Json::arrayValue);
            for (const User& user : users) {
                // Relies on uids rising in list order, so a full page holds the lowest ones left.
                // For users 1001 to 1003, since_id 1001 and count 1 give a page with 1002; the
                // next look-up continues after that.
                if (std::atol(user.uid.c_str()) <= after || static_cast<int>(page.size()) >= count)
                    continue;
                Json::Value contact(Json::objectValue);
                contact["uid"] = user.uid;
                contact["display_name"] = user.name;
                contact["phone_number"] = user.number;
                contact["notice_type"] = 1;
                contact["remind_type"] = 1;
                contact["is_assist"] = 1;
                page.append(contact);
            }
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = 0;
            zumet["desc"] = "success";
            // The total covers all users, not this page, so a client can tell whether more pages
            // remain.
            zumet["count"] = claimedTotal.value_or(static_cast<int>(users.size()));
            zumet["contact"] = page;
            return answer(zumet);
        }

        testserver::Response sync(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            Json::Value contacts;
            std::vector<std::pair<std::string, std::string>> received;
            if (Json::Reader().parse(r.fieldValue("contacts"), contacts) && contacts.isArray()) {
                for (const Json::Value& c : contacts)
                    received.emplace_back(c.get("display_name", "").asString(), c.get("phone_number", "").asString());
            }
            // Recorded whatever the outcome: a field that fails to parse adds an empty upload, so
            // the number of entries equals the number of requests.
            uploads.push_back(received);
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = syncResult;
            zumet["desc"] = syncResult == 0 ? "ok" : "refused";
            zumet["sync_count"] = static_cast<int>(received.size());
            return answer(zumet);
        }
    };

    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

class InviteScreenTest : public screentest::ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // All get the same grey 20 by 20 image, so a test cannot tell one picture from another by
        // colour or size.
        for (const char* name : { "Invitation_Contact_search_bg.png", "Invitation_Contact_search1.png",
                                  "Invitation_Contact_search_icon.png", "Invitation_Contact_search_delete.png",
                                  "Invitation_Contact_Edit.png", "Invitation_Contact_Edit_press.png",
                                  "Invitation_Contact_listtitle_bg.png", "Contact_select.png",
                                  "Contact_select_no.png", "assistant_icon_little.png", "assistant_icon.png",
                                  "Email.png", "wenzhi.png", "button_background1.png",
                                  "button_background1_press.png" })
            writeSkinImage(name, ui::Color::fromRGB255(120, 120, 120), { 20, 20 });
        platform::AddressBook::resetProcessState();
        platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Authorized);
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey("u42", "kUserID");
        defaults.setObjectForKey("13000000000", "kPhoneNo");
        defaults.setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "Invite-Screen-Token"));
        // Order matters: drop the database left open, initialise a new one, then create the
        // contacts table in it. A failed assertion returns from here, leaving the later steps
        // undone.
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        InviteDataHandle::createContactsTable();
        delegate = std::make_shared<InviteDelegate>();
        ui::Application::shared().setDelegate(delegate);
        Utility::setToastPresenter([this](const Utility::Toast& toast) { toasts.push_back(toast.text); });
    }

    void TearDown() override
    {
        // The presenter set in SetUp captures this fixture, so it must go before the fixture is
        // destroyed.
        Utility::setToastPresenter({});
        // The base runs while the manager, the adapter and the database are still in place, so
        // whatever it takes down can still use them.
        ScreenTest::TearDown();
        ManagerModule::resetForTesting();
        InviteAdapter::resetForTesting();
        platform::AddressBook::resetProcessState();
        SqlDabase::Destroy();
    }

    struct Person {
        std::string last;
        std::string first;
        std::vector<std::string> phones;
    };

    // Saved by the device itself, in order.
    static void storePeople(const std::vector<Person>& people)
    {
        auto book = platform::AddressBook::createForDevice();
        ASSERT_TRUE(book);
        for (const Person& each : people) {
            platform::AddressBookPerson person;
            // Empty names are left unset instead of being stored as empty text.
            if (!each.first.empty())
                person.firstName = each.first;
            if (!each.last.empty())
                person.lastName = each.last;
            for (const std::string& phone : each.phones)
                person.phones.push_back({ platform::AddressBookLabel::kMobile, phone });
            book->addRecord(person);
        }
        // One save covers all the records added above. A failed assertion leaves this function but
        // not the test that called it.
        ASSERT_TRUE(book->save());
    }

    // Removes the people whose first number is `number`.
    static void removePeopleWithNumber(const std::string& number)
    {
        auto book = platform::AddressBook::createForDevice();
        for (const auto& person : book->copyAllPeople()) {
            // The emptiness check must come first, as front() on an empty vector is undefined. A
            // match on a second number does not remove the person.
            if (!person->phones.empty() && person->phones.front().value == number)
                book->removeRecord(person->recordId);
        }
        ASSERT_TRUE(book->save());
    }

    // Replaces the search text by typing `text`, as a user would.
    static void type(IndexedContactList& list, const std::string& text)
    {
        // Typing adds to what the field holds, so it is emptied first.
        list.searchField->setText({});
        ui::Driver::typeText(*list.searchField, text);
    }

    // (user_name, phone_number, is_assistant, notification_method) of every
    // stored contact, in the store's order.
    static std::vector<std::vector<std::string>> storedContacts()
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& row : InviteDataHandle::selectAllContacts())
            out.push_back({ row.at("user_name").string(), row.at("phone_number").string(),
                            row.at("is_assistant").string(), row.at("notification_method").string() });
        return out;
    }

    // The since_id of every look-up the server received.
    std::vector<std::string> lookupSinceIds() const
    {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) {
            // A look-up without the parameter is listed as "?", so the length still equals the
            // number of look-ups received.
            if (r.path == "/contacts/get_zumet_contancts.json")
                out.push_back(r.queryValue("since_id").value_or("?"));
        }
        return out;
    }

    // The look-up answers handled so far.
    std::size_t lookupAnswers() const { return countPosts(InviteAdapter::kGetZumetNotification); }
    std::size_t uploadAnswers() const { return countPosts(InviteAdapter::kSynchronizeContactsNotification); }

    // Runs the loop until `lookups` look-up answers and `uploads` upload
    // answers have been handled and no request is under way.
    bool settleAnswers(std::size_t lookups, std::size_t uploads = 0)
    {
        // The counts run from the start of the test, so waiting for a second look-up takes lookups
        // = 2, not 1. The command count is checked as well because a handled answer may already
        // have started the next page's request.
        return test::pumpUntil([&] {
            return lookupAnswers() >= lookups && uploadAnswers() >= uploads
                && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    std::size_t countPosts(const std::string& name) const
    {
        std::size_t count = 0;
        for (const auto& post : answers.posts)
            count += post.name == name;
        return count;
    }

    // Declared before routes, whose initialiser registers handlers on it; members are built in
    // this order.
    testserver::HttpServer server;
    ContactsRoutes routes { server };
    std::shared_ptr<InviteDelegate> delegate;
    std::vector<std::string> toasts;
    test::PostRecorder answers { { InviteAdapter::kGetZumetNotification,
                                   InviteAdapter::kSynchronizeContactsNotification } };
};

} // namespace invitetest
