// The directory screens and the call history with a large enterprise and a
// full phone, each case beside a bare prepared SQLite query over the same
// rows in a file of the same disk, read into plain structs:
//   1. a department of 10,000 persons opened from the structure answer to
//      the first screen of rows laid out, against selecting its rows; and
//      the whole path from a loopback server through the adapter, less the
//      server's own time working out its answer;
//   2. that list scrolled a screen at a time, against one screen of rows
//      (LIMIT/OFFSET); a step at the end of 10,000 rows against one at the
//      end of 100;
//   3. a search answer of 20 colleagues with local matching over 10,000
//      phone contacts, to the laid-out result list (also the first search
//      after a reload of the phone's contacts), against a LIKE query over
//      the address book's file;
//   4. the call log's first read of 10,000 calls (favourites written) and a
//      read without new calls, against reading the call table (and writing
//      the favourites in one transaction);
//   5. the call list scrolled a screen at a time, each row looked up in the
//      directory and the address book, against an indexed query of the same
//      numbers; a step with 10,000 phone contacts against one with 100;
//   6. the favourites over 10,000 rows and the blacklist of 10,000 numbers,
//      against their bare ordered queries.
// Every case checks what it measures before anything is timed; a wrong
// result fails the run before any figure is printed. Cases run three times
// in random order and are known by their medians.

#include "app/callhistory/BlackListDataHandle.h"
#include "app/callhistory/CallHistoryCell.h"
#include "app/callhistory/CallHistoryViewController.h"
#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/contacts/addressbook/FavoriteContactsView.h"
#include "app/contacts/browser/ContactsShowTableView.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlBlackListDabase.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/device/AddressBook.h"
#include "platform/device/CallHistory.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/security/Keychain.h"
#include "tests/app/contacts/LocalMatching.h"
#include "tests/server/CallerDirectory.h"
#include "tests/server/HttpServer.h"
#include "tests/server/devserver/DemoDirectory.h"

#include <json/value.h>
#include <json/writer.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using testserver::CallerDirectory;
using testserver::CallerPerson;

// The application's data and the bare tables are both filled from these sizes, and the checks
// compare against the same constants, so changing one changes both sides of a comparison together.
constexpr int kPersons = 10000;
constexpr int kSmallDepartment = 100;
constexpr int kPhoneContacts = 10000;
// This is also how many phone contacts carry seven numbers instead of one. They give 700 numbers,
// enough for the 667 that the call log takes from the phone book, so lowering it would make
// numbers in the log repeat.
constexpr int kFewPhoneContacts = 100;
constexpr int kCalls = 10000;
constexpr int kNumbers = 2000;
constexpr int kFavourites = 10000;
constexpr int kBlacklisted = 10000;
constexpr int kSearchAnswer = 20;
// The same two keys build the caller database and are handed to the application in setUp. If they
// differed, the look-ups of the call list could not agree with the data.
constexpr const char* kHashKey = "screens-bench-hash-key";
constexpr const char* kInfoKey = "screens-bench-info-key";
constexpr const char* kFlatId = "flat";
constexpr const char* kSmallId = "small";
constexpr std::int64_t kFirstCall = 1700000000;
// The keys are searched in turn, so a timing is a mean over Latin letters, digits and a Chinese
// surname. Only the first may find no phone contact; searchIsRight insists that the other two find
// some.
const std::vector<std::string> kSearchKeys = { "zh", "138", "张" };

// Holds the reason main prints when the checks fail. Nothing is timed once a check has returned
// false.
std::string gFailure;
// `--wrong=<check>` makes one check expect a wrong answer on purpose, to show
// that it fails the run: department, search, calllog, calls or lists.
std::string gWrong;

// The expected text, spoilt when `check` is the one asked to go wrong.
std::string expect(const char* check, std::string text) { return gWrong == check ? text + "?" : text; }

void fail(const std::string& why)
{
    // Only the first reason is kept, since a later failure may just follow from it.
    if (gFailure.empty())
        gFailure = why;
}

// --- memory -------------------------------------------------------------------

std::map<std::string, long> gPeakKilobytes;

