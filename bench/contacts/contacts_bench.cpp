// The caller directory's two hot paths beside their bare baselines: importing
// a 100,000-person caller database from its gzip package (inflate, header
// check, writeDB, first look-up) against a plain SQLite import of the same
// rows, and a warm caller look-up against one prepared indexed SELECT. The
// answers are checked before anything is timed; a wrong answer fails the run
// before any figure is printed. `--wrong=import` or `--wrong=lookup` breaks
// one side on purpose to show that the check catches it.

#include "bench/support/ScratchDevice.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/Targets.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/contacts/DecompressGZip.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "tests/server/CallerDirectory.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testserver::CallerDirectory;
using testserver::CallerKeys;
using testserver::CallerPerson;

constexpr std::size_t kPersons = 100000;
constexpr std::size_t kSamples = 1000;
// Search keys of phone numbers are made with this key and records are sealed with the next one.
// main gives both to the application, which could not match the generated database otherwise.
constexpr const char* kHashKey = "bench-phone-hash-key";
constexpr const char* kInfoKey = "bench-info-key";

constexpr const char* kLatinSurnames[] = { "Smith", "Müller", "Dubois", "Rossi", "García", "Novak", "Olsen" };
constexpr const char* kLatinGiven[] = { "Anna", "Lukas", "Marie", "Pedro", "Ingrid", "Tomás", "Chloé" };

// One row of EmployeePhones: the search key of a number and the _id of the person it belongs to,
// which is the person's index plus one.
struct PhoneRow {
    std::string key;
    sqlite3_int64 id;
};

// Everything both sides need, filled once by buildData. The five sample vectors run in parallel:
// entry s of each belongs to the same sampled person. The bare statements bind these strings
// without copying, so they must not change while in use.
struct Data {
    std::vector<CallerPerson> persons;
    std::vector<std::string> records; // employ_info of person i, _id i + 1
    std::vector<PhoneRow> phones;     // in insertion order
    std::string database;
    std::string package;
    std::vector<std::size_t> samples;   // sampled person indices
    std::vector<std::string> hits;      // one number of each sampled person
    std::vector<std::string> misses;    // numbers no one has
    std::vector<std::string> hitKeys;   // their search keys, for the bare query
    std::vector<std::string> missKeys;
};

Data data;
// Set by main once the device is ready; BareQuery opens the file that bareImport left there.
std::string barePath;
// "import" or "lookup" from the command line; any other value behaves like none.
std::string wrongMode;

// Every third person gets a Latin name; the rest keep the builder's Chinese one.
std::vector<CallerPerson> makePersons(std::size_t count)
{
    // Only every third entry is renamed. The two divisors differ so that the name pairs vary:
    // person 21 takes given name 7 % 7 = 0 and surname 3 % 7 = 3, which makes "Anna Rossi".
    std::vector<CallerPerson> persons = CallerDirectory::generatedPersons(count, 7);
    for (std::size_t i = 0; i < persons.size(); i += 3)
        persons[i].name = std::string(kLatinGiven[(i / 3) % std::size(kLatinGiven)]) + " "
            + kLatinSurnames[(i / 7) % std::size(kLatinSurnames)];
    return persons;
}

std::string packageOf(const std::vector<CallerPerson>& persons, std::string* database)
{
    // Kept in a local until the package is made from it, and moved to the caller only then. A null
    // `database` means the caller wants the package alone.
    std::string bytes = CallerDirectory::database(persons, { kHashKey, kInfoKey });
    std::string package = CallerDirectory::package(bytes, testserver::PackageForm::Gzip);
    if (database)
        *database = std::move(bytes);
    return package;
}

