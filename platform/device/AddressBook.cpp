/*
 * Keeps people in a SQLite file under the current device root and hands them out as shared
 * read-only records. A read checks access, takes the handle's lock and lets readPeople join the
 * rows of two tables into whole persons. Additions and removals collect in the handle until save()
 * writes them in one transaction. Access settings sit apart, in a process-wide map with one state
 * per root and its own lock, which is released before a handle's lock is taken. Requests for
 * access are decided at once, but their completions run on one background queue.
 */
#include "platform/device/AddressBook.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/SqliteStatement.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/storage/Bundle.h"
#include "platform/text/ChineseCollation.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <thread>
#include <tuple>

namespace platform {

namespace {

// AUTOINCREMENT keeps SQLite from giving a deleted person's id to a later one, so an old record id
// can't come to mean somebody else. entries has no foreign key, which is why removePerson deletes
// from both tables.
constexpr const char* kBookSchema =
    "CREATE TABLE IF NOT EXISTS people(id INTEGER PRIMARY KEY AUTOINCREMENT, source INTEGER NOT NULL DEFAULT 0, "
    "first TEXT, last TEXT, middle TEXT, prefix TEXT, suffix TEXT, nickname TEXT, first_phonetic TEXT, "
    "last_phonetic TEXT, middle_phonetic TEXT, organization TEXT, department TEXT, job_title TEXT, note TEXT, "
    "birthday REAL, created REAL, modified REAL, kind INTEGER NOT NULL DEFAULT 0, image BLOB);"
    "CREATE TABLE IF NOT EXISTS entries(person INTEGER NOT NULL, property INTEGER NOT NULL, "
    "position INTEGER NOT NULL, label TEXT, value TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS entries_person ON entries(person);";

// The text columns of `people` in the order of AddressBookProperty.
constexpr int kBookTextColumns = 13;
// The first 18 columns stand in the order of kInsertPerson's parameters and id comes last.
// readPeople addresses them by number from 0, so a column added in the middle shifts the later
// numbers there and in insertPerson.
constexpr const char* kSelectPeople =
    "SELECT first, last, middle, prefix, suffix, nickname, first_phonetic, last_phonetic, middle_phonetic, "
    "organization, department, job_title, note, birthday, created, modified, kind, image, id FROM people";
// source is left out, so a new person takes the schema's default 0, the value
// BookSelection::DefaultSource selects. SQLite counts parameters from 1: the 13 texts are 1 to 13,
// birthday is 14 and image 18.
constexpr const char* kInsertPerson =
    "INSERT INTO people(first, last, middle, prefix, suffix, nickname, first_phonetic, last_phonetic, "
    "middle_phonetic, organization, department, job_title, note, birthday, created, modified, kind, image) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The index in this array is the number stored in entries.property: an email is saved as 1, a URL
// as 5. Reordering would give saved rows another meaning, so a new property belongs at the end.
constexpr AddressBookMultiProperty kMultiProperties[] = {
    AddressBookMultiProperty::Phone, AddressBookMultiProperty::Email, AddressBookMultiProperty::Address,
    AddressBookMultiProperty::Date, AddressBookMultiProperty::InstantMessage, AddressBookMultiProperty::URL,
};

// What the process knows of one device root; the book itself is the file.
struct BookRootState {
    AddressBookAuthorization status { AddressBookAuthorization::NotDetermined };
    bool answer { true };
    bool hasAccessRequest { true };
};

// Guards gBookStates and the states in it. No method here holds it together with a handle's
// m_mutex, so the two can't deadlock.
std::mutex gBookStateMutex;
std::map<std::string, BookRootState> gBookStates;

// The caller must hold gBookStateMutex and drop the reference before releasing it, since
// resetProcessState() clears the map. A root seen for the first time gets an entry with the
// defaults.
BookRootState& bookStateLocked()
{
    return gBookStates[DeviceRoot::path()];
}

// A version text read as a decimal number ("6.1" > "6.0", "10.0" > "9.3").
bool versionAtLeastSix(const std::string& version)
{
    // strtod stops at the first character that doesn't fit: "5.1.1" reads as 5.1 and gives false,
    // "6.1.3" as 6.1 and gives true. A text with no leading number reads as 0 and so counts as
    // older than 6.
    return std::strtod(version.c_str(), nullptr) >= 6.0;
}

// The address book's own thread for access answers: one queue, served in
// order, joined when the process ends.
class AnswerQueue {
public:
    static AnswerQueue& shared()
    {
        static AnswerQueue queue;
        return queue;
    }

