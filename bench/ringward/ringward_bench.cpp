// The extension's two questions beside their bare baselines, on the files the
// application writes: a caller look-up in a 100,000-person directory (hand-off
// file read, search key, two indexed queries, decryption) against opening the
// same file read-only, running the two prepared equality queries and closing
// it; and a blacklist test over 10,000 rows against a bare open, the same
// SELECT and a close; and, with libringward.so loaded into this program as
// the home screen loads it, one post of a notification of another name
// through the extension's replacement of the posting function against the
// host's own posting function. Every sampled answer is checked before
// anything is timed. `--wrong=lookup`, `--wrong=blacklist` or `--wrong=post`
// breaks one side on purpose to show that the check catches it.

#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "extension/host/EventLog.h"
#include "extension/host/HomeScreen.h"
#include "extension/host/HostApi.h"
#include "extension/CallerData.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/CallerDirectory.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testserver::CallerDirectory;
using testserver::CallerPerson;

// Only the generated directory has this size. Samples pick from it modulo this count, so
// data.persons must hold exactly this many people.
constexpr std::size_t kPersons = 100000;
// Must be at least kSamples: writeBlackList divides the two to get its sampling step, 10000 / 1000
// = 10, and a step of zero could not be used as a modulus. An exact multiple gives exactly
// kSamples sampled rows.
constexpr std::size_t kBlocked = 10000;
constexpr std::size_t kSamples = 1000;
// Both keys serve the application's files and the bare side's expectations alike. If they differed
// between the two, the search keys and sealed records compared in answersAreRight would no longer
// match.
constexpr const char* kHashKey = "bench-phone-hash-key";
constexpr const char* kInfoKey = "bench-info-key";

// Parallel lists, filled before anything is timed. Index s means the same person in hits,
// hitRecords, hitKeys, misses and missKeys; blocked and free are paired with each other in the
// same way, but have no tie to the person at s.
struct Data {
    std::vector<CallerPerson> persons;
    std::vector<std::string> hits;       // one number of each sampled person
    std::vector<std::string> hitRecords; // their plaintext records
    std::vector<std::string> hitKeys;    // their search keys, for the bare side
    std::vector<std::string> misses;     // numbers no one has
    std::vector<std::string> missKeys;
    std::vector<std::string> blocked;    // sampled blacklisted numbers
    std::vector<std::string> free;       // numbers not on the blacklist
};

Data data;
// Set by writeApplicationFiles and read by bareLookUp, which therefore cannot run before it;
// blackListPath stands in the same relation to writeBlackList and bareBlackList.
std::string databasePath;
std::string blackListPath;
// Empty in a normal run. A value other than the three modes changes nothing, since it is only
// compared with their names.
std::string wrongMode;

// Turns an unexpected SQLite result into an exception, which main reports and answers with exit
// code 1. The message is copied from the connection at once, while it still describes the failed
// call.
void check(int rc, int want, sqlite3* db, const char* what)
{
    if (rc != want)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// What the extension does at its barest: open, the two prepared equality
// queries, close. The sealed record, or empty.
std::string bareLookUp(const std::string& key)
{
    // Opening, preparing and closing happen on every call, so their cost is part of the baseline
    // and no statement or page cache of this connection carries over to the next look-up.
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK, db, "open");
    sqlite3_stmt* phones = nullptr;
    sqlite3_stmt* info = nullptr;
    // The star matters: the person's id is read below by position, as the second column, so this
    // query depends on the column order of the table.
    check(sqlite3_prepare_v2(db, "SELECT * FROM EmployeePhones WHERE phone_number = ?", -1, &phones, nullptr),
          SQLITE_OK, db, "prepare");
    check(sqlite3_prepare_v2(db, "SELECT employ_info FROM EmployeeInfo WHERE _id = ?", -1, &info, nullptr),
          SQLITE_OK, db, "prepare");
    std::string found;
    // SQLITE_STATIC makes SQLite keep the pointer without copying; that holds because key outlives
    // the statement, finalized before the return.
    sqlite3_bind_text(phones, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    // Only the first matching phone row is followed. No row here, or none in the second query,
    // leaves found empty, which the callers read as a miss.
    if (sqlite3_step(phones) == SQLITE_ROW) {
        sqlite3_bind_int64(info, 1, sqlite3_column_int64(phones, 1));
        // The bytes are copied into found before the statement is finalized, since SQLite's column
        // pointer does not outlive it.
        if (sqlite3_step(info) == SQLITE_ROW)
            found.assign(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(info, 0)));
    }
    sqlite3_finalize(phones);
    sqlite3_finalize(info);
    sqlite3_close_v2(db);
    return found;
}