void buildData()
{
    // Persons come first, since the package, the records, the phone rows and the samples are all
    // derived from them.
    data.persons = makePersons(kPersons);
    data.package = packageOf(data.persons, &data.database);
    data.records.reserve(kPersons);
    for (const CallerPerson& person : data.persons) {
        // Taken before the record is added, so the first person gets 1. bareImport numbers its
        // rows the same way, and the phone rows rely on it.
        const sqlite3_int64 id = static_cast<sqlite3_int64>(data.records.size() + 1);
        data.records.push_back(CallerDirectory::sealRecord(CallerDirectory::recordJson(person), kInfoKey));
        for (const std::string& number : person.numbers)
            data.phones.push_back({ CallerDirectory::searchKey(number, kHashKey), id });
    }
    for (std::size_t s = 0; s < kSamples; ++s) {
        // 7919 shares no factor with 100,000, so the 1,000 indices are all different and spread
        // over the whole range: 13, 7932, 15851, and 2960 for s = 13 after wrapping.
        const std::size_t person = (s * 7919 + 13) % kPersons;
        data.samples.push_back(person);
        const auto& numbers = data.persons[person].numbers;
        // Rotates through a person's numbers so that not only the first is looked up; each person
        // must have at least one.
        data.hits.push_back(numbers[s % numbers.size()]);
        // The generated numbers all start with 13; these never do.
        data.misses.push_back("15" + data.hits.back().substr(2));
    }
    // Computed ahead of time, so the bare query is timed without the hashing. The application gets
    // the plain number instead.
    for (const std::string& number : data.hits)
        data.hitKeys.push_back(CallerDirectory::searchKey(number, kHashKey));
    for (const std::string& number : data.misses)
        data.missKeys.push_back(CallerDirectory::searchKey(number, kHashKey));
}

// --- the import -------------------------------------------------------------

// The package through the application's path until the first look-up answers.
bool importPackage(const std::string& package, const std::string& firstNumber)
{
    // Inflates the package, checks the header, hands the bytes to writeDB and then looks up one
    // number. Each step returns false on failure, so later steps run only on what the earlier ones
    // accepted.
    logic::contacts::InflatedBytes inflated;
    if (logic::contacts::decompressGZip(package.data(), package.size(), inflated) != 0)
        return false;
    // A SQLite file starts with these 15 characters and a zero byte. The size is tested first, so
    // the comparison does not read past a shorter buffer.
    if (inflated.size() < 16 || std::memcmp(inflated.data(), "SQLite format 3\0", 16) != 0)
        return false;
    if (!writeDB(static_cast<long>(inflated.size()), inflated.data()))
        return false;
    // Given up before the look-up, as writeDB has returned and the bytes are not used again.
    inflated.release();
    // Part of the timed import: the import counts as done only when a number is actually found in
    // the new database.
    return queryEContactsByPhone(firstNumber.c_str()).found;
}