// The peak resident size while a case runs: the high-water mark is set back
// to the current size first.
class PeakMemory {
public:
    // The case must run entirely within this object's lifetime: construction resets the mark,
    // destruction reads it.
    explicit PeakMemory(std::string name)
        : m_name(std::move(name))
    {
        // Linux takes the value 5 written here as a request to reset the peak resident size alone.
        // Without it, a case would report the peak of whichever earlier case was largest.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    ~PeakMemory()
    {
        // The library enters a case several times, for its repetitions and while it looks for an
        // iteration count, so the largest peak over those entries is kept under the name.
        long& kept = gPeakKilobytes[m_name];
        kept = std::max(kept, bench::statusKilobytes("VmHWM"));
    }
    // A copy would record a second reading when it is destroyed, at a moment that has nothing to
    // do with the case.
    PeakMemory(const PeakMemory&) = delete;
    PeakMemory& operator=(const PeakMemory&) = delete;

private:
    std::string m_name;
};

// --- bare SQLite ----------------------------------------------------------------

void must(int rc, int want, sqlite3* db, const char* what)
{
    // The message is read from the connection at once, before another call on it can replace the
    // text. The handle can be null when opening failed for want of memory, hence the fallback.
    if (rc != want)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Owns one SQLite connection and the statements prepared on it. Preparing happens once per SQL
// text, so a baseline that runs repeatedly pays for stepping and reading, not for parsing.
class Bare {
public:
    explicit Bare(const std::string& path, bool readOnly = false)
    {
        // Read-only is used for the files the platform writes, the address book and the call log,
        // so a baseline can neither create nor alter them.
        must(sqlite3_open_v2(path.c_str(), &m_db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr),
             SQLITE_OK, m_db, "open");
    }
    ~Bare()
    {
        // Statements go before the connection, because sqlite3_close_v2 keeps a connection alive
        // for as long as one of its statements is not finalized.
        for (auto& [sql, statement] : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(m_db);
    }
    // Two copies would finalize the same statements and close the same handle twice.
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    // Runs one or more statements separated by semicolons and throws on the first failure. It
    // takes no parameters, so it serves the schema, the transactions and the plain deletes.
    void exec(const std::string& sql) { must(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK, m_db, "exec"); }

    // Prepared once, reset before use.
    sqlite3_stmt* statement(const std::string& sql)
    {
        // The SQL text itself is the key, so two callers with identical text share one statement.
        // Asking for it again resets a read still in progress, so such reads must not be
        // interleaved.
        sqlite3_stmt*& kept = m_statements[sql];
        // A new map entry starts as null, and sqlite3_prepare_v2 writes straight into it through
        // the reference.
        if (!kept)
            must(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &kept, nullptr), SQLITE_OK, m_db, "prepare");
        // A statement stepped to its end, or left halfway, has to be reset before it accepts new
        // bindings.
        sqlite3_reset(kept);
        // A reset keeps the old bindings. Clearing them makes a parameter that a caller forgets
        // read as NULL instead of the previous run's value.
        sqlite3_clear_bindings(kept);
        return kept;
    }

    // Given out so that callers can pass the connection to must for its error text. It stays owned
    // by this object.
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db { nullptr };
    std::map<std::string, sqlite3_stmt*> m_statements;
};

// Copies a column out, because SQLite's pointer is valid only until the next step or reset. NULL
// becomes an empty string.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    // The length is asked for after the text, so that it is the size of the UTF-8 form just
    // produced, also for integer columns read as text.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries such
    // as the result of std::to_string, which are gone before the statement is stepped.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// --- data -------------------------------------------------------------------------

struct PersonRow {
    // The order of the fields is relied on: buildData and bareDepartment fill the struct by
    // position, and the latter's SELECT lists its columns in this order.
    std::string id, name, station, department, place, mail, phone, userName;
};

// Filled by position with the given name first and the surname second. Text shown as one name
// joins them the other way round, surname before given name.
struct Phone {
    std::string first, last;
    std::vector<std::string> numbers;
};

// The one source of the test data. buildData fills it once, and afterwards both the application's
// stores and the bare tables are written from it, so that their results can be compared.
struct Data {
    std::vector<PersonRow> persons;                       // the flat department, in order
    std::vector<CallerPerson> callers;                    // the caller directory (same people)
    std::unordered_map<std::string, std::size_t> callerOf; // number -> callers index
    std::vector<Phone> phones;                            // the phone's contacts, in writing order
    std::vector<std::string> numbers;                     // the 2,000 numbers of the call log
    std::vector<platform::CallHistoryRecord> calls;       // oldest first
    std::vector<std::string> blacklist;
};

Data data;
// The demo tree behind the first rows of the flat department, and the one the loopback server's
// answer is collected from.
std::unique_ptr<devserver::DemoDirectory> gDirectory;
std::string gBarePath;
std::shared_ptr<ui::Window> gWindow;
// The host whose view holds the lists under test, so that they are laid out as part of a shown
// window.
std::shared_ptr<ui::ViewController> gHost;

// The two tables have 12 and 15 entries. The divisors 12 and 15 used in buildData are their
// lengths and must change with them.
constexpr const char* kSurnames[] = { "张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴", "徐", "孙" };
constexpr const char* kGiven[] = { "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛" };

// Builds the data by fixed arithmetic on the loop index, so the expected results can be worked out
// again elsewhere, as seedBare and the favourites do. It has to run before seedBare and the lists,
// which read from it.
void buildData()
{
    gDirectory = std::make_unique<devserver::DemoDirectory>(kPersons);
    const devserver::DemoDirectory& directory = *gDirectory;
    data.callers = CallerDirectory::generatedPersons(kPersons, 11);
    // Takes at most 10,000 persons. The demo tree may hold a different number than asked for,
    // which is why the server case is compared with the tree's own size and not with kPersons.
    for (std::size_t i = 0; i < directory.persons().size() && data.persons.size() < std::size_t(kPersons); ++i) {
        const devserver::DirectoryPerson& p = directory.persons()[i];
        data.persons.push_back({ p.id, p.name, p.station, "研发部", p.place, p.mail, p.mobile, p.userName });
    }
    // Pads the department to exactly 10,000 when the tree gives fewer. The padding's ids begin
    // with x followed by the position, for example x9990.
    while (data.persons.size() < std::size_t(kPersons)) {
        const std::size_t i = data.persons.size();
        data.persons.push_back({ "x" + std::to_string(i), kSurnames[i % 12] + std::string(kGiven[i % 15]), "工程师",
                                 "研发部", "北京总部", "x@x", "1370000" + std::to_string(i), "u" + std::to_string(i) });
    }
    for (std::size_t i = 0; i < data.callers.size(); ++i)
        for (const std::string& number : data.callers[i].numbers)
            data.callerOf.emplace(number, i);
    for (int i = 0; i < kPhoneContacts; ++i) {
        char number[32];
        // Eleven digits in steps of 7, so no two contacts share this number: contact 0 has
        // 13810000000, contact 1 has 13810000007 and the last one 13810069993. As they all begin
        // with 138, that search key matches the whole book in the LIKE query.
        std::snprintf(number, sizeof number, "138%08d", 10000000 + i * 7);
        // The given name moves on only after a full round of the 12 surnames, so 180 surname and
        // given-name pairs pass before one comes again.
        std::string given = kGiven[(i / 12) % 15];
        // Every third contact gets a second character, so given names of one and of two characters
        // both occur.
        if (i % 3 == 0)
            given += kGiven[(i / 7) % 15];
        Phone phone { given, kSurnames[i % 12], { number } };
        // The first hundred hold seven numbers each, all of them called.
        for (int extra = 1; i < kFewPhoneContacts && extra < 7; ++extra) {
            // The contact index is multiplied by ten to leave room for the extra number's digit, 1
            // to 6. Contact 99 thus gets 13920000991 to 13920000996, and no two contacts collide.
            std::snprintf(number, sizeof number, "139%08d", 20000000 + i * 10 + extra);
            phone.numbers.push_back(number);
        }
        data.phones.push_back(std::move(phone));
    }
    // A third colleagues, a third phone contacts (among the first 100, so
    // that both book sizes name the same rows), a third no one.
    for (int n = 0; n < kNumbers; ++n) {
        // Counts within one of the three kinds. For phone contacts it runs from 0 to 666 and walks
        // the first numbers of the hundred contacts, then their second ones, and so on: k = 250 is
        // contact 50, number index 2.
        const std::size_t k = std::size_t(n / 3);
        // With 10,000 callers the stride of 13 spreads the picks over the directory without
        // hitting one twice. Each caller picked must have at least one number.
        if (n % 3 == 0)
            data.numbers.push_back(data.callers[std::size_t(n * 13) % data.callers.size()].numbers.front());
        else if (n % 3 == 1)
            data.numbers.push_back(data.phones[k % kFewPhoneContacts].numbers[k / kFewPhoneContacts % 7]);
        else
            data.numbers.push_back("0571" + std::to_string(8000000 + n));
    }
    for (int c = 0; c < kCalls; ++c) {
        // One call in five gets the other flag value, so the log is not uniform in that column.
        const std::int64_t flags = c % 5 == 1 ? 5 : 4;
        // Every seventh call has a duration of zero; the others run from 30 to 329.
        const std::int64_t duration = c % 7 == 0 ? 0 : 30 + c % 300;
        // 7919 shares no factor with 2,000, so the 10,000 calls use each number exactly five
        // times. Successive calls step 81 places back through the numbers, and 81 is divisible by
        // three, so runs of about 24 rows are of one kind: colleagues, phone contacts or unknown
        // numbers.
        data.calls.push_back({ data.numbers[std::size_t(c * 7919) % kNumbers], kFirstCall + c * 120, duration, flags });
    }
    // The step of 3 keeps the numbers distinct. Their insertion order matters, since the check
    // compares the lists in order and not as sets.
    for (int b = 0; b < kBlacklisted; ++b)
        data.blacklist.push_back("1590000" + std::to_string(1000 + b * 3));
}

// Turns a row into the form in which the adapter receives a person from the server. These values
// are also what the bare persons table holds.
IContactsCallback::EnterpriseContactStruct nodeOf(const PersonRow& p)
{
    IContactsCallback::EnterpriseContactStruct node;
    node.id = p.id;
    node.type = "person";
    node.name = p.name;
    node.station = p.station;
    node.department = p.department;
    node.place = p.place;
    node.mail = p.mail;
    node.main_phone = p.phone;
    node.user_name = p.userName;
    return node;
}

// What the adapter posts under `name` while `answer` hands it a server answer.
platform::Dictionary postedBy(const char* name, const std::function<void(ContactsAdapter&)>& answer)
{
    // The dictionary is filled by the observer while the answer is being handled. It is read
    // straight after, so the adapter has to post within that call; otherwise an empty dictionary
    // is returned.
    platform::Dictionary captured;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Only the address of this variable is used, as the observer's identity for adding and
    // removing.
    int token = 0;
    center.addObserver(&token, name, [&](const platform::Notification& n) { captured = n.userInfo; });
    ContactsAdapter adapter(nullptr);
    answer(adapter);
    // The observer refers to locals of this function, so it must be gone before the function
    // returns. Later posts under the same name would otherwise write through a dead reference.
    center.removeObserver(&token);
    return captured;
}

// The notification a department answer becomes, as the adapter posts it.
platform::Dictionary structureAnswer(const std::string& id, int persons)
{
    // Builds a department answer with the first persons of the flat department. The list of 100 is
    // therefore a prefix of the list of 10,000, and their rows are alike.
    IContactsCallback::ContactsStructureResponseStruct response;
    response.result_code = 0; // a successful answer
    response.result_code_given = true;
    IContactsCallback::EnterpriseContactStruct company;
    company.id = "1";
    company.type = "depart";
    company.name = "演示科技有限公司";
    IContactsCallback::EnterpriseContactStruct self = company;
    self.id = id;
    self.name = "全体员工";
    // The path runs from the company down to the department itself, which comes last under the id
    // that was asked for.
    response.parents = { company, self };
    for (int i = 0; i < persons; ++i)
        response.contacts.push_back(nodeOf(data.persons[std::size_t(i)]));
    return postedBy(ContactsAdapter::kStructureNotification,
                    [&](ContactsAdapter& adapter) { adapter.contactsStructureCallback(0, "", response); });
}

platform::Dictionary searchAnswer()
{
    // Builds the first page of a colleague search with 20 persons, taken 97 apart so that they are
    // not neighbours in the department.
    IContactsCallback::ContactsSearchResponseStruct response;
    response.result_code = 0; // a successful answer
    response.result_code_given = true;
    // The totals fit together: 57 hits at 20 to a page make three pages, so the answer in hand is
    // a full first page with more to come.
    response.total_count = 57;
    response.total_pages = 3;
    response.cur_page = 1;
    for (int i = 0; i < kSearchAnswer; ++i)
        response.contacts.push_back(nodeOf(data.persons[std::size_t(i * 97)]));
    return postedBy(ContactsAdapter::kSearchNotification,
                    [&](ContactsAdapter& adapter) { adapter.contactsSearchCallback(0, "", response); });
}

// --- the phone's contacts ------------------------------------------------------------

int gBookSize = 0;

// The phone holds the first `count` contacts; the store and the bridge have
// read them again.
bool ensureBook(int count)
{
    // Changing the book is slow, and cases run in random order, so nothing is done when the size
    // already fits.
    if (gBookSize == count)
        return true;
    auto book = platform::AddressBook::createForDevice();
    if (!book)
        return false;
    // Only the difference is written. Going from 10,000 to 100 removes 9,900 records and going
    // back adds them again. This relies on the people coming back in writing order, so that the
    // record at index i is the contact data.phones[i].
    const std::vector<platform::AddressBookRecord> people = book->copyAllPeople();
    for (std::size_t i = std::size_t(count); i < people.size(); ++i)
        book->removeRecord(people[i]->recordId);
    for (std::size_t i = people.size(); i < std::size_t(count); ++i) {
        platform::AddressBookPerson person;
        person.firstName = data.phones[i].first;
        person.lastName = data.phones[i].last;
        // The labels are dealt out in turn, so a contact with seven numbers has three mobile, two
        // home and two work entries.
        const char* labels[] = { platform::AddressBookLabel::kMobile, platform::AddressBookLabel::kHome,
                                 platform::AddressBookLabel::kWork };
        for (std::size_t n = 0; n < data.phones[i].numbers.size(); ++n)
            person.phones.push_back({ std::string(labels[n % 3]), data.phones[i].numbers[n] });
        book->addRecord(person);
    }
    if (!book->save())
        return false;
    const auto store = LocationGetContactsStruct::shareLocationGetContactsStruct();
    // A load already under way may have read the book before the save. It is waited out first, so
    // that the reload below starts after the change.
    platform::RunLoop::main().runUntil([&] { return !store->isLoading(); }, 60);
    store->reloadLocationGetContactsStruct();
    // An idle store is not proof enough; its number of contacts must match as well. The count
    // assumes that each record gives one entry.
    const bool loaded = platform::RunLoop::main().runUntil(
        [&] { return !store->isLoading() && store->locationContactsDataArray()->size() == std::size_t(count); }, 120);
    // After a timeout the size is set to -1, which equals no requested count, so the next call
    // tries again instead of trusting a half-read book.
    gBookSize = loaded ? count : -1;
    return loaded;
}

// --- 1 and 2: the department list ------------------------------------------------------

struct DepartmentList {
    // A list view together with the ready-made answer that opens it. The same answer is posted
    // again for each opening, with a new request id.
    std::shared_ptr<ContactsShowTableView> list;
    platform::Dictionary answer;
    std::string id;
    int rows { 0 };
};

DepartmentList gFlat;
DepartmentList gSmall;

void makeList(DepartmentList& target, const std::string& id, int rows)
{
    // Builds the answer once, ahead of the timing. BM_OpenDepartment thus measures the list's work
    // from the posted notification onwards, while the adapter's conversion is timed in the case
    // with the server.
    target.id = id;
    target.rows = rows;
    target.answer = structureAnswer(id, rows);
    target.list = ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 416));
    target.list->getTheEnterPriseGetContactsStruct();
    gHost->view()->addSubview(target.list);
}