// With no index on the number, SQLite walks the rows in order. A hit ends at its row, so the
// samples cost anything from the first row to row 9,991, while a miss reads all 10,000.
bool bareBlackList(const std::string& number)
{
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(blackListPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK, db, "open");
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT id FROM BlackList WHERE number = ?", -1, &select, nullptr), SQLITE_OK, db,
          "prepare");
    sqlite3_bind_text(select, 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    bool yes = false;
    // A row counts only when its id is not zero. The inserts leave the id out, so SQLite numbers
    // the rows from 1 and the first match ends the loop.
    while (!yes && sqlite3_step(select) == SQLITE_ROW)
        yes = sqlite3_column_int64(select, 0) != 0;
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    return yes;
}

// The application's sign-in: keys stored, the database written, then the
// hand-off file.
bool writeApplicationFiles()
{
    platform::UserDefaults::standard().setObjectForKey("http://127.0.0.1:9/interface2/", "kAddress");
    platform::UserDefaults::standard().setObjectForKey("铃卫 bench", "kEenterpriseName");
    if (!platform::Keychain::shared().set("kToken", "bench-token"))
        return false;
    setEnterpriseName("铃卫 bench");
    if (!setHashKeyValue(kHashKey) || !setInfoKeyValue(kInfoKey))
        return false;
    // Needs data.persons filled and uses the same two keys just stored, so that what the extension
    // derives from them fits the rows written here.
    const std::string database = CallerDirectory::database(data.persons, { kHashKey, kInfoKey });
    if (!writeDB(static_cast<long>(database.size()), database.data()))
        return false;
    // The application's connection is closed before the bare side opens the same file with its
    // own.
    closeDB();
    databasePath = getDocumentDir() + "/MYDB_" + currentEnterpriseId() + ".sqlite";
    return std::filesystem::exists(ringward::sharedDataFolder() + "/corvela.txt");
}

// The blacklist with its application schema (no index on "number").
void writeBlackList()
{
    blackListPath = ringward::sharedDataFolder() + "/myblacklist.sqlite3";
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(blackListPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
          SQLITE_OK, db, "open");
    // The trailing BEGIN puts all the inserts into one transaction, ended by the COMMIT below;
    // otherwise each of the 10,000 would be committed by itself.
    check(sqlite3_exec(db,
                       "CREATE TABLE IF NOT EXISTS BlackList (\"id\" INTEGER PRIMARY KEY, \"number\" VARCHAR(20), "
                       "\"column1\" VARCHAR(20), \"column2\" VARCHAR(20), \"column3\" VARCHAR(60)); BEGIN",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db, "schema");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO BlackList(number) VALUES(?)", -1, &insert, nullptr), SQLITE_OK, db,
          "prepare");
    for (std::size_t i = 0; i < kBlocked; ++i) {
        char number[32];
        // Blacklisted numbers are 177 followed by a multiple of 7 in eight digits: i = 10 gives
        // 17700000070. The largest, 9999 * 7 = 69993, still fits the eight digits, so every number
        // has eleven characters.
        std::snprintf(number, sizeof number, "177%08zu", i * 7);
        // SQLITE_TRANSIENT makes SQLite copy the text. The statement keeps its binding beyond this
        // turn, while the buffer is overwritten below and ends with the turn.
        sqlite3_bind_text(insert, 1, number, -1, SQLITE_TRANSIENT);
        check(sqlite3_step(insert), SQLITE_DONE, db, "insert");
        // A stepped statement must be reset before a new value can be bound to it.
        sqlite3_reset(insert);
        // Every tenth row is sampled, i = 0, 10, up to 9990, which spreads the hits over the whole
        // table.
        if (i % (kBlocked / kSamples) == 0) {
            data.blocked.emplace_back(number);
            // One more than a multiple of 7 is never another multiple of 7, so 17700000071 cannot
            // be on the list although it differs from a blocked number in one digit.
            std::snprintf(number, sizeof number, "177%08zu", i * 7 + 1);
            data.free.emplace_back(number);
        }
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, db, "commit");
    sqlite3_close_v2(db);
}