// Turns an unexpected SQLite result into an exception. The expected code is a parameter because a
// finished insert returns SQLITE_DONE, not SQLITE_OK.
void check(int rc, int want, sqlite3* db, const char* what)
{
    if (rc != want)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// A new database file of the same schema, written through the C API.
void bareImport(const std::string& path)
{
    // Removes the file of the previous iteration, on which CREATE TABLE would fail. A missing file
    // is no error here.
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK, db,
          "open");
    // Closes the database on every way out from here on, including an exception from check.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> owner(db, &sqlite3_close_v2);
    // The transaction begun here stays open across all inserts and is committed with the index
    // step, so SQLite does not sync for every row.
    check(sqlite3_exec(db,
                       "CREATE TABLE EmployeeInfo(_id INTEGER PRIMARY KEY, employ_info TEXT);"
                       "CREATE TABLE EmployeePhones(phone_number TEXT, info_id INTEGER);"
                       "BEGIN",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db, "schema");
    sqlite3_stmt* info = nullptr;
    sqlite3_stmt* phone = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO EmployeeInfo(_id, employ_info) VALUES(?, ?)", -1, &info, nullptr),
          SQLITE_OK, db, "prepare");
    check(sqlite3_prepare_v2(db, "INSERT INTO EmployeePhones(phone_number, info_id) VALUES(?, ?)", -1, &phone,
                             nullptr),
          SQLITE_OK, db, "prepare");
    // The ids are set explicitly to i + 1, the values that the phone rows refer to.
    for (std::size_t i = 0; i < data.records.size(); ++i) {
        sqlite3_bind_int64(info, 1, static_cast<sqlite3_int64>(i + 1));
        // SQLITE_STATIC makes SQLite use the bytes in place; they belong to `data`, which outlives
        // the statement.
        sqlite3_bind_text(info, 2, data.records[i].data(), static_cast<int>(data.records[i].size()), SQLITE_STATIC);
        check(sqlite3_step(info), SQLITE_DONE, db, "insert");
        // A stepped statement has to be reset before new values can be bound to it.
        sqlite3_reset(info);
    }
    for (const PhoneRow& row : data.phones) {
        sqlite3_bind_text(phone, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(phone, 2, row.id);
        check(sqlite3_step(phone), SQLITE_DONE, db, "insert");
        sqlite3_reset(phone);
    }
    sqlite3_finalize(info);
    sqlite3_finalize(phone);
    // Building the index once over the finished table is cheaper than updating it with each
    // insert. BareQuery depends on it for its indexed search.
    check(sqlite3_exec(db, "COMMIT; CREATE INDEX EmployeePhones_phone_number ON EmployeePhones(phone_number)",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db, "index");
}

void BM_Import(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration imports the same full package, so the look-ups that follow find the
        // database they expect.
        if (!importPackage(data.package, data.hits.front())) {
            state.SkipWithError("the import failed");
            return;
        }
    }
    // Gives a rate in persons: five iterations count as 500,000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPersons));
}
// The iteration count is fixed, so the library runs no trial rounds of this long benchmark and
// both imports do equal work.
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareImport(benchmark::State& state)
{
    for (auto _ : state)
        bareImport(barePath);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPersons));
}
BENCHMARK(BM_BareImport)->Unit(benchmark::kMillisecond)->Iterations(5);

// --- the look-up ------------------------------------------------------------

class BareQuery {
public:
    BareQuery()
    {
        // Opens the file read-only, so bareImport must have finished before. If several rows share
        // a key, the ORDER BY and LIMIT pick the one inserted first.
        if (sqlite3_open_v2(barePath.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(m_db,
                                  "SELECT i.employ_info FROM EmployeePhones p JOIN EmployeeInfo i ON i._id = p.info_id"
                                  " WHERE p.phone_number = ? ORDER BY p.rowid LIMIT 1",
                                  -1, &m_select, nullptr)
                != SQLITE_OK)
            throw std::runtime_error("the bare database does not open");
    }
    ~BareQuery()
    {
        // The statement goes before the connection it belongs to.
        sqlite3_finalize(m_select);
        sqlite3_close_v2(m_db);
    }
    // A copy would finalize and close the same handles a second time.
    BareQuery(const BareQuery&) = delete;
    BareQuery& operator=(const BareQuery&) = delete;

    // The record of the key's first phone row; empty when there is none.
    std::string find(const std::string& key)
    {
        std::string found;
        // Bound without copying, which is enough because the key is used only until the step below
        // has run.
        sqlite3_bind_text(m_select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(m_select) == SQLITE_ROW)
            found.assign(reinterpret_cast<const char*>(sqlite3_column_text(m_select, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(m_select, 0)));
        // Ends the read and makes the statement ready for the next key; the record has already
        // been copied into `found`.
        sqlite3_reset(m_select);
        return found;
    }

private:
    sqlite3* m_db { nullptr };
    sqlite3_stmt* m_select { nullptr };
};

// Looks the numbers up one per iteration, in a circle, and checks every answer against
// `wantFound`. The same function serves hits and misses. The list must not be empty.
void lookUps(benchmark::State& state, const std::vector<std::string>& numbers, bool wantFound)
{
    std::size_t next = 0;
    for (auto _ : state) {
        const ContactBrief brief = queryEContactsByPhone(numbers[next].c_str());
        if (brief.found != wantFound) {
            state.SkipWithError("a look-up answered wrongly");
            return;
        }
        benchmark::DoNotOptimize(brief.name);
        // Starts over after the last number: with 1,000 numbers, 999 is followed by 0.
        next = next + 1 == numbers.size() ? 0 : next + 1;
    }
}

void bareLookUps(benchmark::State& state, const std::vector<std::string>& keys, bool wantFound)
{
    // Opened and prepared once, before the timing, so an iteration costs only the bind, the step
    // and the copy of the record.
    BareQuery query;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string found = query.find(keys[next]);
        // An empty record means no match, so the answer is wrong when emptiness and `wantFound`
        // agree: empty for a hit, or filled for a miss.
        if (found.empty() == wantFound) {
            state.SkipWithError("a bare look-up answered wrongly");
            return;
        }
        benchmark::DoNotOptimize(found.data());
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

void BM_LookUpHit(benchmark::State& state) { lookUps(state, data.hits, true); }
void BM_BareLookUpHit(benchmark::State& state) { bareLookUps(state, data.hitKeys, true); }
void BM_LookUpMiss(benchmark::State& state) { lookUps(state, data.misses, false); }
void BM_BareLookUpMiss(benchmark::State& state) { bareLookUps(state, data.missKeys, false); }
// A look-up is short, so each repetition runs for at least half a second to gather enough
// iterations for a steady figure.
BENCHMARK(BM_LookUpHit)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareLookUpHit)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_LookUpMiss)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_BareLookUpMiss)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// --- checks and memory --------------------------------------------------------

