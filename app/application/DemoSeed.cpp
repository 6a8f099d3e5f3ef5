/*
 * Loads a folder of seed files into memory and then writes them into the device's data root, as
 * two separate steps. read() matches each file by name, checks and parses it into local values,
 * and replaces the members only when every file has passed. apply() works from those members
 * alone, so read() has to come first; it hands each part that is set to its own store. The helpers
 * in the unnamed namespace report a bad form by returning false, and the text they leave in a
 * reason ends up in the caller's error message. applyIfFresh() runs apply() only on a root that
 * holds no file yet.
 */
#include "app/application/DemoSeed.h"
#include "app/callhistory/BlackListDataHandle.h"
#include "app/shell/SqlBlackListDabase.h"
#include "app/shell/Utility.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/SqliteStatement.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>

namespace {

namespace fs = std::filesystem;

// These names are the keys of the loader map in read(). A visible file with another name fails the
// whole read unless it is one of the pictures.
constexpr const char* kAddressBookFile = "address-book.json";
constexpr const char* kDeviceFile = "device.json";
constexpr const char* kCallLogFile = "call-log.json";
constexpr const char* kBlacklistFile = "blacklist.json";
constexpr const char* kLocationFile = "location.json";

// Always returns false, so a caller can report and leave in one return statement. A null error
// means the caller does not want the text.
bool failWith(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Strict JSON: one value, no comments, nothing after it.
bool parseStrict(const std::string& text, Json::Value& out, std::string& reason)
{
    Json::CharReaderBuilder builder;
    // Strict mode also refuses repeated keys and a top-level value that is neither an object nor
    // an array, so a repeated member is an error and not a silent overwrite.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // JsonCpp throws when the nesting gets too deep instead of returning false. The catch turns
    // that into an ordinary failure with a reason.
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, &reason))
            return true;
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    // The reader ends its messages with a newline, which would otherwise end up at the tail of the
    // error text.
    if (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    return false;
}

// An optional text member; false when present with another type.
bool readText(const Json::Value& object, const char* key, std::optional<std::string>& out)
{
    // isMember() may only be asked of an object, so callers test isObject() first. A missing key
    // leaves out as it was; a key that is present with null is not a string and fails below.
    if (!object.isMember(key))
        return true;
    if (!object[key].isString())
        return false;
    out = object[key].asString();
    return true;
}

// A missing list counts as an empty one. Entries read before a bad one stay in out, which does no
// harm because readPeople() then drops the whole person.
bool readEntries(const Json::Value& object, const char* key, platform::AddressBookMultiValue& out)
{
    if (!object.isMember(key))
        return true;
    const Json::Value& list = object[key];
    if (!list.isArray())
        return false;
    for (const Json::Value& entry : list) {
        // Reading a missing key of a const value gives null, so an entry without "value" fails
        // here as well. The label may be left out and then stays unset.
        if (!entry.isObject() || !entry["value"].isString())
            return false;
        platform::AddressBookEntry read { std::nullopt, entry["value"].asString() };
        if (!readText(entry, "label", read.label))
            return false;
        out.push_back(std::move(read));
    }
    return true;
}

// Appends to out as it goes, so after a failure out holds the people before the bad one. read()
// passes a local vector and discards it in that case.
bool readPeople(const Json::Value& root, std::vector<platform::AddressBookPerson>& out, std::string& reason)
{
    if (!root.isObject() || !root["people"].isArray()) {
        reason = "expected an object with a \"people\" array";
        return false;
    }
    // Pairs each JSON key with the property whose slot person.value() hands to readText(). A
    // further optional text needs only a row here.
    static constexpr std::pair<const char*, platform::AddressBookProperty> kTexts[] = {
        { "firstName", platform::AddressBookProperty::FirstName },
        { "lastName", platform::AddressBookProperty::LastName },
        { "middleName", platform::AddressBookProperty::MiddleName },
        { "nickname", platform::AddressBookProperty::Nickname },
        { "organization", platform::AddressBookProperty::Organization },
        { "department", platform::AddressBookProperty::Department },
        { "jobTitle", platform::AddressBookProperty::JobTitle },
        { "note", platform::AddressBookProperty::Note },
    };
    for (Json::ArrayIndex index = 0; index < root["people"].size(); ++index) {
        const Json::Value& each = root["people"][index];
        platform::AddressBookPerson person;
        // The checks are chained with && so that nothing looks up a member once one has failed;
        // for an entry that is not an object such a lookup would throw.
        bool ok = each.isObject();
        for (const auto& [key, property] : kTexts)
            ok = ok && readText(each, key, person.value(property));
        ok = ok && readEntries(each, "phones", person.phones) && readEntries(each, "emails", person.emails)
            && readEntries(each, "urls", person.urls);
        if (!ok) {
            // The index counts from 0, so "person 0" is the first one in the file.
            reason = "person " + std::to_string(index) + " is not of the expected form";
            return false;
        }
        out.push_back(std::move(person));
    }
    return true;
}

// "jailbroken" is required, while "locale" may be left out and then leaves the caller's string
// untouched.
bool readDevice(const Json::Value& root, bool& jailbroken, std::string& locale, std::string& reason)
{
    if (!root.isObject() || !root["jailbroken"].isBool()) {
        reason = "expected an object with a \"jailbroken\" true or false";
        return false;
    }
    jailbroken = root["jailbroken"].asBool();
    if (root.isMember("locale")) {
        // A locale id is letters, digits and underscores ("zh_CN").
        const std::string id = root["locale"].isString() ? root["locale"].asString() : std::string();
        // A locale that is not a string was turned into an empty one above, so it fails here too.
        // "zh_CN" passes and "zh-CN" does not. The cast matters because isalnum() is undefined for
        // negative char values, which bytes outside ASCII can be.
        const bool plain = !id.empty() && id.size() <= 32
            && std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
        if (!plain) {
            reason = "\"locale\" must be a locale id such as \"zh_CN\"";
            return false;
        }
        locale = id;
    }
    return true;
}

// An integer member within [low, high].
bool readInteger(const Json::Value& object, const char* key, std::int64_t low, std::int64_t high, std::int64_t& out)
{
    // A missing key reads as null and fails, so the member is required. JsonCpp accepts 5.0 as an
    // integer but not 5.5 or the text "5".
    if (!object[key].isInt64())
        return false;
    // out is set before the range check, so its value may be used only when the result is true.
    out = object[key].asInt64();
    return out >= low && out <= high;
}

bool readCalls(const Json::Value& root, std::vector<DemoSeed::Call>& out, std::string& reason)
{
    if (!root.isObject() || !root["calls"].isArray()) {
        reason = "expected an object with a \"calls\" array";
        return false;
    }
    for (Json::ArrayIndex index = 0; index < root["calls"].size(); ++index) {
        const Json::Value& each = root["calls"][index];
        DemoSeed::Call call;
        std::int64_t days = 0, minutes = 0;
        // isObject() has to stay first, since the lookups after it need an object. The oldest call
        // allowed is 29 days and 1439 minutes ago, one minute short of 30 days.
        const bool ok = each.isObject() && each["address"].isString() && !each["address"].asString().empty()
            && readInteger(each, "daysAgo", 0, 29, days) && readInteger(each, "minutesAgo", 0, 24 * 60 - 1, minutes)
            && readInteger(each, "duration", 0, 24 * 3600, call.record.duration)
            && readInteger(each, "flags", 0, INT32_MAX, call.record.flags);
        if (!ok) {
            reason = "call " + std::to_string(index) + " is not of the expected form";
            return false;
        }
        // The ranges checked above make these narrowing casts lossless.
        call.daysAgo = static_cast<int>(days);
        call.minutesAgo = static_cast<int>(minutes);
        call.record.address = each["address"].asString();
        out.push_back(std::move(call));
    }
    return true;
}

// An empty array is accepted, and apply() then leaves the blacklist alone. Repeated numbers are
// passed on as they are.
bool readNumbers(const Json::Value& root, std::vector<std::string>& out, std::string& reason)
{
    if (!root.isObject() || !root["numbers"].isArray()) {
        reason = "expected an object with a \"numbers\" array";
        return false;
    }
    for (const Json::Value& number : root["numbers"]) {
        if (!number.isString() || number.asString().empty()) {
            reason = "every number must be a text that is not empty";
            return false;
        }
        out.push_back(number.asString());
    }
    return true;
}

// A coordinate of an object: both members numbers within their ranges.
bool readCoordinate(const Json::Value& object, double& latitude, double& longitude)
{
    if (!object.isObject() || !object["latitude"].isNumeric() || !object["longitude"].isNumeric())
        return false;
    latitude = object["latitude"].asDouble();
    longitude = object["longitude"].asDouble();
    // The limits themselves are allowed. A pair swapped by mistake is often caught here: latitude
    // 121 with longitude 31 is refused because 121 is above 90.
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

// Both members are optional, so an empty object is valid and gives a location with neither a
// position nor placemarks added.
bool readLocation(const Json::Value& root, platform::StoredLocation& out, std::string& reason)
{
    if (!root.isObject()) {
        reason = "expected an object with a \"position\" and \"placemarks\"";
        return false;
    }
    if (root.isMember("position")) {
        platform::Location position;
        // The accuracy is not read from the file; every seeded position gets this value.
        position.horizontalAccuracy = 10;
        if (!readCoordinate(root["position"], position.latitude, position.longitude)) {
            reason = "the position needs a \"latitude\" and a \"longitude\"";
            return false;
        }
        out.position = position;
    }
    if (!root.isMember("placemarks"))
        return true;
    if (!root["placemarks"].isArray()) {
        reason = "\"placemarks\" must be an array";
        return false;
    }
    for (Json::ArrayIndex index = 0; index < root["placemarks"].size(); ++index) {
        const Json::Value& each = root["placemarks"][index];
        platform::PlacemarkEntry entry;
        // readCoordinate() goes first because it also checks that the entry is an object, which
        // readText() relies on. The three area names may each be missing.
        const bool ok = readCoordinate(each, entry.latitude, entry.longitude)
            && readText(each, "administrativeArea", entry.placemark.administrativeArea)
            && readText(each, "locality", entry.placemark.locality)
            && readText(each, "subLocality", entry.placemark.subLocality);
        if (!ok) {
            reason = "placemark " + std::to_string(index) + " is not of the expected form";
            return false;
        }
        out.placemarks.push_back(std::move(entry));
    }
    return true;
}

// Rows with only the number set, as the application adds them.
bool writeBlacklist(const std::vector<std::string>& numbers, std::string& reason)
{
    // The folder is asked for at the time of writing, because the marker that apply() makes first
    // decides where it is.
    const std::string path = platform::DeviceRoot::dataDirectory() + "/" + SqlBlackListDabase::kFileName;
    // The table exactly as the application creates it.
    const std::string schema = logic::SqlConnection::fillTableName(
        BlackListDataHandle::kCreateTableSql, *SqlDabase::quotedIdentifier(BlackListDataHandle::kTableName));
    sqlite3* db = platform::sqlite::openPrivate(path, SQLITE_OPEN_CREATE, schema.c_str());
    if (!db) {
        reason = "cannot open the blacklist " + path;
        return false;
    }
    bool written = true;
    for (const std::string& number : numbers) {
        // The INSERT spells out the table name, so it has to agree with kTableName in the schema
        // above. The statement lives inside the loop body so that it is gone before
        // sqlite3_close(), which refuses to close a connection with unfinished statements.
        platform::sqlite::Statement insert(db, "INSERT INTO BlackList (number) VALUES (?)");
        // After one failure written stays false, and the remaining numbers are neither bound nor
        // run.
        written = written && insert.bind(1, number).run();
    }
    sqlite3_close(db);
    if (!written)
        reason = "cannot write the blacklist " + path;
    return written;
}

// "photo-" and letters, digits or "-", then ".jpg".
bool isPhotoName(const std::string& name)
{
    constexpr std::string_view prefix = "photo-";
    constexpr std::string_view suffix = ".jpg";
    // The <= demands at least one character in the middle: "photo-.jpg" has exactly 6 + 4 = 10
    // characters and is refused, while "photo-1.jpg" has 11 and goes on. The comparison is
    // case-sensitive, so ".JPG" does not match.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view middle(name.data() + prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(middle.begin(), middle.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

bool holdsAnyFile(const fs::path& folder)
{
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, error), end;
    // A folder that cannot be opened, for example because it does not exist yet, counts as holding
    // no file.
    if (error)
        return false;
    for (; walk != end; walk.increment(error)) {
        if (error)
            return true;
        // Folders do not count, so a tree of empty folders still gives false.
        if (!walk->is_directory(error))
            return true;
    }
    return false;
}

} // namespace

bool DemoSeed::read(const std::string& directory, std::string* error)
{
    // The old contents go first, so after a failed read the object is empty and apply() would
    // store nothing from an earlier folder.
    m_people.clear();
    m_jailbroken = false;
    m_locale.clear();
    m_calls.clear();
    m_blacklist.clear();
    m_location.reset();
    m_sharePicture.clear();
    m_photos.clear();
    std::error_code failure;
    std::vector<fs::path> files;
    for (fs::directory_iterator walk(directory, failure), end; !failure && walk != end; walk.increment(failure)) {
        // Hidden files are skipped. A visible subfolder is not, and with no loader for its name it
        // makes the read fail.
        if (walk->path().filename().string().starts_with("."))
            continue;
        files.push_back(walk->path());
    }
    if (failure)
        return failWith(error, "cannot read the seed folder " + directory + ": " + failure.message());
    // A directory walk has no defined order. Sorting makes the order of the photos, and which bad
    // file is reported first, the same each time. The order is by text, so "photo-10.jpg" comes
    // before "photo-2.jpg".
    std::sort(files.begin(), files.end());

    // Nothing is taken unless every file can be.
    std::vector<platform::AddressBookPerson> people;
    bool jailbroken = false;
    std::string locale;
    std::vector<Call> calls;
    std::vector<std::string> blacklist;
    std::optional<platform::StoredLocation> location;
    using Loader = std::function<bool(const Json::Value&, std::string&)>;
    // Gives the readers, whose outputs differ, one common form. The lambdas hold references to the
    // locals above, so they must not outlive this call.
    const std::map<std::string, Loader> loaders {
        { kAddressBookFile, [&](const Json::Value& root, std::string& reason) { return readPeople(root, people, reason); } },
        { kDeviceFile, [&](const Json::Value& root, std::string& reason) { return readDevice(root, jailbroken, locale, reason); } },
        { kCallLogFile, [&](const Json::Value& root, std::string& reason) { return readCalls(root, calls, reason); } },
        { kBlacklistFile,
          [&](const Json::Value& root, std::string& reason) { return readNumbers(root, blacklist, reason); } },
        { kLocationFile,
          [&](const Json::Value& root, std::string& reason) {
              // emplace() runs only when the location file is met; without that file the optional
              // stays empty and apply() skips the location.
              return readLocation(root, location.emplace(), reason);
          } },
    };
    std::string sharePicture;
    std::vector<Photo> photos;
    for (const fs::path& file : files) {
        const std::string name = file.string();
        const std::string base = file.filename().string();
        const bool photo = isPhotoName(base);
        if (base == kSharePictureFile || photo) {
            std::optional<std::string> bytes = platform::Files::read(name);
            if (!bytes)
                return failWith(error, "cannot read the seed file " + name);
            const auto* start = reinterpret_cast<const std::uint8_t*>(bytes->data());
            // The picture is decoded only to prove that it can be. What is kept are the original
            // bytes, so apply() writes the same content back. They are moved away only after this
            // check, because the span points into them.
            const auto picture = gfx::Image::fromData(std::span<const std::uint8_t>(start, bytes->size()));
            if (!picture || picture->isEmpty())
                return failWith(error, "the seed file " + name + " is not a picture");
            if (photo)
                photos.push_back({ base, std::move(*bytes) });
            else
                sharePicture = std::move(*bytes);
            continue;
        }
        const auto loader = loaders.find(file.filename().string());
        if (loader == loaders.end())
            return failWith(error, "no loader for the seed file " + name);
        const std::optional<std::string> text = platform::Files::read(name);
        if (!text)
            return failWith(error, "cannot read the seed file " + name);
        Json::Value root;
        std::string reason;
        if (!parseStrict(*text, root, reason))
            return failWith(error, "the seed file " + name + " is not valid JSON: " + reason);
        if (!loader->second(root, reason))
            return failWith(error, "the seed file " + name + ": " + reason);
    }
    // No step below can refuse a file any more, so the members change together.
    m_people = std::move(people);
    m_jailbroken = jailbroken;
    m_locale = std::move(locale);
    m_calls = std::move(calls);
    m_blacklist = std::move(blacklist);
    m_location = std::move(location);
    m_sharePicture = std::move(sharePicture);
    m_photos = std::move(photos);
    return true;
}

// Only files under the root count, so as soon as a seed has left one there the root is no longer
// fresh.
bool DemoSeed::isFreshRoot()
{
    return !holdsAnyFile(platform::DeviceRoot::path());
}

// Parts that are empty are skipped and their stores left untouched. The first failure ends the
// work, and what was stored before it stays.
bool DemoSeed::apply(std::string* error) const
{
    // The marker first: it decides where the data folder is.
    if (m_jailbroken) {
        // The marker is made as a folder, which holdsAnyFile() does not count as a file.
        const std::string marker = platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker);
        if (!platform::Files::makeDirectories(marker, 0755))
            return failWith(error, "cannot make the jailbreak marker " + marker);
    }
    if (!m_locale.empty() && !platform::UserDefaults::standard().setObjectForKey(platform::Value(m_locale), kLocaleKey))
        return failWith(error, "cannot store the region setting");
    if (!m_people.empty()) {
        std::shared_ptr<platform::AddressBook> book = platform::AddressBook::createForDevice();
        if (!book)
            return failWith(error, "cannot open the address book " + platform::AddressBook::pathForCurrentRoot());
        for (const platform::AddressBookPerson& person : m_people)
            book->addRecord(person);
        platform::AddressBookError failure;
        if (!book->save(&failure))
            return failWith(error, "cannot store the seeded people: " + failure.description);
    }
    if (!m_calls.empty()) {
        // The clock is read once, so the gaps between the calls stay exactly as the seed file
        // gives them.
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        std::vector<platform::CallHistoryRecord> records;
        for (const Call& call : m_calls) {
            // Works on a copy: the seed keeps only relative ages, and the date is worked out anew
            // at each apply().
            platform::CallHistoryRecord record = call.record;
            // One day and 90 minutes ago gives now - 86400 - 5400, that is now - 91800 seconds.
            record.date = now - call.daysAgo * std::int64_t { 86400 } - call.minutesAgo * std::int64_t { 60 };
            records.push_back(std::move(record));
        }
        // The phone's log lists calls in the order they happened.
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return a.date < b.date; });
        std::string reason;
        if (!platform::CallHistory::append(records, &reason))
            return failWith(error, reason);
    }
    if (!m_blacklist.empty()) {
        std::string reason;
        if (!writeBlacklist(m_blacklist, reason))
            return failWith(error, reason);
    }
    if (m_location && !m_location->write())
        return failWith(error, "cannot write the location " + platform::StoredLocation::path());
    if (!m_sharePicture.empty()) {
        const std::string documents = Utility::getDocumentsDirectory();
        const std::string path = documents + "/" + kSharePictureFile;
        // The folder is made first because a fresh root may not have it yet; if that fails, no
        // write is tried.
        if (!platform::Files::makeDirectories(documents) || !platform::Files::writeAtomically(path, m_sharePicture))
            return failWith(error, "cannot write the share picture " + path);
    }
    // The name can be joined to the folder as it is, since isPhotoName() let through only letters,
    // digits and "-" between prefix and suffix, and so no path separator.
    for (const Photo& photo : m_photos) {
        const std::string folder = platform::PhotoLibrary::folder();
        if (!platform::Files::makeDirectories(folder)
            || !platform::Files::writeAtomically(folder + "/" + photo.name, photo.bytes))
            return failWith(error, "cannot write the photo " + folder + "/" + photo.name);
    }
    return true;
}

// loaded must not be null, while error may be. A root in use gives true with *loaded false; a
// failed seeding gives false with *loaded true, so callers need both values to tell the cases
// apart.
bool DemoSeed::applyIfFresh(bool* loaded, std::string* error) const
{
    *loaded = isFreshRoot();
    return !*loaded || apply(error);
}