// Waits for the department's answer, as a list does after its request.
void pendDepartment(DepartmentList& target)
{
    auto department = std::make_shared<ContactEntityData>();
    department->setType(ContactEntityData::Department);
    department->setContact_id(target.id);
    department->setName(std::string("全体员工"));
    ContactsShowTableView& list = *target.list;
    // Cuts the path back to its first entry before adding the department. Without this the path
    // would grow by one level with every iteration.
    list.m_dataList.resize(1);
    list.m_dataList.push_back(department);
    list.addWaitingView();
    // The answer is the one to this list's own request, as the adapter
    // marks it.
    list.m_request = ContactsAdapter::newRequestId();
    setUserInfoText(target.answer, ContactsAdapter::kRequestIdKey, std::to_string(list.m_request));
    // Returns to the top, so that each opening lays out the first screen, whatever an earlier
    // scrolling case left behind.
    list.m_contactsTableView->setContentOffset(ui::Point{0, 0}, false);
}

// Needs a preceding pendDepartment, which gives the list and the answer the same request id.
void openDepartment(DepartmentList& target)
{
    platform::NotificationCenter::defaultCenter().post(ContactsAdapter::kStructureNotification, target.answer);
    // Forces the layout now. Left to a later pass, the cost of building the rows would fall
    // outside the measured time.
    target.list->m_contactsTableView->layoutIfNeeded();
}

// The extra row stands for one that is partly in view: a height of 10.5 rows gives 11. An exact
// fit is rounded up too, which the cell limits of the checks allow for.
int rowsInView(ui::TableView& table) { return static_cast<int>(table.bounds().height() / ContactsShowTableView::kRowHeight) + 1; }

// Reads a department, or a window of it, into plain structs. The default limit of -1 means no
// limit in SQLite, so one statement serves both the whole list and a single screen.
std::vector<PersonRow> bareDepartment(Bare& bare, const char* id, int offset = 0, int limit = -1)
{
    sqlite3_stmt* s = bare.statement("SELECT id, name, station, department, place, mail, main_phone, user_name FROM persons"
                                     " WHERE depart = ? ORDER BY position LIMIT ? OFFSET ?");
    bindText(s, 1, id);
    sqlite3_bind_int(s, 2, limit);
    sqlite3_bind_int(s, 3, offset);
    std::vector<PersonRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({ columnText(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3), columnText(s, 4),
                         columnText(s, 5), columnText(s, 6), columnText(s, 7) });
    return rows;
}

// The connection to the benchmark's own file, shared by most baselines. It exists from seedBare
// until main closes it.
std::unique_ptr<Bare> gBare;

// Fills the bare tables with the rows the application works on. The schema batch ends by opening a
// transaction, so the tens of thousands of inserts below are not committed one by one.
void seedBare()
{
    gBare = std::make_unique<Bare>(gBarePath);
    Bare& bare = *gBare;
    bare.exec("CREATE TABLE persons(position INTEGER, depart TEXT, id TEXT, name TEXT, station TEXT, department TEXT,"
              " place TEXT, mail TEXT, main_phone TEXT, user_name TEXT);"
              "CREATE TABLE callers(number TEXT PRIMARY KEY, name TEXT, department TEXT, station TEXT) WITHOUT ROWID;"
              "CREATE TABLE calls(ROWID INTEGER PRIMARY KEY, address TEXT, date INTEGER, duration INTEGER, flags INTEGER);"
              "CREATE TABLE favourites(id INTEGER PRIMARY KEY, address TEXT, country_code TEXT, numberOfCalls TEXT,"
              " totalCallDuration TEXT, date TEXT);"
              "CREATE TABLE log_favourites(id INTEGER PRIMARY KEY, address TEXT, country_code TEXT, numberOfCalls TEXT,"
              " totalCallDuration TEXT, date TEXT);"
              "CREATE TABLE blacklist(id INTEGER PRIMARY KEY, number TEXT);"
              "BEGIN");
    sqlite3_stmt* s = bare.statement("INSERT INTO persons VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Captures the statement by reference. It must therefore be called before the variable is
    // pointed at the next INSERT.
    const auto add = [&](const char* depart, int count) {
        for (int i = 0; i < count; ++i) {
            const PersonRow& p = data.persons[std::size_t(i)];
            sqlite3_reset(s);
            // The position is stored explicitly, because the department is shown in the answer's
            // order and a table promises no order of its own.
            sqlite3_bind_int(s, 1, i);
            bindText(s, 2, depart);
            // Listed in the order of the table's columns 3 to 10, so the loop can bind them by
            // index.
            const std::string* texts[] = { &p.id, &p.name, &p.station, &p.department, &p.place, &p.mail, &p.phone, &p.userName };
            for (int t = 0; t < 8; ++t)
                bindText(s, 3 + t, *texts[t]);
            must(sqlite3_step(s), SQLITE_DONE, bare.db(), "insert");
        }
    };
    add(kFlatId, kPersons);
    // The small department repeats the first 100 persons under its own id, so the table holds
    // 10,100 rows.
    add(kSmallId, kSmallDepartment);
    // A number keeps its first owner because later inserts of it are ignored. Colleagues go in
    // before phone contacts, which gives the directory precedence, the same order in which
    // plainCaller looks.
    s = bare.statement("INSERT OR IGNORE INTO callers VALUES(?, ?, ?, ?)");
    for (const CallerPerson& c : data.callers)
        for (const std::string& number : c.numbers) {
            sqlite3_reset(s);
            bindText(s, 1, number);
            bindText(s, 2, c.name);
            bindText(s, 3, c.department);
            bindText(s, 4, c.station);
            must(sqlite3_step(s), SQLITE_DONE, bare.db(), "insert");
        }
    for (const Phone& p : data.phones)
        for (const std::string& number : p.numbers) {
            sqlite3_reset(s);
            bindText(s, 1, number);
            // Surname first, the way the name is shown. The department and station stay empty,
            // since a phone contact has neither here.
            bindText(s, 2, p.last + p.first);
            bindText(s, 3, "");
            bindText(s, 4, "");
            must(sqlite3_step(s), SQLITE_DONE, bare.db(), "insert");
        }
    // The ids are assigned in insertion order, and bareBlacklist later sorts by them in reverse.
    s = bare.statement("INSERT INTO blacklist(number) VALUES(?)");
    for (const std::string& number : data.blacklist) {
        sqlite3_reset(s);
        bindText(s, 1, number);
        must(sqlite3_step(s), SQLITE_DONE, bare.db(), "insert");
    }
    // The values follow the same formulas as in ensureTenThousandFavourites. The two must stay
    // alike, or listsAreRight compares different data.
    s = bare.statement("INSERT INTO favourites(address, country_code, numberOfCalls, totalCallDuration, date)"
                       " VALUES(?, '', ?, ?, ?)");
    for (int f = 0; f < kFavourites; ++f) {
        sqlite3_reset(s);
        bindText(s, 1, "1860000" + std::to_string(f));
        // Call counts run from 1 to 97, so each value occurs about a hundred times and the order
        // within equal counts matters.
        bindText(s, 2, std::to_string(1 + f % 97));
        bindText(s, 3, std::to_string(f % 600));
        bindText(s, 4, std::to_string(kFirstCall + f));
        must(sqlite3_step(s), SQLITE_DONE, bare.db(), "insert");
    }
    // The index is built after the load, which is cheaper than keeping it up to date during the
    // inserts. It covers both the department filter and the order, so the baseline query needs no
    // sort.
    bare.exec("COMMIT; CREATE INDEX persons_depart ON persons(depart, position)");
}

void BM_OpenDepartment(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Putting the list back into its waiting state is not part of opening a department, so it
        // happens with the clock stopped.
        pendDepartment(gFlat);
        state.ResumeTiming();
        openDepartment(gFlat);
    }
}