bool sameBrief(const ContactBrief& brief, const CallerPerson& person)
{
    // `found` is tested first, so the other fields count only for a real answer; one differing
    // field is enough to fail.
    return brief.found && person.vemCode == brief.vem_code && person.name == brief.name
        && person.department == brief.department && person.station == brief.station
        && person.possibleAssistant == brief.possible_assistant;
}

// Both sides answer the sampled numbers right; false with a line on stderr.
bool answersAreRight()
{
    // Needs both databases in place, so main calls this after the two imports.
    BareQuery bare;
    for (std::size_t s = 0; s < kSamples; ++s) {
        const CallerPerson& person = data.persons[data.samples[s]];
        std::string number = data.hits[s];
        // Asks for the next sample's number while still expecting this person, so the very first
        // comparison fails. The modulo lets the last sample borrow from the first.
        if (wrongMode == "lookup")
            number = data.hits[(s + 1) % kSamples];
        if (!sameBrief(queryEContactsByPhone(number.c_str()), person)) {
            bench::complain("contacts_bench: the look-up of %s does not find %s\n", number.c_str(),
                         person.vemCode.c_str());
            return false;
        }
        // The bare side returns the sealed record, so it is compared with the stored record as it
        // is, without opening it.
        if (bare.find(data.hitKeys[s]) != data.records[data.samples[s]]) {
            bench::complain("contacts_bench: the bare query of %s does not find its record\n", number.c_str());
            return false;
        }
        // Numbers that nobody has must be missed by both sides; otherwise the miss benchmarks
        // would time hits.
        if (queryEContactsByPhone(data.misses[s].c_str()).found || !bare.find(data.missKeys[s]).empty()) {
            bench::complain("contacts_bench: %s is found though no one has it\n", data.misses[s].c_str());
            return false;
        }
    }
    return true;
}

// Peak resident growth of one import, in bytes; -1 when it cannot be measured.
long importPeakBytes()
{
    {
        // On Linux, writing 5 here resets the peak resident size to the current one. Without it
        // VmHWM would still hold the peak from building the data and running the benchmarks.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        // The text sits in the stream's buffer until flushed, so this is where a file that did not
        // open or a refused write shows up.
        if (!clear.flush())
            return -1;
    }
    // Read after the reset and before the import, so the difference covers the import alone.
    const long before = bench::statusKilobytes("VmRSS");
    if (!importPackage(data.package, data.hits.front()))
        return -1;
    // The high-water mark also includes memory already freed again, such as the inflated bytes.
    const long peak = bench::statusKilobytes("VmHWM");
    if (before < 0 || peak < 0)
        return -1;
    // The figures are in kilobytes: growth from 50,000 to 80,000 gives 30,720,000 bytes.
    return (peak - before) * 1024;
}

} // namespace