    void hold(bool held)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = held;
        }
        m_wake.notify_one();
    }

    void post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { serve(); });
        }
        m_wake.notify_one();
    }

    // A running task is finished before the join returns; tasks still queued are dropped, because
    // serve() tests m_stopping before it takes another.
    ~AnswerQueue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || (!m_held && !m_tasks.empty()); });
            if (m_stopping)
                return;
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Run without the lock, so a task may itself post or hold without deadlocking, and
            // other threads can queue tasks meanwhile.
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping { false };
    bool m_held { false };
    std::thread m_thread;
};

enum class BookSelection { All, DefaultSource, OneId };

// Reads the chosen people, then the entries, and joins them in memory: two queries in all instead
// of one more per person. `id` matters only for OneId. The caller holds the lock of the handle
// that owns `db`.
std::vector<AddressBookRecord> readPeople(sqlite3* db, BookSelection selection, std::int64_t id = 0)
{
    // Ordered by id, so an entry finds its person by binary search.
    std::vector<std::shared_ptr<AddressBookPerson>> people;
    {
        const char* where = selection == BookSelection::OneId ? " WHERE id = ?"
            : selection == BookSelection::DefaultSource     ? " WHERE source = 0"
                                                        : "";
        const std::string sql = std::string(kSelectPeople) + where + " ORDER BY id";
        sqlite::Statement rows(db, sql.c_str());
        if (selection == BookSelection::OneId)
            rows.bind(1, id);
        while (rows.step()) {
            auto person = std::make_shared<AddressBookPerson>();
            for (int column = 0; column < kBookTextColumns; ++column)
                person->value(static_cast<AddressBookProperty>(column)) = rows.optionalText(column);
            person->birthday = rows.optionalReal(13);
            person->creationDate = rows.optionalReal(14);
            person->modificationDate = rows.optionalReal(15);
            person->kind = static_cast<int>(rows.integer(16));
            person->imageData = rows.blob(17);
            person->recordId = static_cast<std::int32_t>(rows.integer(18));
            people.push_back(std::move(person));
        }
    }
    if (people.empty())
        return {};
    const auto personWithId = [&people](std::int64_t recordId) -> AddressBookPerson* {
        const auto found = std::lower_bound(people.begin(), people.end(), recordId,
                                            [](const auto& person, std::int64_t want) { return person->recordId < want; });
        return found != people.end() && (*found)->recordId == recordId ? found->get() : nullptr;
    };
    // Read in storage order and ordered here only when needed: entries are
    // written person by person in value order, and having SQLite sort the
    // whole table costs more than reading it.
    struct Read {
        std::int64_t person, property, position;
        AddressBookEntry entry;
        // Compares person, then property, then position: (3, 0, 1) comes before (3, 1, 0), and
        // that before (4, 0, 0).
        auto order() const { return std::tie(person, property, position); }
    };
    std::vector<Read> read;
    const char* entrySql = selection == BookSelection::OneId
        ? "SELECT person, property, position, label, value FROM entries WHERE person = ?"
        : "SELECT person, property, position, label, value FROM entries";
    sqlite::Statement entries(db, entrySql);
    if (selection == BookSelection::OneId)
        entries.bind(1, id);
    while (entries.step())
        read.push_back({ entries.integer(0), entries.integer(1), entries.integer(2),
                         { entries.optionalText(3), entries.text(4) } });
    const auto before = [](const Read& a, const Read& b) { return a.order() < b.order(); };
    if (!std::is_sorted(read.begin(), read.end(), before))
        std::stable_sort(read.begin(), read.end(), before);
    AddressBookPerson* person = nullptr;
    for (Read& each : read) {
        if (!person || person->recordId != each.person)
            person = personWithId(each.person);
        // DefaultSource still reads the whole entries table, so rows of people outside the
        // selection arrive here and are passed over, as are property numbers outside
        // kMultiProperties.
        if (!person || each.property < 0 || each.property >= static_cast<std::int64_t>(std::size(kMultiProperties)))
            continue;
        person->multiValue(kMultiProperties[each.property]).push_back(std::move(each.entry));
    }
    return { people.begin(), people.end() };
}

