/*
 * Keeps a dictionary of settings in memory and mirrors it to a property-list file. Each public
 * operation on the values takes the mutex, itself or through objectForKey, and gets the dictionary
 * from valuesLocked, which loads it on demand and follows a changed path. Changes go into the
 * dictionary first and then through saveLocked; m_dirty remembers a failed write until a later
 * save succeeds. The typed getters convert a copy of the value after the lock is released.
 */
#include "platform/storage/UserDefaults.h"

#include "foundation/ravo_log.h"
#include "platform/core/Files.h"
#include "platform/storage/PropertyList.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cstdint>

namespace platform {

namespace {

std::string_view skipSpace(std::string_view text)
{
    // The cast matters for bytes above 127: isspace is undefined for a negative char.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

// Reads as far as the digits go: " +42px" gives 42, and text without leading digits gives 0.
std::int64_t leadingInteger(std::string_view text)
{
    text = skipSpace(text);
    // from_chars accepts a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Clamps instead of failing: "99999999999999999999" gives INT64_MAX. At least one digit was
    // read in this case, so front() is valid.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? INT64_MIN : INT64_MAX;
    return error == std::errc() ? number : 0;
}

// Skips spaces, one sign and zeros, then looks at a single character: "-007" is true through its
// 7, while "000" runs empty and is false.
bool leadingTruth(std::string_view text)
{
    text = skipSpace(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    return !text.empty() && std::string_view("YyTt123456789").find(text.front()) != std::string_view::npos;
}

}  // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults { FollowDeviceRoot {} };
    return defaults;
}

UserDefaults::UserDefaults(std::string path)
    : m_path(std::move(path))
{
}

UserDefaults::UserDefaults(FollowDeviceRoot)
    : m_path(DeviceFolder::Preferences, "corvela.plist")
{
}

// Returns null without setting m_loaded when the file cannot be read or set aside, so the next
// call tries again. Callers must check for null before they change or save anything. The pointer
// is valid only under the lock.
Dictionary* UserDefaults::valuesLocked()
{
    const bool moved = m_path.follow([this] {
        if (m_dirty)
            saveLocked();
    });
    // The values in memory belong to the former path, so they are read anew from the current one.
    if (moved)
        m_loaded = false;
    if (!m_loaded) {
        int error = 0;
        const auto bytes = Files::read(m_path.path(), &error);
        if (!bytes && error != ENOENT) {
            RAVO_LOG_ERROR("user defaults %s not read: %s", m_path.path().c_str(), std::strerror(error));
            return nullptr;
        }
        const auto stored = bytes ? PropertyList::fromData(*bytes) : std::nullopt;
        if (bytes && !(stored && stored->isDictionary())) {
            // Has to come before the defaults start empty, since the next save would replace the
            // file's content.
            const auto aside = Files::setAside(m_path.path());
            if (!aside) {
                RAVO_LOG_ERROR("user defaults %s unreadable and not set aside", m_path.path().c_str());
                return nullptr;
            }
            RAVO_LOG_ERROR("user defaults %s unreadable, kept as %s", m_path.path().c_str(), aside->c_str());
        }
        m_values = stored && stored->isDictionary() ? stored->dictionary() : Dictionary();
        m_loaded = true;
        m_dirty = false;
    }
    return &m_values;
}

// A failed write loses nothing in memory: the values stay and m_dirty makes a later call write
// them.
bool UserDefaults::saveLocked()
{
    m_dirty = !PropertyList::writeFile(m_path.path(), Value(m_values), 0600, Files::Parent::MakePrivate);
    return !m_dirty;
}

Value UserDefaults::objectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Dictionary* values = valuesLocked();
    if (!values)
        return {};
    const auto found = values->find(std::string(key));
    return found == values->end() ? Value() : found->second;
}

std::string UserDefaults::stringForKey(std::string_view key)
{
    const Value value = objectForKey(key);
    switch (value.type()) {
    case Value::Type::String:
        return value.string();
    case Value::Type::Bool:
    case Value::Type::Integer:
        return std::to_string(value.integerValue());
    case Value::Type::Real: {
        char buffer[32];
        // Gives the shortest text that reads back as the same double, such as "0.1"; 32 characters
        // are enough for any double in this form.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.realValue());
        return error == std::errc() ? std::string(buffer, end) : std::string();
    }
    default:
        return {};
    }
}

std::int64_t UserDefaults::integerForKey(std::string_view key)
{
    const Value value = objectForKey(key);
    return value.isString() ? leadingInteger(value.string()) : value.integerValue();
}

bool UserDefaults::boolForKey(std::string_view key)
{
    const Value value = objectForKey(key);
    if (value.isString())
        return leadingTruth(value.string());
    // A real is compared as a real, so 0.5 counts as true instead of depending on a conversion to
    // an integer.
    return value.isReal() ? value.realValue() != 0 : value.integerValue() != 0;
}

bool UserDefaults::setObjectForKey(const Value& value, std::string_view key)
{
    if (value.isNull()) {
        // Called before the lock is taken, because removeObjectForKey locks the same non-recursive
        // mutex.
        removeObjectForKey(key);
        return true;
    }
    // toXml is all or nothing, so a single unstorable value or key in the dictionary would make
    // every later save fail.
    if (!PropertyList::isStorable(value) || key.find('\0') != std::string_view::npos)
        return false;
    std::lock_guard lock(m_mutex);
    Dictionary* values = valuesLocked();
    if (!values)
        return false;
    values->insert_or_assign(std::string(key), value);
    // The result is not passed on: the change already holds in memory, and synchronize() reports
    // whether it reached the file.
    saveLocked();
    return true;
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    Dictionary* values = valuesLocked();
    // Removing an absent key writes nothing, unless an earlier save failed and is still due.
    if (values && (values->erase(std::string(key)) > 0 || m_dirty))
        saveLocked();
}

void UserDefaults::removeAll()
{
    std::lock_guard lock(m_mutex);
    Dictionary* values = valuesLocked();
    if (!values)
        return;
    values->clear();
    saveLocked();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    if (!valuesLocked())
        return false;
    return !m_dirty || saveLocked();
}

std::string UserDefaults::path()
{
    std::lock_guard lock(m_mutex);
    // Called for its effect of following a changed device root; the path is returned even when the
    // file cannot be read.
    valuesLocked();
    return m_path.path();
}

}  // namespace platform
