// The invitation contact list's two hot paths beside their bare baselines,
// over 5,000 address-book people with Chinese and Latin names:
//   - one keystroke of the search (handleSearch with its groupAndSort)
//     against a bare loop making the same four substring tests over strings
//     worked out beforehand;
//   - the contacts segment's first load (address-book read, reconciliation
//     with the contact table, rows, grouping) against the same address-book
//     read, converting the names read once to pinyin and a bare SQLite
//     insert of the rows in one transaction.
// The answers are checked before anything is timed: a search that finds
// other rows than the bare loop, or a load that lists other people, fails
// the run before any figure is printed.

#include "app/invite/ContactsViewController.h"
#include "app/invite/IndexedContactList.h"
#include "app/invite/InviteDataHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"
#include "platform/device/AddressBook.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Pinyin.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPeople = 5000;
constexpr const char* kKeystroke = "li";

constexpr const char* kSurnames[] = { "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭" };
constexpr const char* kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "涛", "明", "超" };
constexpr const char* kLatinGiven[] = { "Anna", "Lukas", "Marie", "Pedro", "Ingrid", "Tomas", "Chloe", "Liam" };
constexpr const char* kLatinSurnames[] = { "Smith", "Miller", "Dubois", "Rossi", "Garcia", "Novak", "Olsen", "Li" };

struct Person {
    std::string last;
    std::string first;
    std::string number;
};

std::vector<Person> gPeople;
std::string gBarePath;

// The list alone, as the four screens hold it, on a table of its own.
class SearchList : public ui::ViewController, public IndexedContactList {
public:
    SearchList()
        : table(std::make_shared<ui::TableView>(ui::Rect { 0, 0, 320, 460 }))
    {
        table->setDataSource(this);
        table->setDelegate(this);
    }
    ~SearchList() override
    {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    std::shared_ptr<ui::TableView> table;

protected:
    ui::TableView* listTableView() override { return table.get(); }
    CellLayout cellLayout() const override { return { { 25, 8, 75, 28 }, { 100, 8, 110, 28 }, ui::Rect { 254, 0, 30, 44 } }; }
};

// The bare side of the search: the four strings of each row, ready.
struct BareRow {
    std::string name;
    std::string initial;
    std::string pinyin;
    std::string number;
};

std::vector<Person> makePeople()
{
    std::vector<Person> people;
    for (int i = 0; i < kPeople; ++i) {
        Person person;
        if (i % 2 == 0) {
            person.last = kSurnames[i / 2 % 16];
            person.first = std::string(kGiven[i / 32 % 16]) + (i % 3 == 0 ? kGiven[i / 7 % 16] : "");
        } else {
            person.last = kLatinSurnames[i / 2 % 8];
            person.first = kLatinGiven[i / 16 % 8];
        }
        char number[16];
        std::snprintf(number, sizeof number, "139%08d", i);
        person.number = number;
        people.push_back(std::move(person));
    }
    return people;
}

void seedAddressBook()
{
    auto book = platform::AddressBook::createForDevice();
    for (const Person& each : gPeople) {
        platform::AddressBookPerson person;
        person.lastName = each.last;
        person.firstName = each.first;
        person.phones.push_back({ platform::AddressBookLabel::kMobile, each.number });
        book->addRecord(person);
    }
    book->save();
}

IndexedContactList::Rows listRows()
{
    IndexedContactList::Rows rows;
    for (const Person& person : gPeople) {
        const std::string name = person.last + person.first;
        rows.push_back({ { IndexedContactList::kNameKey, name },
                         { IndexedContactList::kPhoneNumberKey, person.number },
                         { IndexedContactList::kFirstLetterKey, IndexedContactList::sectionKeyForName(name) } });
    }
    return rows;
}

std::vector<BareRow> bareRows()
{
    std::vector<BareRow> rows;
    for (const Person& person : gPeople) {
        const std::string name = person.last + person.first;
        rows.push_back({ name, IndexedContactList::getPinyinFirstLetter(name),
                         IndexedContactList::pinyinFromChiniseString(name), person.number });
    }
    return rows;
}

std::vector<std::size_t> bareSearch(const std::vector<BareRow>& rows, const std::string& text)
{
    const std::string upper = platform::text::asciiUppercase(text);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BareRow& row = rows[i];
        if (row.name.find(text) != std::string::npos || row.initial.find(upper) != std::string::npos
            || row.pinyin.find(upper) != std::string::npos || row.number.find(upper) != std::string::npos)
            kept.push_back(i);
    }
    return kept;
}

