#include "app/application/DemoSeed.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"

#include <json/reader.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

constexpr const char* kAddressBookFile = "address-book.json";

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
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, &reason))
            return true;
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    if (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    return false;
}

// An optional text member; false when present with another type.
bool readText(const Json::Value& object, const char* key, std::optional<std::string>& out)
{
    if (!object.isMember(key))
        return true;
    if (!object[key].isString())
        return false;
    out = object[key].asString();
    return true;
}

bool readEntries(const Json::Value& object, const char* key, platform::AddressBookMultiValue& out)
{
    if (!object.isMember(key))
        return true;
    const Json::Value& list = object[key];
    if (!list.isArray())
        return false;
    for (const Json::Value& entry : list) {
        if (!entry.isObject() || !entry["value"].isString())
            return false;
        platform::AddressBookEntry read { std::nullopt, entry["value"].asString() };
        if (!readText(entry, "label", read.label))
            return false;
        out.push_back(std::move(read));
    }
    return true;
}

bool readPeople(const Json::Value& root, std::vector<platform::AddressBookPerson>& out, std::string& reason)
{
    if (!root.isObject() || !root["people"].isArray()) {
        reason = "expected an object with a \"people\" array";
        return false;
    }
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
        bool ok = each.isObject();
        for (const auto& [key, property] : kTexts)
            ok = ok && readText(each, key, person.value(property));
        ok = ok && readEntries(each, "phones", person.phones) && readEntries(each, "emails", person.emails)
            && readEntries(each, "urls", person.urls);
        if (!ok) {
            reason = "person " + std::to_string(index) + " is not of the expected form";
            return false;
        }
        out.push_back(std::move(person));
    }
    return true;
}

bool holdsAnyFile(const fs::path& folder)
{
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, error), end;
    if (error)
        return false;
    for (; walk != end; walk.increment(error)) {
        if (error)
            return true;
        if (!walk->is_directory(error))
            return true;
    }
    return false;
}

} // namespace

bool DemoSeed::read(const std::string& directory, std::string* error)
{
    m_people.clear();
    std::error_code failure;
    std::vector<fs::path> files;
    for (fs::directory_iterator walk(directory, failure), end; !failure && walk != end; walk.increment(failure)) {
        if (walk->path().filename().string().starts_with("."))
            continue;
        files.push_back(walk->path());
    }
    if (failure)
        return failWith(error, "cannot read the seed folder " + directory + ": " + failure.message());
    std::sort(files.begin(), files.end());

    // Nothing is taken unless every file can be.
    std::vector<platform::AddressBookPerson> people;
    for (const fs::path& file : files) {
        const std::string name = file.string();
        if (file.filename() != kAddressBookFile)
            return failWith(error, "no loader for the seed file " + name);
        const std::optional<std::string> text = platform::Files::read(name);
        if (!text)
            return failWith(error, "cannot read the seed file " + name);
        Json::Value root;
        std::string reason;
        if (!parseStrict(*text, root, reason))
            return failWith(error, "the seed file " + name + " is not valid JSON: " + reason);
        if (!readPeople(root, people, reason))
            return failWith(error, "the seed file " + name + ": " + reason);
    }
    m_people = std::move(people);
    return true;
}

bool DemoSeed::isFreshRoot()
{
    return !holdsAnyFile(platform::DeviceRoot::path());
}

bool DemoSeed::apply(std::string* error) const
{
    if (m_people.empty())
        return true;
    std::shared_ptr<platform::AddressBook> book = platform::AddressBook::createForDevice();
    if (!book)
        return failWith(error, "cannot open the address book " + platform::AddressBook::pathForCurrentRoot());
    for (const platform::AddressBookPerson& person : m_people)
        book->addRecord(person);
    platform::AddressBookError failure;
    if (!book->save(&failure))
        return failWith(error, "cannot store the seeded people: " + failure.description);
    return true;
}