// Writes one person and its entries under a new id; person.recordId isn't used. After a failure
// some rows may already be written, so it must run inside a transaction that the caller rolls
// back.
bool insertPerson(sqlite3* db, const AddressBookPerson& person)
{
    sqlite::Statement insert(db, kInsertPerson);
    for (int column = 0; column < kBookTextColumns; ++column)
        insert.bind(column + 1, person.value(static_cast<AddressBookProperty>(column)));
    // Stands in for a missing creation or modification date, in whole seconds; a missing birthday
    // gets no substitute.
    const double now = static_cast<double>(::time(nullptr));
    insert.bind(14, person.birthday);
    insert.bind(15, std::optional<double>(person.creationDate.value_or(now)));
    insert.bind(16, std::optional<double>(person.modificationDate.value_or(now)));
    insert.bind(17, static_cast<std::int64_t>(person.kind));
    insert.bindBlob(18, person.imageData);
    if (!insert.run())
        return false;
    // Must be read before the entries are inserted: each of those inserts changes the connection's
    // last row id.
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    for (std::size_t property = 0; property < std::size(kMultiProperties); ++property) {
        const AddressBookMultiValue& values = person.multiValue(kMultiProperties[property]);
        for (std::size_t position = 0; position < values.size(); ++position) {
            sqlite::Statement entry(db, "INSERT INTO entries(person, property, position, label, value) VALUES(?, ?, ?, ?, ?)");
            entry.bind(1, id);
            entry.bind(2, static_cast<std::int64_t>(property));
            entry.bind(3, static_cast<std::int64_t>(position));
            entry.bind(4, values[position].label);
            entry.bind(5, std::optional<std::string>(values[position].value));
            if (!entry.run())
                return false;
        }
    }
    return true;
}

bool removePerson(sqlite3* db, std::int32_t recordId)
{
    sqlite::Statement people(db, "DELETE FROM people WHERE id = ?");
    people.bind(1, static_cast<std::int64_t>(recordId));
    sqlite::Statement entries(db, "DELETE FROM entries WHERE person = ?");
    entries.bind(1, static_cast<std::int64_t>(recordId));
    return people.run() && entries.run();
}

} // namespace

// ---------------------------------------------------------------------------
// AddressBookPerson

const std::optional<std::string>& AddressBookPerson::value(AddressBookProperty property) const
{
    return const_cast<AddressBookPerson*>(this)->value(property);
}

std::optional<std::string>& AddressBookPerson::value(AddressBookProperty property)
{
    switch (property) {
    case AddressBookProperty::FirstName:
        return firstName;
    case AddressBookProperty::LastName:
        return lastName;
    case AddressBookProperty::MiddleName:
        return middleName;
    case AddressBookProperty::Prefix:
        return prefix;
    case AddressBookProperty::Suffix:
        return suffix;
    case AddressBookProperty::Nickname:
        return nickname;
    case AddressBookProperty::FirstNamePhonetic:
        return firstNamePhonetic;
    case AddressBookProperty::LastNamePhonetic:
        return lastNamePhonetic;
    case AddressBookProperty::MiddleNamePhonetic:
        return middleNamePhonetic;
    case AddressBookProperty::Organization:
        return organization;
    case AddressBookProperty::Department:
        return department;
    case AddressBookProperty::JobTitle:
        return jobTitle;
    case AddressBookProperty::Note:
        break;
    }
    return note;
}

const AddressBookMultiValue& AddressBookPerson::multiValue(AddressBookMultiProperty property) const
{
    return const_cast<AddressBookPerson*>(this)->multiValue(property);
}

AddressBookMultiValue& AddressBookPerson::multiValue(AddressBookMultiProperty property)
{
    switch (property) {
    case AddressBookMultiProperty::Phone:
        return phones;
    case AddressBookMultiProperty::Email:
        return emails;
    case AddressBookMultiProperty::Address:
        return addresses;
    case AddressBookMultiProperty::Date:
        return dates;
    case AddressBookMultiProperty::InstantMessage:
        return instantMessages;
    case AddressBookMultiProperty::URL:
        break;
    }
    return urls;
}