// Appends to the lists in step, and takes the number just added with back(), so the order of the
// pushes within a turn matters.
void buildSamples()
{
    for (std::size_t s = 0; s < kSamples; ++s) {
        // Strides through the directory: s = 0 picks person 13, s = 1 person 7932, s = 13 wraps
        // from 102960 to 2960. As 7919 shares no factor with 100,000, the 1,000 samples are all
        // different persons.
        const CallerPerson& person = data.persons[(s * 7919 + 13) % kPersons];
        // Rotating by s also samples second and later numbers, not just the first. Each person
        // must have at least one number, or the modulo would divide by zero.
        data.hits.push_back(person.numbers[s % person.numbers.size()]);
        data.hitRecords.push_back(CallerDirectory::recordJson(person));
        // Worked out ahead, so the bare timing holds no key derivation, whereas the extension's
        // look-up starts from the plain number.
        data.hitKeys.push_back(CallerDirectory::searchKey(data.hits.back(), kHashKey));
        // The generated numbers all start with 13; these never do.
        data.misses.push_back("15" + data.hits.back().substr(2));
        data.missKeys.push_back(CallerDirectory::searchKey(data.misses.back(), kHashKey));
    }
}

// Asks both sides about every sample and stops at the first wrong answer. It needs the samples,
// the application's files and the blacklist in place.
bool answersAreRight()
{
    for (std::size_t s = 0; s < kSamples; ++s) {
        std::string number = data.hits[s];
        // Asks for the next sample's number, wrapping from the last to the first, while still
        // expecting the record at s.
        if (wrongMode == "lookup")
            number = data.hits[(s + 1) % kSamples];
        // An empty answer also compares unequal to the record, so a number not found fails here as
        // well as a wrong record.
        if (ringward::queryEContactsByPhone(number.c_str()) != data.hitRecords[s]) {
            bench::complain("ringward_bench: the look-up of %s does not give its record\n", number.c_str());
            return false;
        }
        // The bare side does not decrypt, so the expected record is sealed and the sealed forms
        // are compared. This relies on sealing the same record with the same key giving the same
        // bytes.
        if (bareLookUp(data.hitKeys[s]) != CallerDirectory::sealRecord(data.hitRecords[s], kInfoKey)) {
            bench::complain("ringward_bench: the bare query of %s does not find its record\n", number.c_str());
            return false;
        }
        if (ringward::queryEContactsByPhone(data.misses[s].c_str()) || !bareLookUp(data.missKeys[s]).empty()) {
            bench::complain("ringward_bench: %s is found though no one has it\n", data.misses[s].c_str());
            return false;
        }
        // Only the extension's side is given the unlisted number; the bare query below keeps the
        // blocked one.
        const std::string& blocked = wrongMode == "blacklist" ? data.free[s] : data.blocked[s];
        if (!ringward::queryBlackNumberByPhone(blocked.c_str()) || !bareBlackList(data.blocked[s])) {
            bench::complain("ringward_bench: %s is not found on the blacklist\n", blocked.c_str());
            return false;
        }
        if (ringward::queryBlackNumberByPhone(data.free[s].c_str()) || bareBlackList(data.free[s])) {
            bench::complain("ringward_bench: %s is found on the blacklist\n", data.free[s].c_str());
            return false;
        }
    }
    return true;
}

// Runs one question per iteration, going round the samples in order. ask returns true when the
// answer is the expected one, so miss benchmarks pass a negated test. Testing the result also
// keeps the call from being optimized away. inputs must not be empty.
template <typename Ask>
void cycle(benchmark::State& state, const std::vector<std::string>& inputs, Ask ask)
{
    std::size_t next = 0;
    for (auto _ : state) {
        if (!ask(inputs[next])) {
            state.SkipWithError("a sampled answer changed");
            return;
        }
        next = next + 1 == inputs.size() ? 0 : next + 1;
    }
}

