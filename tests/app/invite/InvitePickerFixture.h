#pragma once
// The groups segment and the invitation picker under test: the invite
// screens' fixture with a loopback server that also keeps contact groups by
// name (create, delete, the full list with members) and answers a service
// list a test sets, and the zone pinned.

#include "app/invite/GroupViewController.h"
#include "app/invite/SegmentedViewController.h"
#include "tests/app/invite/InviteScreenFixture.h"
#include "tests/support/Fixtures.h"

#include <map>

namespace invitetest {

class GroupRoutes {
public:
    struct Group {
        int id;
        std::string name;
        std::vector<std::pair<std::string, std::string>> members; // name, number
    };

    explicit GroupRoutes(testserver::HttpServer& server)
    {
        auto state = m_state;
        server.route("POST", "/contacts/group_update.json",
                     [state](const testserver::Request& r) { return state->update(r); });
        server.route("POST", "/contacts/group_del.json", [state](const testserver::Request& r) { return state->remove(r); });
        server.route("GET", "/contacts/group_list_all.json",
                     [state](const testserver::Request&) { return state->listAll(); });
        server.route("GET", "/service/list.json", [state](const testserver::Request&) { return state->services(); });
    }

    // Back to no groups, answering every request.
    void reset()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->groups.clear();
        m_state->nextId = 50;
        m_state->failUpdates = false;
        m_state->refuseDeletes = false;
    }
    void addGroup(Group group)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->groups.push_back(std::move(group));
    }
    // The id the next created group gets.
    void setNextId(int id)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->nextId = id;
    }
    void failUpdates(bool fail)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->failUpdates = fail;
    }
    void refuseDeletes(bool refuse)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->refuseDeletes = refuse;
    }
    // The packages the service list answers.
    void setServices(Json::Value packages)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->packages = std::move(packages);
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Group> groups;
        int nextId { 50 };
        bool failUpdates { false };
        bool refuseDeletes { false };
        Json::Value packages { Json::arrayValue };

        static testserver::Response answer(const char* member, const Json::Value& payload)
        {
            Json::Value root(Json::objectValue);
            root["code"] = 0;
            root["msg"] = "ok";
            root[member] = payload;
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            builder["emitUTF8"] = true;
            return testserver::Response::json(Json::writeString(builder, root));
        }
        static Json::Value outcome(int code, int id)
        {
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = code;
            zumet["group_id"] = id;
            return zumet;
        }

        testserver::Response update(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            if (failUpdates)
                return testserver::Response::text("down", 500);
            const std::string name = r.fieldValue("group_name");
            for (const Group& group : groups) {
                if (group.name == name)
                    return answer("zumet", outcome(1, group.id));
            }
            groups.push_back({ nextId++, name, {} });
            return answer("zumet", outcome(0, groups.back().id));
        }
        testserver::Response remove(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            const std::string name = r.fieldValue("group_name");
            const auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == name; });
            if (refuseDeletes || found == groups.end())
                return answer("zumet", outcome(1, 0));
            const int id = found->id;
            groups.erase(found);
            return answer("zumet", outcome(0, id));
        }
        testserver::Response listAll()
        {
            std::lock_guard lock(mutex);
            Json::Value list(Json::arrayValue);
            for (const Group& group : groups) {
                Json::Value g(Json::objectValue);
                g["group_id"] = group.id;
                g["group_name"] = group.name;
                g["contact"] = Json::Value(Json::arrayValue);
                for (const auto& [name, number] : group.members) {
                    Json::Value c(Json::objectValue);
                    c["display_name"] = name;
                    c["phone_number"] = number;
                    g["contact"].append(c);
                }
                list.append(g);
            }
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = 0;
            zumet["group"] = list;
            return answer("zumet", zumet);
        }
        testserver::Response services()
        {
            std::lock_guard lock(mutex);
            Json::Value payload(Json::objectValue);
            payload["result_code"] = 0;
            payload["desc"] = "ok";
            payload["service"] = packages;
            return answer("services", payload);
        }
    };

    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

class InvitePickerTest : public InviteScreenTest {
public:
    void SetUp() override
    {
        InviteScreenTest::SetUp();
        InviteDataHandle::createGroupTable();
        InviteDataHandle::createGroupPersonTable();
        SkinManager::resetCache();
    }

    void TearDown() override
    {
        GroupViewController::attemptDealloc();
        GroupViewController::setGroupManageFactory({});
        SegmentedViewController::setConversationFactory({});
        InviteScreenTest::TearDown();
    }

    // The group names of the group updates the server received, in order,
    // after the first `since` requests.
    std::vector<std::string> groupUpdates(std::size_t since = 0) const
    {
        std::vector<std::string> out;
        const auto requests = server.requests();
        for (std::size_t i = since; i < requests.size(); ++i) {
            const auto& r = requests[i];
            if (r.path == "/contacts/group_update.json")
                out.push_back(r.fieldValue("group_name"));
        }
        return out;
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t count = 0;
        for (const auto& r : server.requests())
            count += r.path == path;
        return count;
    }

    // (group_id, name) of every stored group, by name.
    static std::vector<std::pair<std::string, std::string>> storedGroups()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : InviteDataHandle::getGroups())
            out.emplace_back(row.at("group_id").string(), row.at("name").string());
        return out;
    }

    static std::vector<std::string> storedMembers(int groupId)
    {
        std::vector<std::string> out;
        for (const auto& row : InviteDataHandle::getGroupPersonsWithGroup_id(groupId))
            out.push_back(row.at("number").string());
        return out;
    }

    // Lets every request under way be answered.
    static bool settle()
    {
        test::pumpUntil([] { return false; }, 0.05);
        return test::pumpUntil([] { return ManagerModule::sharedManagerModule()->commandCount() == 0; });
    }

    // People of the phone's address book, (name, number) each.
    static void addPeople(const std::vector<std::pair<std::string, std::string>>& people)
    {
        std::vector<Person> persons;
        for (const auto& [name, number] : people)
            persons.push_back({ "", name, { number } });
        storePeople(persons);
    }

    static void setMethod(const std::string& number, int method)
    {
        InviteDataHandle::updateContactsWithPhone_numberNotification_method(number, method);
    }

    GroupRoutes groups { server };
    test::PinnedTimeZone zone;
};

} // namespace invitetest