// ---------------------------------------------------------------------------
// AddressBook

std::string AddressBook::pathForCurrentRoot()
{
    return DeviceRoot::libraryDirectory() + "/AddressBook/AddressBook.sqlite3";
}

std::shared_ptr<AddressBook> AddressBook::create()
{
    // The handle's own lock serialises every use of its connection, so
    // SQLite's per-call lock would only be paid twice.
    sqlite3* db = sqlite::openPrivate(pathForCurrentRoot(), SQLITE_OPEN_NOMUTEX, kBookSchema);
    if (!db)
        return nullptr;
    // Every handle starts with an empty page cache and most read the whole
    // book: mapped pages spare a copy of each page per read. Best effort.
    sqlite::execute(db, "PRAGMA mmap_size = 67108864");
    return std::shared_ptr<AddressBook>(new AddressBook(db, true));
}

std::shared_ptr<AddressBook> AddressBook::createForDevice()
{
    std::shared_ptr<AddressBook> checked = create();
    if (!checked)
        return nullptr;
    sqlite3* db = checked->m_db;
    // The connection moves to the new, unchecked handle. Without this line `checked` would close
    // it when it goes out of scope; sqlite3_close does nothing for null.
    checked->m_db = nullptr;
    return std::shared_ptr<AddressBook>(new AddressBook(db, false));
}

AddressBook::AddressBook(sqlite3* db, bool checked)
    : m_db(db)
    , m_checked(checked)
{
}

AddressBook::~AddressBook()
{
    sqlite3_close(m_db);
}

// Evaluated afresh on each call, so a changed status reaches handles that are already open. With
// version 5.1 the status doesn't matter; with 6.0 NotDetermined still means no access.
bool AddressBook::accessible() const
{
    if (!m_checked)
        return true;
    std::lock_guard lock(gBookStateMutex);
    const BookRootState& state = bookStateLocked();
    return !versionAtLeastSix(DeviceFacts::systemVersion()) || state.status == AddressBookAuthorization::Authorized;
}

std::vector<AddressBookRecord> AddressBook::copyPeopleOfDefaultSourceByFirstName()
{
    if (!accessible())
        return {};
    std::vector<AddressBookRecord> people;
    {
        std::lock_guard lock(m_mutex);
        people = readPeople(m_db, BookSelection::DefaultSource);
    }
    // Sorted after the lock is released, so collation doesn't hold up other users of the handle.
    // The sort is stable, so people with the same first name stay in id order; a missing first
    // name compares as an empty text.
    std::stable_sort(people.begin(), people.end(), [](const AddressBookRecord& a, const AddressBookRecord& b) {
        return text::compareChinese(a->firstName.value_or(std::string()), b->firstName.value_or(std::string())) < 0;
    });
    return people;
}

std::vector<AddressBookRecord> AddressBook::copyAllPeople()
{
    if (!accessible())
        return {};
    std::lock_guard lock(m_mutex);
    return readPeople(m_db, BookSelection::All);
}

int AddressBook::personCount()
{
    if (!accessible())
        return 0;
    std::lock_guard lock(m_mutex);
    sqlite::Statement count(m_db, "SELECT COUNT(*) FROM people");
    return count.step() ? static_cast<int>(count.integer(0)) : 0;
}

AddressBookRecord AddressBook::personWithRecordId(std::int32_t recordId)
{
    if (!accessible())
        return nullptr;
    std::lock_guard lock(m_mutex);
    std::vector<AddressBookRecord> found = readPeople(m_db, BookSelection::OneId, recordId);
    return found.empty() ? nullptr : found.front();
}

void AddressBook::addRecord(const AddressBookPerson& person)
{
    std::lock_guard lock(m_mutex);
    m_added.push_back(person);
    // The database chooses the id on insert. Adding a record that was read from the book therefore
    // creates a second person and doesn't update the first.
    m_added.back().recordId = 0;
}

// Takes the id of a saved person; one that is still pending has no id yet and can't be withdrawn
// this way.
void AddressBook::removeRecord(std::int32_t recordId)
{
    std::lock_guard lock(m_mutex);
    m_removed.push_back(recordId);
}