void BM_LookUpHit(benchmark::State& state)
{
    // Only the presence of a record is tested while timing; its content was compared in
    // answersAreRight.
    cycle(state, data.hits, [](const std::string& n) { return ringward::queryEContactsByPhone(n.c_str()).has_value(); });
}
void BM_BareLookUpHit(benchmark::State& state)
{
    cycle(state, data.hitKeys, [](const std::string& key) { return !bareLookUp(key).empty(); });
}
void BM_LookUpMiss(benchmark::State& state)
{
    cycle(state, data.misses, [](const std::string& n) { return !ringward::queryEContactsByPhone(n.c_str()); });
}
void BM_BareLookUpMiss(benchmark::State& state)
{
    cycle(state, data.missKeys, [](const std::string& key) { return bareLookUp(key).empty(); });
}
void BM_BlackListHit(benchmark::State& state)
{
    cycle(state, data.blocked, [](const std::string& n) { return ringward::queryBlackNumberByPhone(n.c_str()); });
}
void BM_BareBlackListHit(benchmark::State& state)
{
    cycle(state, data.blocked, [](const std::string& n) { return bareBlackList(n); });
}
void BM_BlackListMiss(benchmark::State& state)
{
    cycle(state, data.free, [](const std::string& n) { return !ringward::queryBlackNumberByPhone(n.c_str()); });
}
void BM_BareBlackListMiss(benchmark::State& state)
{
    cycle(state, data.free, [](const std::string& n) { return !bareBlackList(n); });
}
// The host's own posting function, kept before the extension replaces it.
homescreen::PostNotificationFunction barePost = nullptr;
constexpr const char* kOtherName = "HomeScreenBacklightChanged";

// Reads the installed posting function by swapping barePost in, which hands back the one it
// replaced, and then putting that one back. barePost must already be set, as it is in place
// between the two calls.
homescreen::PostNotificationFunction currentPost()
{
    void* current = nullptr;
    homescreen::hookFunction(homescreen::kPostNotificationSymbol, reinterpret_cast<void*>(barePost), &current);
    homescreen::hookFunction(homescreen::kPostNotificationSymbol, current, nullptr);
    return reinterpret_cast<homescreen::PostNotificationFunction>(current);
}

// Loads the module and launches the home screen; true when a post of another
// name then passes through the replacement to an observer and a call from a
// blacklisted number does not.
bool loadExtension()
{
    homescreen::EventLog::shared().setRecording(false);
    homescreen::registerHomeScreenClasses();
    void* bare = nullptr;
    // The same swap and restore obtains the host's function. It must come before the module is
    // loaded and launched, or barePost would hold the replacement and the benchmark would compare
    // it with itself.
    homescreen::hookFunction(homescreen::kPostNotificationSymbol, reinterpret_cast<void*>(&homescreen::CFNotificationCenterPostNotification), &bare);
    homescreen::hookFunction(homescreen::kPostNotificationSymbol, bare, nullptr);
    barePost = reinterpret_cast<homescreen::PostNotificationFunction>(bare);
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a timing. The
    // handle is not kept, so the module stays loaded until the program ends.
    if (!::dlopen(RINGWARD_MODULE, RTLD_NOW | RTLD_LOCAL)) {
        bench::complain("ringward_bench: %s\n", ::dlerror());
        return false;
    }
    // In the post mode the launch message is left out, so that the comparison below finds the
    // host's function still in place.
    if (wrongMode != "post") {
        const auto app = homescreen::application();
        homescreen::send(app.get(), "applicationDidFinishLaunching:", { homescreen::Value(app) });
    }
    if (currentPost() == barePost) {
        bench::complain("ringward_bench: the posting function was not replaced\n");
        return false;
    }
    int others = 0, calls = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The counters' addresses serve as the observers' identities. The callbacks hold references to
    // these locals, so both must be removed before the function returns.
    center.addObserver(&others, kOtherName, [&](const platform::Notification&) { ++others; });
    center.addObserver(&calls, homescreen::kCTCallStatusChangeNotification,
                       [&](const platform::Notification&) { ++calls; });
    homescreen::CFNotificationCenterPostNotification(&center, kOtherName, {}, {}, true);
    // Calls from the first blacklisted number, so writeBlackList must have run before.
    const auto call = std::make_shared<homescreen::CTCall>(1, data.blocked.front(), false);
    homescreen::CFNotificationCenterPostNotification(
        &center, homescreen::kCTCallStatusChangeNotification, {},
        { { homescreen::kCTCall, homescreen::Value(call) }, { homescreen::kCTCallStatus, homescreen::Value(4) } }, true);
    center.removeObserver(&others);
    center.removeObserver(&calls);
    // Exactly one delivery is wanted for the other name: 0 would mean it was swallowed, 2 that it
    // was passed on twice. Any delivery of the blocked call is a failure.
    if (others != 1 || calls != 0) {
        bench::complain("ringward_bench: posts through the replacement: %d of another name, %d of a blocked call\n",
                     others, calls);
        return false;
    }
    return true;
}

