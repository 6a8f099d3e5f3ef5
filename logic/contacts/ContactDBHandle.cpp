#include "logic/contacts/ContactDBHandle.h"

#include "logic/core/DocumentFiles.h"
#include "logic/core/FixedText.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "logic/core/StyledJson.h"
#include "logic/core/TextDigest.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/SqliteStatement.h"
#include "platform/security/Crypto.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/PercentEncoding.h"

#include <json/value.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>

namespace {

constexpr std::size_t kMaxStateText = 255;
constexpr const char* kHashKeyWord = "kHashKey";
constexpr const char* kInfoKeyWord = "kInfoKey";
constexpr const char* kHandOffFileName = "corvela.txt";

std::string gEnterpriseName;
std::string gVersion;
SqlDBbase s_dataBase;
bool g_writeFails = false;

// A statement of the look-up, prepared once for the open connection.
class LookUpStatement {
public:
    explicit LookUpStatement(const char* sql)
        : m_sql(sql)
    {
    }
    ~LookUpStatement() { finalize(); }
    LookUpStatement(const LookUpStatement&) = delete;
    LookUpStatement& operator=(const LookUpStatement&) = delete;

    // Null when it cannot be prepared on `db`.
    sqlite3_stmt* on(sqlite3* db)
    {
        if (!m_statement
            && sqlite3_prepare_v3(db, m_sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK)
            finalize();
        return m_statement;
    }
    // Before the connection closes: a statement left over keeps the file open.
    void finalize()
    {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }

private:
    const char* m_sql;
    sqlite3_stmt* m_statement { nullptr };
};

LookUpStatement s_phoneRows("SELECT * FROM EmployeePhones WHERE phone_number = ? ORDER BY rowid");
LookUpStatement s_employeeRecord("SELECT employ_info FROM EmployeeInfo WHERE _id = ?");

// Resets a statement, and drops its bound values, when a use of it ends.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement)
        : m_statement(statement)
    {
    }
    ~StatementUse()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    // The text is not copied: it must outlive the use.
    bool bind(std::string&&) = delete;
    bool bind(const std::string& text)
    {
        return sqlite3_bind_text(m_statement, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC)
            == SQLITE_OK;
    }

private:
    sqlite3_stmt* m_statement;
};

using platform::Crypto;

std::string databaseFileName()
{
    return "MYDB_" + gEnterpriseName + ".sqlite";
}

std::string databasePath()
{
    return getDocumentDir() + "/" + databaseFileName();
}

std::string versionEntryName()
{
    return Crypto::base64Encode(databaseFileName());
}

std::string keyEntryName(const char* word)
{
    return Crypto::base64Encode(std::string(word) + "_" + gEnterpriseName);
}

bool setEncryptKeyValue(const char* key, const char* word)
{
    if (!key || !word || gEnterpriseName.empty())
        return false;
    return platform::Keychain::shared().set(keyEntryName(word), Crypto::base64Encode(key));
}

std::optional<std::string> getEncryptKeyValue(const char* word)
{
    const std::optional<std::string> stored = platform::Keychain::shared().get(keyEntryName(word));
    if (!stored)
        return std::nullopt;
    return Crypto::base64DecodeStrict(*stored);
}

bool openDataBase()
{
    if (s_dataBase.getDataBase())
        return true;
    // Read-only: the look-ups never write, and a missing file is not made.
    if (!s_dataBase.openReadOnly(databasePath()))
        return false;
    if (!platform::sqlite::harden(s_dataBase.getDataBase())) {
        s_dataBase.closeDataBase();
        return false;
    }
    // The file is only ever replaced whole, never written in place: keep the
    // read lock between look-ups instead of taking it, and checking the page
    // cache, on every statement.
    sqlite3_exec(s_dataBase.getDataBase(), "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    logic::consoleLog("打开私有数据库成功");
    return true;
}

void closeConnection()
{
    s_phoneRows.finalize();
    s_employeeRecord.finalize();
    s_dataBase.closeDataBase();
}

void closeDataBase()
{
    closeConnection();
    logic::consoleLog("关闭私有数据库成功");
}

std::int64_t leadingInteger(const char* text)
{
    return std::strtoll(text, nullptr, 10);
}

std::int64_t leadingInteger(const std::string& text)
{
    return leadingInteger(text.c_str());
}

// The record id of a phone row: its column 1 read as text (reals with two
// decimals, NULL empty), then as that text's leading integer.
std::int64_t recordId(sqlite3_stmt* phoneRow)
{
    switch (sqlite3_column_type(phoneRow, 1)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(phoneRow, 1);
    case SQLITE_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", sqlite3_column_double(phoneRow, 1));
        return leadingInteger(text);
    }
    default: {
        const unsigned char* text = sqlite3_column_text(phoneRow, 1);
        return text ? leadingInteger(reinterpret_cast<const char*>(text)) : 0;
    }
    }
}

// search key = md5(md5(number) + phone hash key), both lower-case hex.
std::string productPhoneSearchKey(std::string_view phone, std::string_view hashKey)
{
    return Crypto::md5Hex(Crypto::md5Hex(phone) + std::string(hashKey));
}

// The record key: the first 8 bytes of the info key's MD5, also the IV.
// Empty when there is no info key or it is empty.
std::string productEmployeeInfoDecryptKey(const std::optional<std::string>& infoKey)
{
    return infoKey && !infoKey->empty() ? Crypto::md5(*infoKey).substr(0, 8) : std::string();
}

// The caller keys as the look-up last read them, kept until the keychain
// changes (a key stored or removed by any path, the device root moved) or
// the enterprise id does: each read is an authenticated decryption, and the
// call list looks a number up for every row it shows.
struct CallerKeys {
    std::uint64_t keychainChanges { 0 };
    std::string enterpriseId;
    std::optional<std::string> hashKey;
    std::string recordKey;
};

const CallerKeys& callerKeys()
{
    static CallerKeys s_keys;
    const std::uint64_t changes = platform::Keychain::shared().changeCount();
    if (changes == 0 || changes != s_keys.keychainChanges || s_keys.enterpriseId != gEnterpriseName)
        s_keys = { changes, gEnterpriseName, getHasnKeyValue(), productEmployeeInfoDecryptKey(getInfoKeyValue()) };
    return s_keys;
}

std::string decryptEmployeeInfo(const std::string& cipher, const std::string& key)
{
    if (cipher.empty())
        return {};
    // The server's record format; single DES is not our choice.
    std::optional<std::string> plain = Crypto::desCbcDecrypt(key, key, cipher);
    if (!plain)
        return {};
    trim(*plain);
    return plain->substr(0, plain->find('\0'));
}

void fillBrief(ContactBrief& brief, const Json::Value& record)
{
    brief.found = true;
    logic::setFixedText(brief.vem_code, JSON_GET_STRING(record, "vem_code"));
    logic::setFixedText(brief.department, JSON_GET_STRING(record, "department"));
    logic::setFixedText(brief.station, JSON_GET_STRING(record, "station"));
    logic::setFixedText(brief.name, JSON_GET_STRING(record, "name"));
    brief.possible_assistant = JSON_GET_INT(record, "possible_assistant");
}

// The first column of the one row `sql` gives, as text; none when it fails.
std::optional<std::string> singleText(sqlite3* db, const char* sql)
{
    platform::sqlite::Statement statement(db, sql);
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

// True when `bytes` open as a sound SQLite database (its quick check passes)
// holding both caller tables. Opened in memory and read-only, so nothing is
// copied or written.
bool holdsCallerTables(const void* bytes, std::size_t length)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        return false;
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    if (!platform::sqlite::harden(raw))
        return false;
    auto* data = static_cast<unsigned char*>(const_cast<void*>(bytes));
    if (sqlite3_deserialize(raw, "main", data, static_cast<sqlite3_int64>(length), static_cast<sqlite3_int64>(length),
                            SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return false;
    const std::optional<std::string> tables = singleText(raw, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                                                              " AND name IN ('EmployeePhones', 'EmployeeInfo')");
    if (tables != "2")
        return false;
    if (singleText(raw, "PRAGMA quick_check") != "ok") {
        RAVO_LOG_ERROR("the downloaded caller database fails its quick check");
        return false;
    }
    return true;
}

// JSON string escaping of the hand-off document: quotation mark, backslash
// and the named control characters escaped, other control bytes as \u00XX
// with upper-case hex; every other byte (UTF-8, "/") as it is.
void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// {"zumet":{...}} compact, members in byte order of their names, one line
// feed at the end.
std::string handOffDocument(const std::map<std::string, std::string>& members)
{
    std::string document = "{\"zumet\":{";
    bool first = true;
    for (const auto& [name, value] : members) {
        if (!first)
            document += ',';
        first = false;
        appendJsonString(document, name);
        document += ':';
        appendJsonString(document, value);
    }
    document += "}}\n";
    return document;
}

} // namespace

void setEnterpriseName(const char* name)
{
    gEnterpriseName.clear();
    if (!name)
        return;
    gEnterpriseName = Crypto::md5Hex(name, Crypto::HexCase::lower);
}

std::string currentEnterpriseId()
{
    return gEnterpriseName;
}

bool setHashKeyValue(const char* key)
{
    return setEncryptKeyValue(key, kHashKeyWord);
}

bool setInfoKeyValue(const char* key)
{
    return setEncryptKeyValue(key, kInfoKeyWord);
}

std::optional<std::string> getHasnKeyValue()
{
    return getEncryptKeyValue(kHashKeyWord);
}

std::optional<std::string> getInfoKeyValue()
{
    return getEncryptKeyValue(kInfoKeyWord);
}

bool isHaveKey()
{
    platform::Keychain& keychain = platform::Keychain::shared();
    return keychain.get(keyEntryName(kHashKeyWord)).has_value() && keychain.get(keyEntryName(kInfoKeyWord)).has_value();
}

bool existDB()
{
    const std::string path = databasePath();
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return true;
    logic::consoleLog("pacth str is:\n%s", path.c_str());
    return false;
}

bool isDbVersionOverdue(const char* serverVersion)
{
    const std::string server = serverVersion ? serverVersion : "";
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const std::string name = versionEntryName();
    const bool stored = !defaults.objectForKey(name).isNull();
    const std::string storedText = stored ? defaults.stringForKey(name) : std::string();
    if (!stored || leadingInteger(storedText) < leadingInteger(server)) {
        RAVO_LOG_INFO("db版本过期:%s,newVersion:%s\n", storedText.c_str(), server.c_str());
        return true;
    }
    RAVO_LOG_INFO("db版本未过期:%s,server version:%s", storedText.c_str(), server.c_str());
    return false;
}

void setTemplateVersion(const char* version)
{
    gVersion.clear();
    if (version)
        gVersion = std::string(version).substr(0, kMaxStateText);
}

bool writeDB(long length, const void* bytes)
{
    closeDataBase();
    if (length < 0 || !bytes || !holdsCallerTables(bytes, static_cast<std::size_t>(length))) {
        RAVO_LOG_ERROR("the downloaded caller data is no database with the caller tables; the old one stays");
        return false;
    }
    if (g_writeFails || !writeFileToDocumentPath(databaseFileName(), static_cast<std::size_t>(length), bytes)) {
        RAVO_LOG_ERROR("the caller database could not be written; the old one stays");
        return false;
    }
    writeIncomingShowFile();
    openDataBase();
    if (!gVersion.empty()) {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(gVersion, versionEntryName());
        defaults.synchronize();
    }
    return true;
}

void closeDB()
{
    closeDataBase();
}

void writeIncomingShowFile()
{
    // The data folder is the one the extension reads: "<home>/Document" on a
    // jailbroken phone, else the documents folder.
    const std::string folder = getDocumentDir();
    const std::string path = folder + "/" + kHandOffFileName;
    const std::map<std::string, std::string> members {
        { "address", getAddress() },
        { "enterprise",
          platform::text::percentEncode(platform::UserDefaults::standard().stringForKey("kEenterpriseName")) },
        { "hasnKeyValue", getHasnKeyValue().value_or("") },
        { "infoKeyValue", getInfoKeyValue().value_or("") },
        { "sql", databasePath() },
        { "tokenValue", getToken() },
    };
    logic::consoleLog("fileNameis=====%s", path.c_str());
    if (platform::Files::writeAtomically(path, Crypto::base64Encode(handOffDocument(members)), 0600))
        RAVO_LOG_DETRC("the hand-off file was written");
}

void clearHandOffToken()
{
    const std::string path = getDocumentDir() + "/" + kHandOffFileName;
    const std::optional<std::string> text = platform::Files::read(path);
    if (!text)
        return;
    // Every member kept but the token; a file that does not read holds no
    // token the extension could use, and is left as it is.
    const std::optional<std::string> document = Crypto::base64DecodeStrict(*text);
    Json::Value root;
    if (!document || !logic::parseJson(*document, root) || !root.isObject() || !root["zumet"].isObject()) {
        RAVO_LOG_WARN("the hand-off file does not read; left as it is");
        return;
    }
    const Json::Value& zumet = root["zumet"];
    std::map<std::string, std::string> members;
    for (const std::string& name : zumet.getMemberNames())
        members[name] = zumet[name].isString() ? zumet[name].asString() : std::string();
    members["tokenValue"] = "";
    if (platform::Files::writeAtomically(path, Crypto::base64Encode(handOffDocument(members)), 0600))
        RAVO_LOG_DETRC("the hand-off file was written without a token");
}

void writeIncomingShowFileIfDownloadDb()
{
    struct stat status {};
    if (::stat(databasePath().c_str(), &status) == 0)
        writeIncomingShowFile();
}

ContactBrief queryEContactsByPhone(const char* phone)
{
    ContactBrief brief;
    if (!phone || !existDB())
        return brief;
    // Without both keys (or with an empty info key) no record could be read.
    const CallerKeys& keys = callerKeys();
    if (!keys.hashKey || keys.recordKey.empty())
        return brief;
    if (!openDataBase())
        return brief;
    sqlite3_stmt* const phones = s_phoneRows.on(s_dataBase.getDataBase());
    sqlite3_stmt* const records = s_employeeRecord.on(s_dataBase.getDataBase());
    if (!phones || !records)
        return brief;
    const std::string searchKey = productPhoneSearchKey(phone, *keys.hashKey);
    StatementUse phoneUse(phones);
    if (!phoneUse.bind(searchKey))
        return brief;
    while (sqlite3_step(phones) == SQLITE_ROW) {
        if (sqlite3_column_count(phones) < 2)
            continue;
        const std::string id = std::to_string(recordId(phones));
        StatementUse recordUse(records);
        if (!recordUse.bind(id) || sqlite3_step(records) != SQLITE_ROW)
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(records, 0));
        const std::string_view sealed
            = text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(records, 0))) : "";
        const std::optional<std::string> cipher = Crypto::base64DecodeStrict(sealed);
        if (!cipher) {
            RAVO_LOG_DETRC("RSA -> base64 failed!");
            return brief;
        }
        const std::string plain = decryptEmployeeInfo(*cipher, keys.recordKey);
        if (plain.empty())
            continue;
        Json::Value record;
        if (!logic::parseJson(plain, record) || !record.isObject())
            continue;
        fillBrief(brief, record);
        return brief;
    }
    return brief;
}

bool isJailbroken()
{
    return platform::DeviceRoot::isJailbroken();
}

std::optional<SqlDBbase::Rows> queryMyDB(const std::string& sql, const SqlDBbase::Values& values)
{
    if (!openDataBase())
        return std::nullopt;
    return s_dataBase.query(sql, values);
}

void resetContactDBForTesting()
{
    closeConnection();
    gEnterpriseName.clear();
    gVersion.clear();
    g_writeFails = false;
}

void setDatabaseWriteFailsForTesting(bool fails)
{
    g_writeFails = fails;
}