bool AddressBook::hasUnsavedChanges()
{
    std::lock_guard lock(m_mutex);
    return !m_added.empty() || !m_removed.empty();
}

// Access is checked even when nothing is pending, so an empty save() can fail with code 1; code 2
// stands for a database error. `error` is written only on failure.
bool AddressBook::save(AddressBookError* error)
{
    const auto fail = [error](long code, const char* description) {
        if (error)
            *error = { code, description };
        return false;
    };
    if (!accessible())
        return fail(1, "access to the address book was not granted");
    std::lock_guard lock(m_mutex);
    if (m_added.empty() && m_removed.empty())
        return true;
    // IMMEDIATE takes the write lock at once, so a clash with another connection shows here,
    // before any row is changed.
    if (!sqlite::execute(m_db, "BEGIN IMMEDIATE"))
        return fail(2, sqlite3_errmsg(m_db));
    // After the first failure the remaining steps are skipped, so sqlite3_errmsg below still
    // describes that failure.
    bool ok = true;
    for (const std::int32_t id : m_removed)
        ok = ok && removePerson(m_db, id);
    for (const AddressBookPerson& person : m_added)
        ok = ok && insertPerson(m_db, person);
    if (!ok || !sqlite::execute(m_db, "COMMIT")) {
        // Copied before ROLLBACK, which can replace the connection's message.
        const std::string reason = sqlite3_errmsg(m_db);
        sqlite::execute(m_db, "ROLLBACK");
        return fail(2, reason.c_str());
    }
    // Cleared only after COMMIT: a failed save() keeps both lists and can be tried again, while a
    // successful one can't write the same people twice.
    m_added.clear();
    m_removed.clear();
    return true;
}

std::string AddressBook::localizedLabel(std::string_view rawLabel)
{
    return Bundle::mainBundle().localizedStringForKeyValueTable(rawLabel, rawLabel, "AddressBook");
}

AddressBookAuthorization AddressBook::authorizationStatus()
{
    std::lock_guard lock(gBookStateMutex);
    return bookStateLocked().status;
}

void AddressBook::setAuthorizationStatus(AddressBookAuthorization status)
{
    std::lock_guard lock(gBookStateMutex);
    bookStateLocked().status = status;
}

void AddressBook::setAccessAnswer(bool grant)
{
    std::lock_guard lock(gBookStateMutex);
    bookStateLocked().answer = grant;
}

bool AddressBook::hasAccessRequest()
{
    std::lock_guard lock(gBookStateMutex);
    return bookStateLocked().hasAccessRequest;
}

void AddressBook::setHasAccessRequest(bool exists)
{
    std::lock_guard lock(gBookStateMutex);
    bookStateLocked().hasAccessRequest = exists;
}

// Only the delivery is deferred: the status has changed when this returns, even while answers are
// held. With NotDetermined and an answer of false it becomes Denied, and the completion later gets
// false and no error. The task doesn't refer to this handle, so the handle may be gone by then.
void AddressBook::requestAccess(std::function<void(bool granted, const AddressBookError* error)> completion)
{
    // Decided on the caller's thread: the device root is the caller's.
    bool granted = false;
    bool restricted = false;
    {
        std::lock_guard lock(gBookStateMutex);
        BookRootState& state = bookStateLocked();
        if (state.status == AddressBookAuthorization::NotDetermined)
            state.status = state.answer ? AddressBookAuthorization::Authorized : AddressBookAuthorization::Denied;
        granted = state.status == AddressBookAuthorization::Authorized;
        restricted = state.status == AddressBookAuthorization::Restricted;
    }
    AnswerQueue::shared().post([completion = std::move(completion), granted, restricted] {
        if (!completion)
            return;
        // Lives only for this call; a completion that wants to keep the error must copy it.
        const AddressBookError error { 1, "access to the address book is restricted" };
        completion(granted, restricted ? &error : nullptr);
    });
}

void AddressBook::holdAccessAnswers(bool hold)
{
    AnswerQueue::shared().hold(hold);
}

void AddressBook::resetProcessState()
{
    // Ends a hold, so completions still queued are delivered. Clearing the states below doesn't
    // alter them, as their results were fixed when access was requested.
    AnswerQueue::shared().hold(false);
    std::lock_guard lock(gBookStateMutex);
    gBookStates.clear();
}

} // namespace platform