int main(int argc, char** argv)
{
    // Read before the arguments are handed to the benchmark setup. If the option is repeated, the
    // last one counts.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--wrong=", 8) == 0)
            wrongMode = argv[i] + 8;
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("contacts");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    // Comes after the device is ready, because the directories belong to it.
    std::filesystem::create_directories(platform::DeviceRoot::dataDirectory());
    std::filesystem::create_directories(getDocumentDir());
    barePath = getDocumentDir() + "/bare.sqlite";
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();

    setEnterpriseName("contacts bench");
    // The name and both keys are stored before the first import, whose closing look-up already
    // needs them.
    if (!setHashKeyValue(kHashKey) || !setInfoKeyValue(kInfoKey)) {
        bench::complain("contacts_bench: the keys cannot be stored\n");
        return 1;
    }
    buildData();
    // A deliberately wrong import: a database of the first half of the people.
    const std::string checkedPackage
        = wrongMode == "import" ? packageOf(makePersons(kPersons / 2), nullptr) : data.package;
    // With "import" the result is ignored on purpose, so that the run goes on to the answer check
    // and fails there. The half database ends before index 50,000, and the first sample beyond it
    // is 55446, at s = 7.
    const bool imported = importPackage(checkedPackage, data.hits.front()) || wrongMode == "import";
    // Must come before answersAreRight, whose BareQuery opens this file.
    bareImport(barePath);
    if (!imported || !answersAreRight()) {
        bench::complain("contacts_bench: FAIL: wrong answers, nothing measured\n");
        return 1;
    }
    if (!importPackage(data.package, data.hits.front())) {
        bench::complain("contacts_bench: FAIL: the import failed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The limits are time ratios. An import may take 1.25 times the bare one, which is the same as
    // the 0.80x speed printed below.
    int code = bench::checkTargets("contacts_bench timings", reporter,
                                   { { "BM_Import_median", "BM_BareImport_median", 1.25 },
                                     { "BM_LookUpHit_median", "BM_BareLookUpHit_median", 2.0 },
                                     { "BM_LookUpMiss_median", "BM_BareLookUpMiss_median", 2.0 } });

    std::ostream& out = reporter.out();
    char line[256];
    const auto import = reporter.times.find("BM_Import_median");
    const auto bare = reporter.times.find("BM_BareImport_median");
    // Either median can be absent, for instance when a filter left its benchmark out; the speed
    // line is then not printed.
    if (import != reporter.times.end() && bare != reporter.times.end() && import->second > 0) {
        // The times are in milliseconds, hence the 1000: an import of 500 ms comes to 200,000
        // persons per second.
        const double speed = kPersons * 1000.0 / import->second;
        const double bareSpeed = kPersons * 1000.0 / bare->second;
        std::snprintf(line, sizeof line, "import speed: %.0f persons/s, bare %.0f persons/s, %.2fx (target >= 0.80x)\n",
                      speed, bareSpeed, speed / bareSpeed);
        out << line;
    }
    // Measured on one more import, apart from the timed ones, so that reading the process figures
    // does not disturb the timings.
    const long peak = importPeakBytes();
    const double limit = 2.0 * static_cast<double>(data.database.size());
    // The first test is needed because a failed measurement gives -1, which would otherwise pass
    // as below the limit.
    const bool memoryPass = peak >= 0 && static_cast<double>(peak) < limit;
    std::snprintf(line, sizeof line, "import peak memory: %.1f MB, database %.1f MB, %.2fx (target < 2.00x) %s\n",
                  static_cast<double>(peak) / 1e6, static_cast<double>(data.database.size()) / 1e6,
                  static_cast<double>(peak) / static_cast<double>(data.database.size()), memoryPass ? "PASS" : "FAIL");
    out << line;
    out << "cores: " << std::thread::hardware_concurrency() << "\n";
    // Memory can only turn a pass into a failure; it does not clear a missed time target.
    if (!memoryPass)
        code = 1;
    out << "contacts_bench: " << (code ? "FAIL" : "PASS") << std::endl;
    // Closes the application's database while the scratch device it lies on still exists.
    closeDB();
    benchmark::Shutdown();
    return code;
}
