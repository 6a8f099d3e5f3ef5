#pragma once
// The extension's data side: what the application last handed over (the
// hand-off file "corvela.txt"), which colleague a phone number belongs to
// (the enterprise's caller database) and whether a number is blacklisted
// ("myblacklist.sqlite3"), all read from the shared data folder.
//
// Nothing is kept between calls: every call reads the hand-off file again and
// opens, reads and closes its database, so a file the application replaces
// takes effect at the next call. Databases are opened read-only and never
// created. No log line carries the token, a key, the hand-off document or a
// decrypted record. Any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ringward {

// "<home>/Document", where the application leaves the files on a jailbroken
// phone. Without a trailing "/".
std::string sharedDataFolder();

// The "zumet" object of the hand-off file. A member that is absent, empty or
// not a JSON string is none.
struct HandOffRecord {
    std::optional<std::string> tokenValue;
    std::optional<std::string> enterprise;  // still percent-escaped
    std::optional<std::string> address;
    std::optional<std::string> hasnKeyValue;
    std::optional<std::string> infoKeyValue;
    std::optional<std::string> sql;
};

// None for a missing file (logged "没有找到corvela.txt"), for one that does
// not decode as Base64 -> UTF-8 -> one JSON value (logged "JSON解析失败"), and
// for a document without a "zumet" object. Whitespace around the Base64 text
// is ignored.
std::optional<HandOffRecord> getContent();

std::optional<std::string> getTokenValue();
// The enterprise name unescaped as UTF-8 ("+" stays "+"); none when an
// escape or the UTF-8 is invalid, or the name is empty.
std::optional<std::string> getEnterprise();
std::optional<std::string> getRouter();
std::optional<std::string> getHasnKeyValue();

using SqlValue = std::variant<std::string, std::int64_t>;
// Rows keyed by their ordinal as decimal text ("1", "2", ...); each row's
// columns as text: integers in decimal, reals with two decimals, NULL as "".
using RowSet = std::map<std::string, std::vector<std::string>>;

// One read-only statement, `values` bound in order, on the caller database
// that the hand-off file names. The database must be a regular file directly
// inside the shared data folder. Empty for anything that fails.
RowSet queryMyDB(const std::string& query, const std::vector<SqlValue>& values = {});

// The decrypted employee record of `number` (hashed exactly as given), without
// trailing spaces, tabs, line feeds, carriage returns or NULs. None when
// nothing is found; the empty text when the record does not decrypt. Callers
// treat both as "no employee".
std::optional<std::string> queryEContactsByPhone(const char* number);

// True when "BlackList" has a row with a non-zero id whose number is exactly
// `number`. False for everything else, errors included.
bool queryBlackNumberByPhone(const char* number);

} // namespace ringward
