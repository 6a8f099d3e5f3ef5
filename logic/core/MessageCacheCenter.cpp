/*
 * Keeps server replies in one SQL table, each row with two absolute expiry times worked out when
 * it is stored. Reads, inserts and deletes go through openCacheDB, which opens the database and
 * creates the table on first use; MCC_close drops the shared object so that the next access starts
 * over. A lookup compares the stored times with the caller's `now`, which is decimal text like the
 * lifetimes.
 */
#include "logic/core/MessageCacheCenter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "logic/core/LogSupport.h"
#include "logic/core/SqlDBbase.h"
#include "platform/core/Clock.h"
#include "platform/security/Crypto.h"

namespace {

constexpr const char* kCacheFile = "msgCache.db";
constexpr const char* kCacheTable = "CacheTable";
constexpr std::size_t kMaxBodyBytes = 40000;

std::unique_ptr<SqlDBbase>& cacheObject()
{
    static std::unique_ptr<SqlDBbase> s_msgCacheDB;
    return s_msgCacheDB;
}

SqlDBbase& openCacheDB()
{
    std::unique_ptr<SqlDBbase>& db = cacheObject();
    // The object is kept even when opening failed, so the open is not tried again here until
    // MCC_close.
    if (!db) {
        db = std::make_unique<SqlDBbase>();
        const bool opened = db->openDataBase(kCacheFile);
        logic::consoleLog("msg Cache open:%d", opened ? 1 : 0);
        if (opened)
            db->CreateTableBySqlWithTableName(
                "CREATE TABLE IF NOT EXISTS %@(keyUrl VARCHAR(200) PRIMARY KEY, msg VARCHAR(1600), "
                "useExpiredTime VARCHAR(20),storageExpiredTime VARCHAR(20), column1 VARCHAR(20), "
                "column2 VARCHAR(20), column3 VARCHAR(60),column4 VARCHAR(20) )",
                kCacheTable);
    }
    return *db;
}

// The key text carries the token; only its digest is stored.
std::string rowKey(const std::string& key)
{
    return platform::Crypto::hexEncode(platform::Crypto::sha256(key));
}

std::int64_t decimal(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::string expiry(std::int64_t start, const std::string& lifetime)
{
    std::int64_t sum = 0;
    // A sum out of range is clamped; overflow needs two terms of the same sign, so the sign of
    // `start` tells which end. A start of 1000 and a lifetime of "60" give "1060".
    if (__builtin_add_overflow(start, decimal(lifetime), &sum))
        sum = start < 0 ? INT64_MIN : INT64_MAX;
    return std::to_string(sum);
}

int insertMessagesToCache(const std::string& key, const std::string& body, const std::string& useExpiry,
                          const std::string& storageExpiry)
{
    return openCacheDB().insertFieldsValues(kCacheTable, { "keyUrl", "msg", "useExpiredTime", "storageExpiredTime" },
                                            { rowKey(key), body, useExpiry, storageExpiry });
}

std::map<std::string, std::string> getMessagesDictionaryWithValue(const std::vector<std::string>& row)
{
    std::map<std::string, std::string> values;
    // The order must match the SELECT in selectMessagesWithKey. Any other row width gives an empty
    // map, which MCC_getMsgFromCache treats as no row, so its at() calls find their keys.
    if (row.size() == 3) {
        values["msg"] = row[0];
        values["useExpiredTime"] = row[1];
        values["storageExpiredTime"] = row[2];
    }
    return values;
}

std::optional<std::map<std::string, std::string>> selectMessagesWithKey(const std::string& key)
{
    const SqlDBbase::Rows rows = openCacheDB().query(
        "SELECT msg, useExpiredTime, storageExpiredTime FROM \"CacheTable\" WHERE keyUrl = ?", { rowKey(key) });
    const auto first = rows.find("1");
    if (first == rows.end())
        return std::nullopt;
    return getMessagesDictionaryWithValue(first->second);
}

void deleteMessagesCacleWithKey(const std::string& key)
{
    openCacheDB().deleteSQL("DELETE FROM \"CacheTable\" WHERE keyUrl = ?", { rowKey(key) });
}

}  // namespace

std::string MCC_getTimeNow_timespan()
{
    return std::to_string(static_cast<std::int64_t>(std::floor(platform::Clock::now())));
}

int MCC_addMsgToCache(const std::string& key, const std::string& body, const std::string& now,
                      const std::string& useLifetime, const std::string& storageLifetime)
{
    // Opens the cache, and creates its table, even when the body turns out too long to store.
    openCacheDB();
    if (body.size() > kMaxBodyBytes)
        return 0;
    const std::int64_t start = decimal(now);
    return insertMessagesToCache(key, body, expiry(start, useLifetime), expiry(start, storageLifetime));
}

bool MCC_getMsgFromCache(const std::string& key, std::string& body, const std::string& now, bool& stale)
{
    const std::optional<std::map<std::string, std::string>> row = selectMessagesWithKey(key);
    if (!row || row->empty())
        return false;
    const std::int64_t time = decimal(now);
    // Storage expiry is checked first because it removes the row. With expiries of 1060 (use) and
    // 1600 (storage), a reply is still fresh at 1060, stale with its row kept from 1061 to 1600,
    // and deleted at 1601.
    if (decimal(row->at("storageExpiredTime")) < time) {
        deleteMessagesCacleWithKey(key);
        stale = true;
        return true;
    }
    if (time <= decimal(row->at("useExpiredTime"))) {
        body = row->at("msg");
        stale = false;
        return true;
    }
    stale = true;
    return true;
}

void MCC_close()
{
    cacheObject().reset();
}
