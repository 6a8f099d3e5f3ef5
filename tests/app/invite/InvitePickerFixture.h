/*
 * Answers contact-group requests from an in-memory list of groups and gives group tests a base
 * class that can see both sides of an exchange. The handlers run against one State that the
 * setters also reach, so a test prepares an outcome with a setter, drives a screen, then reads the
 * server's groups back with stored(). The two hold switches park a request before it touches the
 * data, which lets a test look at a screen while an answer is outstanding. InvitePickerTest adds
 * the group tables to the base set-up and reads the request log and the application's own tables.
 */
#pragma once
// The groups segment and the invitation picker under test: the invite
// screens' fixture with a loopback server that also keeps contact groups by
// name (create, delete, the full list with members) and answers a service
// list a test sets, and the zone pinned.

#include "app/invite/GroupViewController.h"
#include "app/invite/SegmentedViewController.h"
#include "tests/app/invite/InviteScreenFixture.h"
#include "tests/support/Fixtures.h"

#include <condition_variable>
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
        // The handlers take their own shared_ptr to the state, so it outlives this object for as
        // long as the server keeps a route.
        auto state = m_state;
        server.route("POST", "/contacts/group_update.json",
                     [state](const testserver::Request& r) { return state->update(r); });
        server.route("POST", "/contacts/group_del.json", [state](const testserver::Request& r) { return state->remove(r); });
        server.route("GET", "/contacts/group_list_all.json",
                     [state](const testserver::Request&) { return state->listAll(); });
        server.route("GET", "/service/list.json", [state](const testserver::Request&) { return state->services(); });
        server.route("GET", "/contacts/get_contacts_by_group.json",
                     [state](const testserver::Request& r) { return state->members(r); });
        server.route("POST", "/contacts/add_contacts_to_group.json",
                     [state](const testserver::Request& r) { return state->addMembers(r); });
        server.route("POST", "/contacts/del_contacts_from_group.json",
                     [state](const testserver::Request& r) { return state->removeMembers(r); });
    }

    // Back to no groups, answering every request.
    void reset()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->groups.clear();
        m_state->nextId = 50;
        m_state->failUpdates = false;
        m_state->refuseDeletes = false;
        m_state->refuseUpdates = false;
        m_state->memberResult = 0;
        m_state->addCount.reset();
    }
    void addGroup(Group group)
    {
        // The id is taken as given and nextId does not move: a group seeded with id 50 would share
        // it with the first group created after a reset.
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
    // Group updates answer result code 1.
    void refuseUpdates(bool refuse)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->refuseUpdates = refuse;
    }
    // The result code of member additions and removals, and the count an
    // addition claims (by default the number added).
    void setMemberResult(int code, std::optional<int> addCount = std::nullopt)
    {
        // A code other than 0 also leaves the stored members untouched. Calling this without a
        // count drops an earlier claimed one, since the default argument overwrites it.
        std::lock_guard lock(m_state->mutex);
        m_state->memberResult = code;
        m_state->addCount = addCount;
    }
    // While held, member additions are answered only once released.
    void holdMemberAdditions(bool hold)
    {
        {
            // The flag changes under gateMutex so that a handler cannot test it, miss the
            // notification and then sleep on. This is not the data mutex, so stored() and the
            // other setters keep working during a hold.
            std::lock_guard lock(m_state->gateMutex);
            m_state->held = hold;
        }
        m_state->gate.notify_all();
    }
    // While held, group creations and renames are answered only once
    // released.
    void holdUpdates(bool hold)
    {
        {
            std::lock_guard lock(m_state->gateMutex);
            m_state->updatesHeld = hold;
        }
        m_state->gate.notify_all();
    }
    std::vector<Group> stored() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->groups;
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
    // mutex guards the data and the answer switches, gateMutex just the two hold flags. A handler
    // lets go of gateMutex before it takes mutex, so the two are not held together and cannot
    // deadlock.
    struct State {
        std::mutex mutex;
        std::vector<Group> groups;
        int nextId { 50 };
        bool failUpdates { false };
        bool refuseDeletes { false };
        bool refuseUpdates { false };
        int memberResult { 0 };
        std::optional<int> addCount;
        std::mutex gateMutex;
        std::condition_variable gate;
        bool held { false };
        bool updatesHeld { false };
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

        // Creation and renaming share this route: an empty old_group_name means create. The checks
        // run in a fixed order, which decides the answer when several apply: failure, name in use,
        // refusal, then the rename or creation.
        testserver::Response update(const testserver::Request& r)
        {
            {
                // Waiting ends before the data lock is taken, so the switches and groups are read
                // as they stand at release, not as they were when the request came in.
                std::unique_lock wait(gateMutex);
                gate.wait(wait, [this] { return !updatesHeld; });
            }
            std::lock_guard lock(mutex);
            if (failUpdates)
                return testserver::Response::text("down", 500);
            const std::string name = r.fieldValue("group_name");
            const std::string old = r.fieldValue("old_group_name");
            // The group being renamed is not left out of this check, so renaming a group to its
            // own name also answers code 1, with its id.
            for (const Group& group : groups) {
                if (group.name == name)
                    return answer("zumet", outcome(1, group.id));
            }
            if (refuseUpdates)
                return answer("zumet", outcome(1, 0));
            if (!old.empty()) {
                Group* renamed = find(old);
                if (!renamed)
                    return answer("zumet", outcome(1, 0));
                renamed->name = name;
                return answer("zumet", outcome(0, renamed->id));
            }
            // The id is used before it is raised: with nextId at 50 this group gets 50 and the
            // next one 51.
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
            // Read before erasing, since erase invalidates the iterator.
            const int id = found->id;
            groups.erase(found);
            return answer("zumet", outcome(0, id));
        }
        // The caller must hold mutex. The pointer leads into the vector, so adding or erasing a
        // group can make it dangle; with duplicate names the first one wins.
        Group* find(const std::string& name)
        {
            const auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == name; });
            return found == groups.end() ? nullptr : &*found;
        }
        // A field that does not parse or is not an array gives an empty list, and a missing name
        // or number becomes an empty string.
        static std::vector<std::pair<std::string, std::string>> contactsOf(const testserver::Request& r)
        {
            std::vector<std::pair<std::string, std::string>> out;
            Json::Value contacts;
            if (Json::Reader().parse(r.fieldValue("contacts"), contacts) && contacts.isArray()) {
                for (const Json::Value& c : contacts)
                    out.emplace_back(c.get("display_name", "").asString(), c.get("phone_number", "").asString());
            }
            return out;
        }
        // An unknown group is answered like an empty one: code 0 and no contacts.
        testserver::Response members(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            Json::Value list(Json::arrayValue);
            if (const Group* group = find(r.fieldValue("group_name"))) {
                for (const auto& [name, number] : group->members) {
                    Json::Value c(Json::objectValue);
                    c["display_name"] = name;
                    c["phone_number"] = number;
                    list.append(c);
                }
            }
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = 0;
            zumet["contact"] = list;
            return answer("zumet", zumet);
        }
        testserver::Response addMembers(const testserver::Request& r)
        {
            {
                std::unique_lock wait(gateMutex);
                gate.wait(wait, [this] { return !held; });
            }
            std::lock_guard lock(mutex);
            Group* group = find(r.fieldValue("group_name"));
            int added = 0;
            // Contacts are appended without a check for duplicates, so the same number sent twice
            // is stored and counted twice.
            if (group && memberResult == 0) {
                for (const auto& contact : contactsOf(r)) {
                    group->members.push_back(contact);
                    ++added;
                }
            }
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = group ? memberResult : 1;
            // The claimed count replaces the real one in the answer alone: two contacts added with
            // a claim of 1 are both stored.
            zumet["add_count"] = addCount.value_or(added);
            return answer("zumet", zumet);
        }
        // One contact can remove several members: if two share its number, both go and del_count
        // is 2. The name sent is ignored.
        testserver::Response removeMembers(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            Group* group = find(r.fieldValue("group_name"));
            int removed = 0;
            if (group && memberResult == 0) {
                for (const auto& contact : contactsOf(r))
                    removed += static_cast<int>(std::erase_if(
                        group->members, [&](const auto& m) { return m.second == contact.second; }));
            }
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = group ? memberResult : 1;
            zumet["del_count"] = removed;
            return answer("zumet", zumet);
        }
        testserver::Response listAll()
        {
            std::lock_guard lock(mutex);
            Json::Value list(Json::arrayValue);
            for (const Group& group : groups) {
                Json::Value g(Json::objectValue);
                g["group_id"] = group.id;
                g["group_name"] = group.name;
                // Set up front so that a group without members still has an empty array here and
                // not a missing field.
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
        // The base set-up comes first because it initialises the database in which the group
        // tables are created.
        InviteScreenTest::SetUp();
        InviteDataHandle::createGroupTable();
        InviteDataHandle::createGroupPersonTable();
        SkinManager::resetCache();
    }

    void TearDown() override
    {
        // The factories are static, so they are emptied here to keep one test's replacements out
        // of the next.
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
        // since is a position in the log of all requests, not a count of updates. Take
        // server.requests().size() before an action to see just the updates after it; refused
        // updates are listed too.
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
        // The predicate never holds, so this just runs the loop for a short while. It lets queued
        // work start its requests; without it a command count of 0 could be seen before they
        // exist.
        test::pumpUntil([] { return false; }, 0.05);
        return test::pumpUntil([] { return ManagerModule::sharedManagerModule()->commandCount() == 0; });
    }

    // People of the phone's address book, (name, number) each.
    static void addPeople(const std::vector<std::pair<std::string, std::string>>& people)
    {
        std::vector<Person> persons;
        // The whole name goes in as the first name, so the stored record has no last name.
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