void BM_BareDepartment(benchmark::State& state)
{
    // Reads all 10,000 rows into structs each time. Handing the size to DoNotOptimize keeps the
    // compiler from dropping the work.
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDepartment(*gBare, kFlatId).size());
}

// One screen down, back to the top after the end (not timed).
void scrollSteps(benchmark::State& state, DepartmentList& target, bool atEnd)
{
    // Opens the list afresh, since an earlier case may have left it in another state. This happens
    // before the loop and is not timed.
    pendDepartment(target);
    openDepartment(target);
    ui::TableView& table = *target.list->m_contactsTableView;
    const double page = table.bounds().height();
    // The largest possible offset. It is held at zero for a list shorter than its view.
    const double end = std::max(0.0, table.contentSize().height - page);
    // The end case starts one page above the bottom and so needs at least two pages of content, as
    // the offset would otherwise be negative.
    double y = atEnd ? end - page : 0;
    for (auto _ : state) {
        if (atEnd) {
            // Goes back and forth between the last two pages. Each step lays out one new screen,
            // near row 10,000 in one list and near row 100 in the other, so a difference in time
            // comes from the length of the list.
            y = y >= end ? end - page : end;
        } else if (y >= end) {
            // With a page of 416 and an end of 1000, the timed offsets are 416, 832 and 1000. The
            // jump back to 0 is then made with the clock stopped, and the next timed step goes to
            // 416 again.
            state.PauseTiming();
            y = 0;
            table.setContentOffset(ui::Point{0, 0}, false);
            table.layoutIfNeeded();
            state.ResumeTiming();
            y = std::min(page, end);
        } else {
            y = std::min(y + page, end);
        }
        table.setContentOffset(ui::Point{0, y}, false);
        table.layoutIfNeeded();
    }
}

void BM_ScrollDepartment(benchmark::State& state) { scrollSteps(state, gFlat, false); }
void BM_EndStep10000(benchmark::State& state) { scrollSteps(state, gFlat, true); }
void BM_EndStep100(benchmark::State& state) { scrollSteps(state, gSmall, true); }

void BM_BareScreenOfRows(benchmark::State& state)
{
    // Reads as many rows as the list shows at once, so the two sides handle a comparable amount of
    // data per step.
    const int screen = rowsInView(*gFlat.list->m_contactsTableView);
    int offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareDepartment(*gBare, kFlatId, offset, screen).size());
        // Walks through the department and starts again at the end. SQLite passes over the skipped
        // rows of an OFFSET one by one, so the figure is a mean over cheap early pages and dearer
        // late ones.
        offset = offset + screen >= kPersons ? 0 : offset + screen;
    }
}

// The distinct cells a whole scroll used, and whether every row was laid.
bool scrollKeepsFewCells(DepartmentList& target)
{
    pendDepartment(target);
    openDepartment(target);
    ui::TableView& table = *target.list->m_contactsTableView;
    // Collects cell addresses. A list that reuses its cells shows the same few addresses over and
    // over, while one that builds a cell per row would collect thousands.
    std::set<const ui::TableViewCell*> cells;
    std::set<int> rows;
    const double page = table.bounds().height();
    const double end = std::max(0.0, table.contentSize().height - page);
    // Steps a page at a time and holds the last step at the bottom, so that the final rows are
    // seen as well. The exit test comes after the layout for the same reason.
    for (double y = 0;; y = std::min(y + page, end)) {
        table.setContentOffset(ui::Point{0, y}, false);
        table.layoutIfNeeded();
        for (ui::TableViewCell* cell : table.visibleCells())
            cells.insert(cell);
        for (const ui::IndexPath& path : table.indexPathsForVisibleRows())
            rows.insert(path.row);
        if (y >= end)
            break;
    }
    // Two cells beyond a full screen are allowed for the changeover while scrolling. Every row
    // must also have appeared, or a list that skipped rows would pass.
    const bool right = cells.size() <= std::size_t(rowsInView(table) + 2) && rows.size() == std::size_t(target.rows);
    if (!right)
        fail("the list of " + std::to_string(target.rows) + " used " + std::to_string(cells.size()) + " cells and laid "
             + std::to_string(rows.size()) + " rows");
    return right;
}

// The whole path: the request to the loopback server, its answer through
// the envelope and the adapter, to the first screen of rows laid out. Every
// department of the demo tree's persons in one answer.
std::unique_ptr<testserver::HttpServer> gServer;
// The list that is opened through the server. Unlike the other two it has no prepared answer; its
// rows arrive over the network path.
DepartmentList gNet;
// Counts up with each request, so that no token is used twice in a run.
int gTokens = 0;

std::string flatTreeAnswer()
{
    Json::Value persons(Json::arrayValue);
    // Each department answers with its direct children only, persons and sub-departments mixed.
    // Visiting all departments and keeping the persons gathers the whole tree into one flat list.
    for (const devserver::DirectoryDepartment& department : gDirectory->departments()) {
        const Json::Value answer = gDirectory->structure(department.id, devserver::DemoDirectory::Form::Enveloped);
        for (const Json::Value& node : answer["contacts"]["contact"])
            if (node["type"].asString() == "person")
                persons.append(node);
    }
    Json::Value parents(Json::arrayValue);
    Json::Value company;
    company["id"] = devserver::DemoDirectory::kCompanyId;
    company["type"] = "depart";
    company["name"] = "演示科技有限公司";
    parents.append(company);
    Json::Value self = company;
    // This id must be the same as gNet.id, which is the department the list asks for.
    self["id"] = "tree";
    self["name"] = "全体员工";
    parents.append(self);
    Json::Value root;
    root["code"] = 0;
    root["msg"] = "success";
    root["zumet"]["result_code"] = 0;
    root["zumet"]["desc"] = "success";
    root["zumet"]["result"]["contacts"]["contact"] = persons;
    root["zumet"]["result"]["parents"]["contact"] = parents;
    // Compact UTF-8, as a server sends it: the client refuses answers over
    // 4 MiB, which 10,000 persons indented with escaped characters pass.
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, root);
}

// Sets up the loopback server, points the application's settings at it and creates the list that
// will ask it. It needs the demo tree and the host view to exist already.
bool startServer()
{
    gServer = std::make_unique<testserver::HttpServer>();
    // The answer is worked out once and kept by the handlers, so collecting the tree is not
    // repeated for each request.
    const std::string body = flatTreeAnswer();
    for (const char* method : { "GET", "POST" })
        gServer->route(method, "/contacts/structure.json", [body](const testserver::Request& request) {
            // Both methods get the same body. It is put into an envelope only when the request
            // came in one, so the answer has the form the client used.
            testserver::Response response = testserver::Response::json(body);
            if (request.envelope)
                response.inEnvelope();
            return response;
        });
    auto& defaults = platform::UserDefaults::standard();
    // The address and the public key belong to the server object made above, so these settings can
    // only be written after it exists.
    defaults.setObjectForKey(gServer->baseUrl(), "kAddress");
    defaults.setObjectForKey(gServer->publicKeyBase64(), "rsakey");
    defaults.setObjectForKey(platform::Value(false), "kDomainEnter");
    gNet.id = "tree";
    gNet.list = ContactsShowTableView::initWithFrameForRoot(ui::Rect(0, 0, 320, 416));
    gNet.list->getTheEnterPriseGetContactsStruct();
    gHost->view()->addSubview(gNet.list);
    return true;
}

// A department not yet opened, under a new token so that no cached answer
// serves it.
void prepareRequest()
{
    platform::Keychain::shared().set("kToken", "Screens-Bench-" + std::to_string(++gTokens));
    auto department = std::make_shared<ContactEntityData>();
    department->setType(ContactEntityData::Department);
    department->setContact_id(gNet.id);
    department->setName(std::string("全体员工"));
    // Drops the department of the previous round before adding it again, so the path stays two
    // levels deep.
    gNet.list->m_dataList.resize(1);
    gNet.list->m_dataList.push_back(department);
    gNet.list->m_contactsTableView->setContentOffset(ui::Point{0, 0}, false);
}

bool requestDepartment()
{
    gNet.list->requestData();
    // The list drops its request object when the request is over, so this waits for the end of the
    // request, not for its success. Whether the rows are right is checked once in resultsAreRight.
    const bool answered = platform::RunLoop::main().runUntil([] { return !gNet.list->m_theRequestEntity; }, 30);
    gNet.list->m_contactsTableView->layoutIfNeeded();
    return answered;
}

