#pragma once
// The address-book and look-up side of the invite service, played on a
// loopback server for the command and adapter tests: the backup keeps each
// run's segments by book_uuid; the restore answers the latest run (or the
// stored contacts a test set) in segments of 20 with the total; the look-up
// pages over the product users by since_id, the uid of the last contact
// received; the service list answers what a test set; the contacts restore
// pages like the look-up with its payload at the root. Handlers run on the
// server's thread; every member locks.

#include "tests/server/HttpServer.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace invitetest {

struct StoredContact {
    std::string uid;
    std::string name;
    std::string number;
};

class InviteLoopbackRoutes {
public:
    static constexpr int kSegment = 20;
    static constexpr const char* kBackupDate = "2023-11-14";

    explicit InviteLoopbackRoutes(testserver::HttpServer& server)
    {
        auto state = m_state;
        server.route("POST", "/contacts/addressbook.json",
                     [state](const testserver::Request& r) { return state->backup(r); });
        server.route("POST", "/contacts/addressbook_restore.json",
                     [state](const testserver::Request& r) { return state->restore(r); });
        server.route("GET", "/contacts/get_zumet_contancts.json",
                     [state](const testserver::Request& r) { return state->lookup(r); });
        server.route("GET", "/contacts/restore.json",
                     [state](const testserver::Request& r) { return state->contactsRestore(r); });
        server.route("GET", "/service/list.json", [state](const testserver::Request&) {
            std::lock_guard lock(state->mutex);
            return testserver::Response::json(state->services);
        });
    }

    // `count` product users "张三1"... with uids 1001, 1002, ...
    void setUsers(int count)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->users = numbered(count, 1001);
    }
    // What the restores answer until a backup comes in.
    void setStored(int count)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stored = numbered(count, 1);
    }
    // The whole answer of the service list.
    void setServices(std::string body)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->services = std::move(body);
    }
    // The segments backed up under `book` ("contacts" texts by sync_id).
    std::map<std::string, std::string> segments(const std::string& book) const
    {
        std::lock_guard lock(m_state->mutex);
        const auto found = m_state->books.find(book);
        return found == m_state->books.end() ? std::map<std::string, std::string> {} : found->second;
    }

private:
    static std::vector<StoredContact> numbered(int count, int firstUid)
    {
        std::vector<StoredContact> list;
        for (int i = 0; i < count; ++i)
            list.push_back({ std::to_string(firstUid + i), "张三" + std::to_string(i + 1),
                             "1380000" + std::to_string(1000 + i) });
        return list;
    }

    static std::string write(const Json::Value& value)
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return Json::writeString(builder, value);
    }

    static testserver::Response answer(const char* member, const Json::Value& payload)
    {
        Json::Value root(Json::objectValue);
        root["code"] = 0;
        root["msg"] = "ok";
        root[member] = payload;
        return testserver::Response::json(write(root));
    }

    // The contacts after the one whose uid is `since` (all for "0" or an
    // unknown uid), at most `count` of them.
    static Json::Value page(const std::vector<StoredContact>& list, const std::string& since, int count,
                            bool withUserFields)
    {
        auto from = std::find_if(list.begin(), list.end(), [&](const StoredContact& c) { return c.uid == since; });
        from = from == list.end() ? list.begin() : from + 1;
        Json::Value contacts(Json::arrayValue);
        for (auto it = from; it != list.end() && static_cast<int>(contacts.size()) < count; ++it) {
            Json::Value c(Json::objectValue);
            c["uid"] = it->uid;
            c["display_name"] = it->name;
            c["phone_number"] = it->number;
            if (withUserFields) {
                c["notice_type"] = 1;
                c["remind_type"] = 0;
                c["is_assist"] = 1;
            }
            contacts.append(c);
        }
        return contacts;
    }

    struct State {
        mutable std::mutex mutex;
        std::map<std::string, std::map<std::string, std::string>> books; // book_uuid -> sync_id -> contacts text
        std::string latestBook;
        std::vector<StoredContact> users;
        std::vector<StoredContact> stored;
        std::string services { R"({"code":0,"msg":"ok","services":{"result_code":0,"desc":"","service":[]}})" };

        testserver::Response backup(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            const std::string book = r.fieldValue("book_uuid");
            books[book][r.fieldValue("sync_id")] = r.fieldValue("contacts");
            latestBook = book;
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = 0;
            zumet["desc"] = "备份成功";
            zumet["result"]["contacts"]["date"] = kBackupDate;
            return answer("zumet", zumet);
        }

        // The latest run's contacts in segment order, or the stored ones.
        std::vector<StoredContact> restorable() const
        {
            if (latestBook.empty())
                return stored;
            std::map<int, std::string> ordered;
            for (const auto& [id, text] : books.at(latestBook))
                ordered[std::atoi(id.c_str())] = text;
            std::vector<StoredContact> list;
            for (const auto& [id, text] : ordered) {
                Json::Value parsed;
                Json::Reader().parse(text, parsed);
                if (!parsed.isArray())
                    continue;
                for (const Json::Value& c : parsed)
                    list.push_back({ std::to_string(list.size() + 1), c.get("display_name", "").asString(),
                                     c.get("phone_number", "").asString() });
            }
            return list;
        }

        testserver::Response restore(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            const std::vector<StoredContact> list = restorable();
            const int segment = std::atoi(r.fieldValue("sync_id").c_str());
            Json::Value contacts(Json::arrayValue);
            for (int i = (segment - 1) * kSegment; segment > 0 && i < segment * kSegment && i < int(list.size()); ++i) {
                Json::Value c(Json::objectValue);
                c["display_name"] = list[i].name;
                c["phone_number"] = list[i].number;
                contacts.append(c);
            }
            Json::Value zumet(Json::objectValue);
            zumet["result_code"] = 0;
            zumet["desc"] = "success";
            zumet["result"]["contacts"]["count"] = static_cast<int>(list.size());
            zumet["result"]["contacts"]["contact"] = contacts;
            return answer("zumet", zumet);
        }

        testserver::Response lookup(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            Json::Value zumet(Json::objectValue);
            zumet["count"] = static_cast<int>(users.size());
            zumet["result_code"] = 0;
            zumet["desc"] = "success";
            zumet["contact"] = page(users, r.fieldValue("since_id"), std::atoi(r.fieldValue("count").c_str()), true);
            return answer("zumet", zumet);
        }

        testserver::Response contactsRestore(const testserver::Request& r)
        {
            std::lock_guard lock(mutex);
            Json::Value contacts(Json::objectValue);
            contacts["contact"] =
                page(restorable(), r.fieldValue("since_id"), std::atoi(r.fieldValue("count").c_str()), false);
            return answer("contacts", contacts);
        }
    };

    std::shared_ptr<State> m_state { std::make_shared<State>() };
};

} // namespace invitetest