// Name and user info are built outside the loop, here and in the bare twin, so the timings leave
// out their construction. The observers from loadExtension are gone by now.
void BM_PostOtherName(benchmark::State& state)
{
    auto* center = &platform::NotificationCenter::defaultCenter();
    const std::string name = kOtherName;
    const platform::Dictionary userInfo { { "level", homescreen::Value(0.5) } };
    for (auto _ : state)
        homescreen::CFNotificationCenterPostNotification(center, name, {}, userInfo, true);
}
void BM_BarePostOtherName(benchmark::State& state)
{
    auto* center = &platform::NotificationCenter::defaultCenter();
    const std::string name = kOtherName;
    const platform::Dictionary userInfo { { "level", homescreen::Value(0.5) } };
    // Calls the saved pointer directly, so the replacement is not entered.
    for (auto _ : state)
        barePost(center, name, {}, userInfo, true);
}

// Each run lasts at least half a second. The function names registered here, with the suffix
// _median, are what the target table in main refers to.
BENCHMARK(BM_LookUpHit)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareLookUpHit)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_LookUpMiss)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareLookUpMiss)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BlackListHit)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareBlackListHit)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BlackListMiss)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareBlackListMiss)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PostOtherName)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BarePostOtherName)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    // Read before initializeRepeated is handed the arguments. The 8 is the length of the prefix,
    // so --wrong=post leaves post; if the option is repeated, the last one counts.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--wrong=", 8) == 0)
            wrongMode = argv[i] + 8;
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("ringward");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    // The extension runs on a jailbroken phone, where both share one folder.
    std::filesystem::create_directories(platform::DeviceRoot::resolve("/Applications/Cydia.app"));
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();

    // Starts as a failure, so each path that ends before the targets are checked returns 1.
    int code = 1;
    try {
        // Must come first: both the samples and the application's database are made from these
        // persons.
        data.persons = CallerDirectory::generatedPersons(kPersons, 7);
        buildSamples();
        // The conditions run in order, each needing the one before. The comma in the second writes
        // the blacklist and then tests the answers; loadExtension comes last because it posts a
        // call from a blocked number.
        if (!writeApplicationFiles()) {
            bench::complain("ringward_bench: FAIL: the application's files cannot be written\n");
        } else if (writeBlackList(), !answersAreRight()) {
            bench::complain("ringward_bench: FAIL: wrong answers, nothing measured\n");
        } else if (!loadExtension()) {
            bench::complain("ringward_bench: FAIL: the extension does not watch the posts, nothing measured\n");
        } else {
            benchmark::RunSpecifiedBenchmarks(&reporter);
            // Pairs each benchmark with its bare twin by median, with 2.0 as the ratio: a bare
            // median of 50 microseconds sets the mark at 100.
            code = bench::checkTargets(
                "ringward_bench timings", reporter,
                { { "BM_LookUpHit_median", "BM_BareLookUpHit_median", 2.0 },
                  { "BM_LookUpMiss_median", "BM_BareLookUpMiss_median", 2.0 },
                  { "BM_BlackListHit_median", "BM_BareBlackListHit_median", 2.0 },
                  { "BM_BlackListMiss_median", "BM_BareBlackListMiss_median", 2.0 },
                  { "BM_PostOtherName_median", "BM_BarePostOtherName_median", 2.0 } });
            reporter.out() << "cores: " << std::thread::hardware_concurrency() << "\n";
            reporter.out() << "ringward_bench: " << (code ? "FAIL" : "PASS") << std::endl;
        }
    } catch (const std::exception& error) {
        // Also reached when a bare query fails during the timing, since check throws there too.
        bench::complain("ringward_bench: FAIL: %s\n", error.what());
        code = 1;
    }
    benchmark::Shutdown();
    return code;
}