// The round trip less what the loopback server spent working out the answer
// (sealing 4 MB takes it longer than the client's own work): the client only
// waits meanwhile, and that time is not the application's.
void BM_OpenDepartmentFromServer(benchmark::State& state)
{
    for (auto _ : state) {
        prepareRequest();
        // Read before the request so that the difference afterwards covers this one round trip and
        // not the requests before it.
        const auto serverBefore = gServer->answeringTime();
        const auto start = std::chrono::steady_clock::now();
        if (!requestDepartment()) {
            state.SkipWithError("no answer from the loopback server");
            return;
        }
        // A round trip of 90 ms during which the server worked for 60 ms counts as 30 ms.
        const auto client = std::chrono::steady_clock::now() - start - (gServer->answeringTime() - serverBefore);
        // The value is used only because registerAll registers this case with UseManualTime;
        // otherwise the library would report its own clock, including the server's share and the
        // preparation.
        state.SetIterationTime(std::chrono::duration<double>(client).count());
    }
}

// --- 3: the search --------------------------------------------------------------

std::shared_ptr<ContactsShowTableView> gSearch;
// One prepared colleague answer serves all search keys. Only its request id changes, and the local
// matches depend on the key.
platform::Dictionary gSearchAnswer;

void pendSearch(const std::string& key)
{
    auto pseudo = std::make_shared<ContactEntityData>();
    pseudo->setType(ContactEntityData::Department);
    pseudo->setName(std::string(ContactsShowTableView::kSearchName));
    // Replaces the whole path with a single search entry, so repeated searches do not pile up.
    gSearch->m_dataList = { pseudo };
    gSearch->mSearchKey = key;
    gSearch->addWaitingView();
    // The posted answer is to this request.
    gSearch->m_request = ContactsAdapter::newRequestId();
    setUserInfoText(gSearchAnswer, ContactsAdapter::kRequestIdKey, std::to_string(gSearch->m_request));
}

// Needs a preceding pendSearch. Posting the answer and laying out the rows together make up the
// timed part, including the local matching.
void answerSearch()
{
    platform::NotificationCenter::defaultCenter().post(ContactsAdapter::kSearchNotification, gSearchAnswer);
    gSearch->m_contactsTableView->layoutIfNeeded();
}

std::size_t bareLike(const std::string& key)
{
    // Kept open between calls, so that opening the file and preparing the query are paid for once.
    static std::unique_ptr<Bare> book;
    if (!book)
        book = std::make_unique<Bare>(platform::AddressBook::pathForCurrentRoot(), true);
    // The LEFT JOIN keeps people without a matching entry, so they can still be found by name. The
    // coalesce calls are needed because joining text with NULL gives NULL, which would hide a
    // contact lacking one part of the name. A person with several entries may give several rows.
    sqlite3_stmt* s = book->statement(
        "SELECT p.id, coalesce(p.last, '') || coalesce(p.first, ''), e.value FROM people p"
        " LEFT JOIN entries e ON e.person = p.id AND e.property = 0"
        " WHERE coalesce(p.last, '') || coalesce(p.first, '') LIKE ?1 OR e.value LIKE ?1 ORDER BY p.id");
    // The leading wildcard rules out an index, so the whole book is scanned for each key. The keys
    // contain neither % nor _, which LIKE would read as wildcards.
    bindText(s, 1, "%" + key + "%");
    struct Found {
        std::string id, name, number;
    };
    std::vector<Found> found;
    while (sqlite3_step(s) == SQLITE_ROW)
        found.push_back({ columnText(s, 0), columnText(s, 1), columnText(s, 2) });
    return found.size();
}

// Times searches with the keys taken in turn. The book is brought to its full size before the
// loop, outside the timing.
void searchCase(benchmark::State& state, bool afterReload)
{
    if (!ensureBook(kPhoneContacts)) {
        state.SkipWithError("the phone's contacts were not read");
        return;
    }
    const auto store = LocationGetContactsStruct::shareLocationGetContactsStruct();
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (afterReload) {
            // Repeated for every iteration, so that each timed search is the first after a reload
            // and anything prepared lazily has to be built again.
            store->reloadLocationGetContactsStruct();
            platform::RunLoop::main().runUntil([&] { return !store->isLoading(); }, 120);
            // Lets work that is already queued on the main loop finish while the clock is stopped,
            // so it does not fall into the measured search.
            platform::RunLoop::main().poll();
        }
        pendSearch(kSearchKeys[next]);
        next = (next + 1) % kSearchKeys.size();
        state.ResumeTiming();
        answerSearch();
    }
}

void BM_Search(benchmark::State& state) { searchCase(state, false); }
void BM_SearchAfterReload(benchmark::State& state) { searchCase(state, true); }

void BM_BareLike(benchmark::State& state)
{
    if (!ensureBook(kPhoneContacts)) {
        state.SkipWithError("the phone's contacts were not read");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bareLike(kSearchKeys[next]));
        next = (next + 1) % kSearchKeys.size();
    }
}

// Runs each key through the list and compares the phone contacts found with the plain matcher,
// names and order included. The colleagues are checked by their number alone.
bool searchIsRight()
{
    const ContactEntityList& contacts = *LocationGetContactsStruct::shareLocationGetContactsStruct()->locationContactsDataArray();
    for (const std::string& key : kSearchKeys) {
        pendSearch(key);
        answerSearch();
        const auto& local = gSearch->localSearchData;
        std::vector<std::string> names;
        for (const auto& entry : local)
            names.push_back(entry->name().value_or(""));
        std::vector<std::string> wanted = contactstest::plainLocalMatches(contacts, key);
        // Adds a name that no contact has, so the comparison fails when this check is asked to go
        // wrong.
        if (gWrong == "search")
            wanted.push_back("?");
        if (names != wanted || gSearch->enterPriseSearchData.size() != std::size_t(kSearchAnswer)) {
            fail("the search for \"" + key + "\" found " + std::to_string(names.size()) + " phone contacts and "
                 + std::to_string(gSearch->enterPriseSearchData.size()) + " colleagues, unlike the plain matching");
            return false;
        }
        // Two empty results would agree without proving anything, so the digits and the surname
        // must find someone.
        if (key != "zh" && names.empty()) {
            fail("the search for \"" + key + "\" found no phone contact");
            return false;
        }
    }
    return true;
}

// --- 4: the call log ------------------------------------------------------------

enum class FavouriteState { Unknown, CallLog, Ten000 };
// Records which rows the favourites table is meant to hold. The cases run in random order and two
// groups fill the same table differently, so each has to know whether the other has been there.
FavouriteState gFavourites = FavouriteState::Unknown;

void firstRead(TalkRecordHandle& reader)
{
    reader.readCallLogs();
}

// Brings the reader back to its state before any read: without the stored timestamp there is no
// earlier read to continue from. The favourites are emptied so that each timed read writes them
// all again.
void prepareFirstRead()
{
    platform::UserDefaults::standard().removeObjectForKey(TalkRecordHandle::kTimestampKey);
    GlobalDB::shareDB().Execute("DELETE FROM \"FavoriteContacts\"");
    // The ten thousand rows are gone now, which makes the next favourites case fill the table
    // anew.
    gFavourites = FavouriteState::CallLog;
}

void BM_FirstCallLogRead(benchmark::State& state)
{
    TalkRecordHandle reader;
    for (auto _ : state) {
        state.PauseTiming();
        // Has to be repeated for each iteration, because a read leaves its timestamp behind and
        // the following one would count as a read without new calls.
        prepareFirstRead();
        state.ResumeTiming();
        firstRead(reader);
    }
}

void BM_CallLogReadWithoutNewCalls(benchmark::State& state)
{
    TalkRecordHandle reader;
    prepareFirstRead();
    // The first read, with its writing of the favourites, is done before the loop. The timed reads
    // then find nothing new.
    reader.readCallLogs();
    for (auto _ : state)
        reader.readCallLogs();
}

// Every column of a row of "call" as text, as the reader keeps them.
struct CallRow {
    // The accessors go by position, so they depend on the column order of the platform's call
    // table, which the query takes over with SELECT *.
    std::vector<std::string> columns;
    const std::string& address() const { return columns[1]; }
    const std::string& date() const { return columns[2]; }
    const std::string& duration() const { return columns[3]; }
};

// Reads the whole log as text, oldest call first. The application lists it the other way round, as
// callLogIsRight takes into account.
std::vector<CallRow> bareCalls()
{
    static std::unique_ptr<Bare> log;
    if (!log)
        log = std::make_unique<Bare>(platform::CallHistory::pathForCurrentRoot(), true);
    sqlite3_stmt* s = log->statement("SELECT * FROM call ORDER BY ROWID");
    const int count = sqlite3_column_count(s);
    std::vector<CallRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        CallRow row;
        // The number of columns is known, so reserving avoids regrowth that would make the
        // baseline slower than it need be.
        row.columns.reserve(std::size_t(count));
        for (int column = 0; column < count; ++column)
            row.columns.push_back(columnText(s, column));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Does by hand what the first read does with the favourites: one row per number with its count of
// calls and the duration and date of its latest call.
void bareFavouritesWrite(const std::vector<CallRow>& rows)
{
    struct Favourite {
        int calls { 0 };
        std::string duration, date;
    };
    std::vector<std::string> order;
    std::unordered_map<std::string, Favourite> byAddress;
    // Walks from the newest call to the oldest, so the first sight of a number is its latest call
    // and supplies the duration and date. Older calls only raise the count. The 10,000 calls end
    // as 2,000 rows with five calls each.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        auto [found, added] = byAddress.try_emplace(row->address());
        if (added) {
            found->second.duration = row->duration();
            found->second.date = row->date();
            order.push_back(row->address());
        }
        ++found->second.calls;
    }
    // One transaction for all rows, so the baseline pays for a single commit.
    gBare->exec("BEGIN");
    sqlite3_stmt* s = gBare->statement("INSERT INTO log_favourites(address, country_code, numberOfCalls,"
                                       " totalCallDuration, date) VALUES(?, '', ?, ?, ?)");
    for (const std::string& address : order) {
        const Favourite& f = byAddress[address];
        sqlite3_reset(s);
        bindText(s, 1, address);
        bindText(s, 2, std::to_string(f.calls));
        bindText(s, 3, f.duration);
        bindText(s, 4, f.date);
        must(sqlite3_step(s), SQLITE_DONE, gBare->db(), "insert");
    }
    gBare->exec("COMMIT");
}