std::size_t shownRows(const IndexedContactList& list)
{
    std::size_t count = 0;
    for (const auto& [key, rows] : list.groupedRows())
        count += rows.size();
    return count;
}

void emptyContactTable()
{
    SqlDabase::Instance()->execute("DELETE FROM \"InviteContacts\"");
}

// The contacts segment's first load, without the look-up request it ends with.
std::size_t firstLoad()
{
    ContactsViewController screen;
    screen.reloadFromAddressBook();
    return shownRows(screen);
}

// The bare side reads the phone's address book as the screen does, then
// works from the records it read.
std::size_t bareLoad()
{
    struct Read {
        std::string name;
        std::string number;
    };
    std::vector<Read> people;
    {
        auto book = platform::AddressBook::create();
        if (!book)
            return 0;
        for (const platform::AddressBookRecord& record : book->copyAllPeople()) {
            if (!record || record->phones.empty())
                continue;
            people.push_back({ record->lastName.value_or("") + record->firstName.value_or(""),
                               record->phones.front().value });
        }
    }
    std::vector<std::string> pinyins;
    pinyins.reserve(people.size());
    for (const Read& person : people)
        pinyins.push_back(platform::text::pinyin(person.name));
    sqlite3* db = nullptr;
    if (sqlite3_open(gBarePath.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS contacts(name TEXT, number TEXT); DELETE FROM contacts;", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO contacts(name, number) VALUES(?, ?)", -1, &insert, nullptr);
    for (const Read& person : people) {
        sqlite3_bind_text(insert, 1, person.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, person.number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return pinyins.size();
}

void BM_Keystroke(benchmark::State& state)
{
    SearchList list;
    list.setNameArray(listRows());
    for (auto _ : state) {
        list.handleSearch(kKeystroke);
        benchmark::DoNotOptimize(list.groupedRows().size());
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_BareKeystroke(benchmark::State& state)
{
    const std::vector<BareRow> rows = bareRows();
    for (auto _ : state) {
        auto kept = bareSearch(rows, kKeystroke);
        benchmark::DoNotOptimize(kept.data());
    }
}
BENCHMARK(BM_BareKeystroke)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_FirstLoad(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        emptyContactTable();
        state.ResumeTiming();
        benchmark::DoNotOptimize(firstLoad());
    }
}
// Repeated, and judged by the median: one load commits to disk, and a
// single disk wait would otherwise decide the figure.
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareLoad(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareLoad());
}
BENCHMARK(BM_BareLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

bool answersAreRight()
{
    SearchList list;
    list.setNameArray(listRows());
    const std::vector<BareRow> rows = bareRows();
    for (const char* text : { kKeystroke, "zh", "Z", "139000", "王" }) {
        list.handleSearch(text);
        if (shownRows(list) != bareSearch(rows, text).size() || shownRows(list) == 0)
            return false;
    }
    emptyContactTable();
    return firstLoad() == gPeople.size() && bareLoad() == gPeople.size();
}

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("invite");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    std::filesystem::create_directories(platform::DeviceRoot::documentsDirectory());
    gBarePath = platform::DeviceRoot::documentsDirectory() + "/bare.sqlite";
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();

    platform::UserDefaults::standard().setObjectForKey("bench", "kUserID");
    platform::UserDefaults::standard().setObjectForKey("13000000000", "kPhoneNo");
    platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Authorized);
    GlobalDB::shareDB().initData();
    InviteDataHandle::createContactsTable();
    gPeople = makePeople();
    seedAddressBook();
    if (!answersAreRight()) {
        bench::complain("invite_bench: FAIL: wrong answers, nothing measured\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int code = bench::checkTargets("invite_bench", reporter,
                                         { { "BM_Keystroke_median", "BM_BareKeystroke_median", 5.0 },
                                           { "BM_FirstLoad_median", "BM_BareLoad_median", 3.0 } });
    SqlDabase::Destroy();
    benchmark::Shutdown();
    return code;
}