void BM_BareCallLogAndFavourites(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the table with the clock stopped. Otherwise it would grow by 2,000 rows with
        // each iteration.
        gBare->exec("DELETE FROM log_favourites");
        state.ResumeTiming();
        bareFavouritesWrite(bareCalls());
    }
}

void BM_BareCallLog(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareCalls().size());
}

bool callLogIsRight()
{
    TalkRecordHandle reader;
    // Resets the log first, so the read below is a first read and the favourites compared
    // afterwards were written by it.
    prepareFirstRead();
    reader.readCallLogs();
    const auto records = reader.callRecords();
    const std::vector<CallRow> bare = bareCalls();
    if (!records || records->size() != bare.size() || bare.size() != std::size_t(kCalls)) {
        fail("the call log lists " + std::to_string(records ? records->size() : 0) + " calls, the bare query "
             + std::to_string(bare.size()));
        return false;
    }
    // The bare rows run from oldest to newest, so the newest call is the first record here and the
    // last one there.
    if (records->front().at("address") != bare.back().address() || records->back().at("address") != bare.front().address()) {
        fail("the call log is not newest first");
        return false;
    }
    std::map<std::string, int> expected;
    // Counts the calls per number from the bare rows. The spoilt form changes every key, so no
    // stored favourite can match it.
    for (const CallRow& row : bare)
        ++expected[expect("calllog", row.address())];
    const auto favourites = ProjectTeamDatabaseHandle::selectAllFavoriteContacts();
    std::map<std::string, int> stored;
    // The count is stored as text and is turned into a number for the comparison.
    for (const auto& row : favourites)
        stored[row.at("address").string()] = static_cast<int>(callRecordInteger(row.at("numberOfCalls").string()));
    if (stored != expected) {
        fail("the favourites after the first read hold " + std::to_string(stored.size()) + " numbers, the log "
             + std::to_string(expected.size()));
        return false;
    }
    return true;
}

// --- 5: the call list --------------------------------------------------------------

std::shared_ptr<CallHistoryViewController> gCallList;

// The caller's name as the rules state it: the directory, then the first
// phone contact holding the number, walking the whole book.
std::string plainCaller(const std::string& address)
{
    // The directory is asked without the country prefix: +8613800000000 is looked up as
    // 13800000000.
    const std::string number = address.rfind("+86", 0) == 0 ? address.substr(3) : address;
    if (const ContactBrief brief = queryEContactsByPhone(number.c_str()); brief.found)
        return brief.name;
    // The address book is compared with the application's own normalised form of the number, not
    // with the stripped one above.
    const std::string wanted = Utility::handelTelephoneNumber(address);
    for (const auto& entity : VkrAddressBook::sharAddressBook()->allContactEntity()) {
        const auto contact = entity ? entity->detailAs<ContactLocationPersonData>() : nullptr;
        // Entries without details or without numbers cannot match and are passed over.
        if (!contact || !contact->phones())
            continue;
        for (const platform::Value& phone : *contact->phones()) {
            if (!phone["value"].isString())
                continue;
            std::string_view value = phone["value"].string();
            // The prefix is taken off the stored number too, so a contact saved with +86 is found
            // for a call without it.
            if (value.starts_with("+86"))
                value.remove_prefix(3);
            if (value == wanted) {
                const std::string name = entity->name().value_or("");
                // A contact that holds the number but has no name is shown by the address as it
                // was dialled, prefix included.
                return name.empty() ? address : name;
            }
        }
    }
    // Reached when neither the directory nor any contact knows the number, as for the third of the
    // numbers that begin with 0571.
    return CallHistoryCell::kUnknownName;
}

// Scrolls the same call list for both book sizes. Only the number of phone contacts differs, so
// comparing the two shows whether a row's look-up grows with the book.
void callListSteps(benchmark::State& state, int book)
{
    if (!ensureBook(book)) {
        state.SkipWithError("the phone's contacts were not read");
        return;
    }
    ui::TableView& table = *gCallList->callhistoryTable();
    const double page = table.bounds().height();
    const double end = std::max(0.0, table.contentSize().height - page);
    double y = 0;
    // Starts from the top, since the checks and earlier cases leave the table at some other
    // offset.
    table.setContentOffset(ui::Point{0, 0}, false);
    table.layoutIfNeeded();
    for (auto _ : state) {
        // The return from the end to the top is not a step of one screen, so it is left out of the
        // timing.
        if (y >= end) {
            state.PauseTiming();
            y = 0;
            table.setContentOffset(ui::Point{0, 0}, false);
            table.layoutIfNeeded();
            state.ResumeTiming();
        }
        y = std::min(y + page, end);
        table.setContentOffset(ui::Point{0, y}, false);
        table.layoutIfNeeded();
    }
}

void BM_CallListStep100(benchmark::State& state) { callListSteps(state, kFewPhoneContacts); }
void BM_CallListStep10000(benchmark::State& state) { callListSteps(state, kPhoneContacts); }

void BM_BareCallerScreen(benchmark::State& state)
{
    const auto& records = *TalkRecordHandle::shareTalkRecordHandle()->callRecords();
    // As many look-ups as the call list has rows in view, including one for a partly visible row.
    const int screen = static_cast<int>(gCallList->callhistoryTable()->bounds().height() / CallHistoryCell::kRowHeight) + 1;
    std::size_t row = 0;
    struct Caller {
        std::string name, department, station;
    };
    for (auto _ : state) {
        std::vector<Caller> callers;
        // The row index lives outside the timed loop, so successive screens move on through the
        // log and begin again after the last call.
        for (int i = 0; i < screen; ++i, ++row) {
            if (row >= records.size())
                row = 0;
            sqlite3_stmt* s = gBare->statement("SELECT name, department, station FROM callers WHERE number = ?");
            bindText(s, 1, records[row].at("address"));
            // A number without an entry still gives an empty caller, so every screen ends with the
            // same number of rows.
            if (sqlite3_step(s) == SQLITE_ROW)
                callers.push_back({ columnText(s, 0), columnText(s, 1), columnText(s, 2) });
            else
                callers.push_back({});
        }
        benchmark::DoNotOptimize(callers.data());
    }
}

// Compares sampled rows of the call list with the plain look-up for the given book size. It relies
// on the shared reader having read the log already.
bool callListIsRight(int book)
{
    if (!ensureBook(book)) {
        fail("the phone's " + std::to_string(book) + " contacts were not read");
        return false;
    }
    ui::TableView& table = *gCallList->callhistoryTable();
    // Makes the table ask for its rows again, so names looked up with the other book size are not
    // taken for current ones.
    table.reloadData();
    const auto& records = *TalkRecordHandle::shareTalkRecordHandle()->callRecords();
    if (table.numberOfRowsInSection(0) != kCalls) {
        fail("the call list shows " + std::to_string(table.numberOfRowsInSection(0)) + " rows");
        return false;
    }
    std::set<const ui::TableViewCell*> cells;
    const double page = table.bounds().height();
    int checked = 0;
    for (int sample = 0; sample < 40; ++sample) {
        // The stride scatters the 40 samples over the whole log: rows 0, 2477, 4954, 7431, 9908,
        // then 2385 and so on. No row comes twice.
        const int row = (sample * 2477) % kCalls;
        // Rows near the end cannot be brought to the top of the view, so the offset is held at the
        // last page, where they are still visible.
        table.setContentOffset(ui::Point{0, std::min(row * CallHistoryCell::kRowHeight, table.contentSize().height - page)},
                               false);
        table.layoutIfNeeded();
        for (ui::TableViewCell* cell : table.visibleCells())
            cells.insert(cell);
        // Gives null when the row has no cell on screen or the cell is of another type. Such
        // samples are skipped, and the minimum further down keeps the check from passing on
        // nothing.
        auto* cell = dynamic_cast<CallHistoryCell*>(table.cellForRowAtIndexPath(ui::IndexPath { 0, row }));
        if (!cell)
            continue;
        const std::string& address = records[std::size_t(row)].at("address");
        const std::string want = expect("calls", plainCaller(address));
        if (cell->contactName().text() != want) {
            fail("the call row of " + address + " names \"" + cell->contactName().text() + "\", the plain look-up \""
                 + want + "\" (" + std::to_string(book) + " phone contacts)");
            return false;
        }
        ++checked;
    }
    const int inView = static_cast<int>(page / CallHistoryCell::kRowHeight) + 1;
    // At least 30 of the 40 samples must have been compared, and the number of different cells
    // must stay within a screen and two more, which shows that cells are reused.
    if (checked < 30 || cells.size() > std::size_t(inView + 2)) {
        fail("the call list checked " + std::to_string(checked) + " rows with " + std::to_string(cells.size()) + " cells");
        return false;
    }
    return true;
}

// --- 6: favourites and blacklist -------------------------------------------------------

std::shared_ptr<FavoriteContactsView> gFavouritesView;

// Fills the application's favourites with the rows seedBare wrote to its own table. It does
// nothing when they are still in place, so repeated cases do not pay for it.
void ensureTenThousandFavourites()
{
    if (gFavourites == FavouriteState::Ten000)
        return;
    using H = ProjectTeamDatabaseHandle;
    // The emptying and the 10,000 inserts share one transaction, which spares a commit for each
    // row.
    GlobalDB::shareDB().runInTransaction([](SqlDabase&) {
        H::createFavoriteContactsTable();
        // The rows of a call log read may still be there and would mix with the new ones.
        GlobalDB::shareDB().Execute("DELETE FROM \"FavoriteContacts\"");
        for (int f = 0; f < kFavourites; ++f)
            H::insertFavoriteContactsWithAddressCountryCodeNumberOfCallsTotalCallDurationDate(
                "1860000" + std::to_string(f), "", std::to_string(1 + f % 97), std::to_string(f % 600),
                std::to_string(kFirstCall + f));
        return true;
    });
    // Set only after the rows are written, so an exception on the way leaves the state as it was
    // and the next call fills the table again.
    gFavourites = FavouriteState::Ten000;
}

// Reads the favourites again and lays out the first screen, both within the timed part.
void showFavourites()
{
    gFavouritesView->refreshFavoriteContacts();
    gFavouritesView->tableV->layoutIfNeeded();
}

void BM_Favourites(benchmark::State& state)
{
    // Runs before the loop, because a call log case may have replaced the rows since the last
    // repetition.
    ensureTenThousandFavourites();
    for (auto _ : state)
        showFavourites();
}

// Filled by position, so the fields have to follow the column order of the query in
// bareFavourites.
struct FavouriteRow {
    std::string address, countryCode, calls, duration, date;
};

std::vector<FavouriteRow> bareFavourites()
{
    // The counts are stored as text, in which 9 would sort above 10, hence the cast. Equal counts
    // follow the id, so the result is the same on every run. The first row is the one with f = 96,
    // which has 97 calls.
    sqlite3_stmt* s = gBare->statement("SELECT address, country_code, numberOfCalls, totalCallDuration, date FROM favourites"
                                       " ORDER BY CAST(numberOfCalls AS INTEGER) DESC, id");
    std::vector<FavouriteRow> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.push_back({ columnText(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3), columnText(s, 4) });
    return rows;
}

void BM_BareFavourites(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareFavourites().size());
}

void BM_Blacklist(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BlackListDataHandle::getBlackListMembersWithPhoneNumbers().size());
}

// Returns the numbers with the latest entry first, the order in which the application's list is
// expected to match.
std::vector<std::string> bareBlacklist()
{
    // The id is read along with the number although only the number is returned, so the baseline
    // loads whole entries first and reduces them afterwards.
    sqlite3_stmt* s = gBare->statement("SELECT id, number FROM blacklist ORDER BY id DESC");
    std::vector<std::pair<std::string, std::string>> rows;
    while (sqlite3_step(s) == SQLITE_ROW)
        rows.emplace_back(columnText(s, 0), columnText(s, 1));
    std::vector<std::string> numbers;
    numbers.reserve(rows.size());
    for (auto& row : rows)
        numbers.push_back(std::move(row.second));
    return numbers;
}

void BM_BareBlacklist(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareBlacklist().size());
}

bool seedBlacklist()
{
    // The application creates its own table first, so the rows go into its schema and not into one
    // made up here.
    BlackListDataHandle::createBlackListTable();
    // A second connection to the application's file, closed when this function returns. Writing
    // directly in one transaction avoids 10,000 separate calls through the application.
    Bare file(SqlDabase::dataFilePath(SqlBlackListDabase::kFileName));
    file.exec("BEGIN");
    sqlite3_stmt* s = file.statement("INSERT INTO BlackList(number) VALUES(?)");
    for (const std::string& number : data.blacklist) {
        sqlite3_reset(s);
        bindText(s, 1, number);
        must(sqlite3_step(s), SQLITE_DONE, file.db(), "insert");
    }
    file.exec("COMMIT");
    return true;
}

// Compares the favourites and the blacklist with their bare queries. It leaves ten thousand
// favourites in the table in place of those from the call log.
bool listsAreRight()
{
    ensureTenThousandFavourites();
    showFavourites();
    const std::vector<FavouriteRow> bare = bareFavourites();
    const auto& shown = gFavouritesView->favoriteContacts;
    // The view shows at most kLimit rows, while the bare query returns all of them, so the two
    // sizes are checked separately.
    if (bare.size() != std::size_t(kFavourites) || shown.size() != FavoriteContactsView::kLimit) {
        fail("the favourites show " + std::to_string(shown.size()) + " of " + std::to_string(bare.size()) + " rows");
        return false;
    }
    // Only the call counts are compared, position by position, and only as far as the view goes.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].at("numberOfCalls").string() != expect("lists", bare[i].calls)) {
            fail("favourite " + std::to_string(i) + " has " + shown[i].at("numberOfCalls").string() + " calls, the bare query "
                 + bare[i].calls);
            return false;
        }
    // Compares the lists in order. The size is checked as well, because two empty lists would be
    // equal too.
    if (BlackListDataHandle::getBlackListMembersWithPhoneNumbers() != bareBlacklist()
        || bareBlacklist().size() != std::size_t(kBlacklisted)) {
        fail("the blacklist differs from the bare query");
        return false;
    }
    return true;
}

// The number of times each case is run. The medians are taken over these runs.
constexpr int kRepetitions = 3;

// A case is known by the median of its repetitions.
std::string named(const char* name) { return std::string(name) + "_median"; }

// The names given here are also the keys that main looks up for its targets, with _median added. A
// renamed case has to be renamed there too.
void registerAll()
{
    const auto add = [](const char* name, void (*fn)(benchmark::State&), benchmark::TimeUnit unit) {
        // The name is captured as a pointer, which is fine because each one is a string literal
        // and lives as long as the program.
        return benchmark::RegisterBenchmark(name, [fn, name](benchmark::State& state) {
                   // Covers the whole call, including preparation that is not timed. The peak of a
                   // case that has to rewrite the phone's contacts therefore includes that work.
                   const PeakMemory peak(name);
                   fn(state);
               })
            ->Unit(unit)
            ->MinTime(0.3);
    };
    // Repeated in random order; a case that needs the other book size
    // rewrites the phone's contacts first, outside its timing.
    add("BM_CallListStep100", BM_CallListStep100, benchmark::kMicrosecond);
    add("BM_CallListStep10000", BM_CallListStep10000, benchmark::kMicrosecond);
    add("BM_BareCallerScreen", BM_BareCallerScreen, benchmark::kMicrosecond);
    add("BM_OpenDepartment", BM_OpenDepartment, benchmark::kMicrosecond);
    // Manual time is required here, since the case reports its own figure with the server's share
    // taken off.
    add("BM_OpenDepartmentFromServer", BM_OpenDepartmentFromServer, benchmark::kMicrosecond)->UseManualTime();
    add("BM_BareDepartment", BM_BareDepartment, benchmark::kMicrosecond);
    add("BM_ScrollDepartment", BM_ScrollDepartment, benchmark::kMicrosecond);
    add("BM_BareScreenOfRows", BM_BareScreenOfRows, benchmark::kMicrosecond);
    add("BM_EndStep10000", BM_EndStep10000, benchmark::kMicrosecond);
    add("BM_EndStep100", BM_EndStep100, benchmark::kMicrosecond);
    add("BM_Search", BM_Search, benchmark::kMicrosecond);
    add("BM_SearchAfterReload", BM_SearchAfterReload, benchmark::kMicrosecond);
    add("BM_BareLike", BM_BareLike, benchmark::kMicrosecond);
    add("BM_FirstCallLogRead", BM_FirstCallLogRead, benchmark::kMicrosecond);
    add("BM_BareCallLogAndFavourites", BM_BareCallLogAndFavourites, benchmark::kMicrosecond);
    add("BM_CallLogReadWithoutNewCalls", BM_CallLogReadWithoutNewCalls, benchmark::kMicrosecond);
    add("BM_BareCallLog", BM_BareCallLog, benchmark::kMicrosecond);
    add("BM_Favourites", BM_Favourites, benchmark::kMicrosecond);
    add("BM_BareFavourites", BM_BareFavourites, benchmark::kMicrosecond);
    add("BM_Blacklist", BM_Blacklist, benchmark::kMicrosecond);
    add("BM_BareBlacklist", BM_BareBlacklist, benchmark::kMicrosecond);
}

// Builds everything the cases share, and the order matters: settings and databases first, then the
// data, then the stores written from it, and the views last, because they read those stores when
// they are made.
bool setUp(const bench::ScratchDevice& device)
{
    // Lies under the same scratch root as the application's files, so both sides of a comparison
    // use one disk.
    gBarePath = device.root() + "/bare.sqlite";
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey("bench", "kUserID");
    defaults.setObjectForKey(platform::Array { "zh-Hans" }, "AppleLanguages");
    // A phone whose call log the application may read.
    std::filesystem::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
    // Must succeed before anything touches the favourites, which live in this database.
    if (!GlobalDB::shareDB().initData())
        return false;
    platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Authorized);

    buildData();
    seedBare();
    setEnterpriseName("screens bench");
    if (!setHashKeyValue(kHashKey) || !setInfoKeyValue(kInfoKey))
        return false;
    // Sealed with the same two keys the application was given just before, and made from the same
    // callers that the bare table and the call log were filled from.
    const std::string database = CallerDirectory::database(data.callers, { kHashKey, kInfoKey });
    if (!writeDB(static_cast<long>(database.size()), database.data()))
        return false;
    std::string error;
    // The calls are handed over oldest first, so that reading them by ROWID gives them in order of
    // date.
    if (!platform::CallHistory::append(data.calls, &error))
        return false;
    if (!seedBlacklist())
        return false;

    gWindow = std::make_shared<ui::Window>();
    gHost = std::make_shared<ui::ViewController>();
    // The host has to be shown before lists are added to its view.
    ui::ScreenDriver::show(*gWindow, gHost);
    makeList(gFlat, kFlatId, kPersons);
    makeList(gSmall, kSmallId, kSmallDepartment);
    gSearchAnswer = searchAnswer();
    const auto store = LocationGetContactsStruct::shareLocationGetContactsStruct();
    gSearch = ContactsShowTableView::initWithSearchKey(ui::Rect(0, 0, 320, 416), "");
    // The search list gets the store's array directly, as this benchmark opens no other screen
    // that would pass it on.
    gSearch->m_locationContactsDataArray = store->locationContactsDataArray();
    gSearch->isShowSectionHeader = true;
    gHost->view()->addSubview(gSearch);

    // The call list reads the log the reader keeps.
    prepareFirstRead();
    // Read through the shared reader and not one made here, because the list and the checks take
    // their records from the shared one. It comes before the controller is created, so the first
    // display already has rows.
    TalkRecordHandle::shareTalkRecordHandle()->readCallLogs();
    gCallList = std::make_shared<CallHistoryViewController>();
    // Called for its effect: asking for the view makes the controller build it, before it is told
    // that it is shown.
    gCallList->view();
    gCallList->selfViewShow();
    gHost->view()->addSubview(gCallList->view());

    if (!startServer())
        return false;
    gFavouritesView = FavoriteContactsView::initWithFrame(ui::Rect(0, 0, 320, 416));
    gHost->view()->addSubview(gFavouritesView);
    // Lets layouts and queued work from the set-up finish, so they do not spill into the first
    // check or case.
    ui::ScreenDriver::settle();
    return true;
}

// Every case against its plain form and its bare baseline; the book ends at
// the few contacts the first timed case wants.
bool resultsAreRight()
{
    // Repeated numbers would change the five calls per number and the 2,000 favourites that the
    // other cases count on, so this is checked first.
    if (std::set<std::string>(data.numbers.begin(), data.numbers.end()).size() != std::size_t(kNumbers)) {
        fail("the call log's numbers are not " + std::to_string(kNumbers) + " different ones");
        return false;
    }
    pendDepartment(gFlat);
    openDepartment(gFlat);
    // Besides the two sizes, no request of the list may be left open, as that would mean the
    // posted answer was not taken as its own.
    if (gFlat.list->m_contactsDataArray.size() != std::size_t(kPersons)
        || bareDepartment(*gBare, kFlatId).size() != std::size_t(kPersons) || gFlat.list->m_theRequestEntity) {
        fail("the department shows " + std::to_string(gFlat.list->m_contactsDataArray.size()) + " persons");
        return false;
    }
    // The size alone would not reveal a wrong order, so the first and the last row are compared by
    // name.
    const auto& firstRows = gFlat.list->m_dataSourceDicMapping.at(ContactsShowTableView::kDepartKey);
    if (firstRows.front()->name() != expect("department", data.persons.front().name)
        || firstRows.back()->name() != data.persons.back().name) {
        fail("the department's rows are not the answer's");
        return false;
    }
    if (!scrollKeepsFewCells(gFlat) || !scrollKeepsFewCells(gSmall))
        return false;
    prepareRequest();
    // Exactly one request must have reached the server, by either method. None would mean that a
    // cached answer was used, and more would mean that the timing covers several round trips.
    if (!requestDepartment() || gNet.list->m_contactsDataArray.size() != gDirectory->persons().size()
        || gServer->hits("POST", "/contacts/structure.json") + gServer->hits("GET", "/contacts/structure.json") != 1) {
        fail("the department from the server shows " + std::to_string(gNet.list->m_contactsDataArray.size())
             + " persons after " + std::to_string(gServer->requestCount()) + " requests"
             + (gServer->lastRequest() ? " (last " + gServer->lastRequest()->method + " " + gServer->lastRequest()->path + ")" : std::string()));
        return false;
    }
    // The search needs the full book, and the check of the call list with the same size follows
    // without another rewrite.
    if (!ensureBook(kPhoneContacts) || !searchIsRight())
        return false;
    if (!callLogIsRight())
        return false;
    // The check before this used a reader of its own and reset the stored timestamp, so the shared
    // reader behind the call list reads again before its rows are compared.
    TalkRecordHandle::shareTalkRecordHandle()->readCallLogs();
    // The full book is checked before the small one, so the contacts are cut down only once.
    if (!callListIsRight(kPhoneContacts) || !listsAreRight() || !callListIsRight(kFewPhoneContacts))
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Picked out before the benchmark library sees the arguments. The 8 is the length of the
    // option's text up to and including the equals sign.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--wrong=", 8) == 0)
            gWrong = argv[i] + 8;
    bench::initializeRepeated(&argc, argv, kRepetitions);
    // Declared ahead of everything that uses its files, so it is destroyed after the reporter and
    // the rest of main's locals.
    const bench::ScratchDevice device("contacts_screens", "Asia/Shanghai");
    if (!device.ready())
        return 1;
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    // From here on messages go through the reporter's stream, because standard output has just
    // been silenced.
    std::ostream& out = reporter.out();
    try {
        if (!setUp(device)) {
            out << "contacts_screens_bench: FAIL: the data could not be set up" << std::endl;
            return 1;
        }
        if (!resultsAreRight()) {
            out << "contacts_screens_bench: FAIL: wrong results, nothing measured: " << gFailure << std::endl;
            return 1;
        }
    } catch (const std::exception& error) {
        // Failing SQLite calls in the set-up and the checks throw, and they end up here as a
        // failed run with the message from SQLite.
        out << "contacts_screens_bench: FAIL: " << error.what() << std::endl;
        return 1;
    }

    registerAll();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each entry names a case, the case it is held against and a ratio: a step at the end of
    // 10,000 rows, for instance, is set against 1.5 times a step at the end of 100. The names must
    // be those registered above.
    int code = bench::checkTargets(
        "contacts_screens_bench", reporter,
        { { named("BM_OpenDepartment"), named("BM_BareDepartment"), 3.0 },
          { named("BM_OpenDepartmentFromServer"), named("BM_BareDepartment"), 20.0 },
          { named("BM_ScrollDepartment"), named("BM_BareScreenOfRows"), 10.0 },
          { named("BM_EndStep10000"), named("BM_EndStep100"), 1.5 },
          { named("BM_Search"), named("BM_BareLike"), 5.0 },
          { named("BM_SearchAfterReload"), named("BM_BareLike"), 5.0 },
          { named("BM_FirstCallLogRead"), named("BM_BareCallLogAndFavourites"), 5.0 },
          { named("BM_CallLogReadWithoutNewCalls"), named("BM_BareCallLog"), 3.0 },
          { named("BM_CallListStep10000"), named("BM_BareCallerScreen"), 10.0 },
          { named("BM_CallListStep10000"), named("BM_CallListStep100"), 1.5 },
          { named("BM_Favourites"), named("BM_BareFavourites"), 3.0 },
          { named("BM_Blacklist"), named("BM_BareBlacklist"), 3.0 } });
    char line[160];
    out << "\npeak resident memory per case\n";
    for (const auto& [name, kilobytes] : gPeakKilobytes) {
        // The figures are kept in kilobytes, so 51200 is printed as 50.0 MB.
        std::snprintf(line, sizeof line, "%-44s %8.1f MB\n", name.c_str(), double(kilobytes) / 1024.0);
        out << line;
    }
    out << "cores: " << std::thread::hardware_concurrency() << "\n";
    out << "contacts_screens_bench: " << (code ? "FAIL" : "PASS") << std::endl;
    // The globals are released here by hand. Left alone they would be destroyed after main has
    // returned, when the scratch device, a local of main, is already gone. Views go before their
    // host and window, and the databases and the server after the views that use them.
    gCallList.reset();
    gFavouritesView.reset();
    gSearch.reset();
    gFlat.list.reset();
    gSmall.list.reset();
    gNet.list.reset();
    gHost.reset();
    gWindow.reset();
    gBare.reset();
    closeDB();
    gServer.reset();
    benchmark::Shutdown();
    // Zero when the targets were met. The code was settled before the clean-up and is not changed
    // by it.
    return code;
}
