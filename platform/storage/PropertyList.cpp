/*
 * Converts between libplist node trees and platform::Value, and reads and writes such values as
 * files. Reading goes from bytes through the library's parser to toValue; writing goes from toNode
 * through the XML writer to an atomic file replacement. Both directions recurse through containers
 * and are all or nothing: one item that cannot be converted leaves the whole conversion without a
 * result. PlistNode owns a library tree until a container or the end of the call takes it over.
 */
#include "platform/storage/PropertyList.h"

#include "foundation/ravo_log.h"
#include "platform/core/Files.h"

#include <plist/plist.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace platform {

namespace {

// Property-list dates count from 2001-01-01T00:00:00Z.
constexpr double kReferenceDateOffset = 978307200.0;

// plist_free releases a node with everything below it, so a PlistNode may own only a root or a
// node not yet put into a container.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

// The library offers no length of a key; its XML form carries the key's
// bytes in full, NUL included.
bool keyHoldsNul(plist_t keyNode)
{
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(keyNode, &xml, &length);
    // Without XML the key cannot be checked, so it counts as holding a NUL and the list is
    // refused.
    if (!xml)
        return true;
    const bool nul = std::string_view(xml, length).find('\0') != std::string_view::npos;
    plist_to_xml_free(xml);
    return nul;
}

// Only borrows `node`: the caller keeps ownership, and the result holds copies. An item without a
// result ends the walk at every level above it.
std::optional<Value> toValue(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return Value(flag != 0);
    }
    case PLIST_UINT: {
        // libplist keeps signed integers in this node type as their two's complement.
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // All bits set comes back as -1; an unsigned number above INT64_MAX therefore reads as
        // negative.
        return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_UID: {
        std::uint64_t number = 0;
        plist_get_uid_val(node, &number);
        // The result is a plain integer, so writing it again gives an integer node and no longer a
        // UID.
        return Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return Value(number);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return Value(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        // Without a pointer the result is empty data, whatever the length says.
        return Value(bytes ? Data(begin, begin + length) : Data());
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Shifts the 2001-based count to the 1970 epoch: 10 seconds and 500000 microseconds become
        // 978307210.5.
        return Value(Date { kReferenceDateOffset + seconds + microseconds / 1e6 });
    }
    case PLIST_ARRAY: {
        Array array;
        const std::uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto item = toValue(plist_array_get_item(node, i));
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dictionary;
        plist_dict_iter iterator = nullptr;
        // The library allocates the iterator and leaves freeing it to the caller, so both ways out
        // of the loop do so.
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            plist_t item = nullptr;
            // The key argument stays null so that the library does not read the key before it has
            // been checked for a NUL.
            plist_dict_next_item(node, iterator, nullptr, &item);
            if (!item)
                break;
            // The library aborts on reading a key with a NUL in it, which a
            // binary list can hold: such a list is refused instead.
            const plist_t keyNode = plist_dict_item_get_key(item);
            // Stays null for a missing or refused key, which then leaves `value` empty and ends
            // the conversion below.
            char* key = nullptr;
            if (keyNode && !keyHoldsNul(keyNode))
                plist_get_key_val(keyNode, &key);
            auto value = key ? toValue(item) : std::nullopt;
            std::string name(key ? key : "");
            std::free(key);
            if (!value) {
                std::free(iterator);
                return std::nullopt;
            }
            // A key that occurs twice keeps its last value.
            dictionary.insert_or_assign(std::move(name), std::move(*value));
        }
        std::free(iterator);
        return Value(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

// Splits the date into whole seconds and a microsecond part that is never negative: a quarter
// second before the reference date becomes -1 seconds and 750000 microseconds. Infinities and NaN
// become the reference date itself, since converting them to an integer would be undefined.
plist_t newDate(Date date)
{
    double seconds = date.secondsSinceEpoch - kReferenceDateOffset;
    seconds = std::isfinite(seconds) ? seconds : 0;
    // libplist holds 32-bit seconds: 1933 to 2069.
    constexpr double limit = std::numeric_limits<std::int32_t>::max();
    seconds = std::fmax(-limit, std::fmin(limit, seconds));
    double whole = std::floor(seconds);
    auto microseconds = static_cast<std::int32_t>(std::lround((seconds - whole) * 1e6));
    // Rounding can fill up the second: a fraction of 0.9999997 gives 1000000 microseconds, which
    // is carried over as one second and 0. The carry cannot pass the limit, because a value at the
    // limit has no fraction.
    if (microseconds >= 1000000) {
        whole += 1;
        microseconds -= 1000000;
    }
    return plist_new_date(static_cast<std::int32_t>(whole), microseconds);
}

// No result for a value without a property-list form.
PlistNode toNode(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool:
        return PlistNode(plist_new_bool(value.boolValue() ? 1 : 0));
    case Value::Type::Integer:
        // The cast keeps the bit pattern, so -1 is stored as the largest unsigned number and
        // toValue's opposite cast restores it.
        return PlistNode(plist_new_uint(static_cast<std::uint64_t>(value.integerValue())));
    case Value::Type::Real:
        return PlistNode(plist_new_real(value.realValue()));
    case Value::Type::String:
        // The library takes C strings; refuse what it would cut short.
        if (value.string().find('\0') != std::string::npos)
            return nullptr;
        return PlistNode(plist_new_string(value.string().c_str()));
    case Value::Type::Data: {
        const Data& bytes = value.data();
        return PlistNode(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case Value::Type::Date:
        return PlistNode(newDate(value.date()));
    case Value::Type::Array: {
        PlistNode array(plist_new_array());
        for (const Value& item : value.array()) {
            PlistNode node = toNode(item);
            if (!node)
                return nullptr;
            // The array owns the node from here on, hence release(). On an early return above,
            // freeing the array also frees the items already added.
            plist_array_append_item(array.get(), node.release());
        }
        return array;
    }
    case Value::Type::Dictionary: {
        PlistNode dictionary(plist_new_dict());
        for (const auto& [key, item] : value.dictionary()) {
            // A key with a NUL would be cut short by c_str() and could then collide with another
            // key, so it fails the whole dictionary.
            PlistNode node = key.find('\0') == std::string::npos ? toNode(item) : nullptr;
            if (!node)
                return nullptr;
            plist_dict_set_item(dictionary.get(), key.c_str(), node.release());
        }
        return dictionary;
    }
    case Value::Type::Null:
    case Value::Type::Object:
        break;
    }
    return nullptr;
}

}  // namespace

// The library takes a 32-bit length; longer input is refused because the cast would otherwise
// parse only a part of it.
std::optional<Value> PropertyList::fromData(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    // Takes ownership before the conversion, so the tree is freed whether or not toValue succeeds.
    PlistNode owner(root);
    return toValue(root);
}

std::optional<std::string> PropertyList::toXml(const Value& value)
{
    PlistNode root = toNode(value);
    if (!root)
        return std::nullopt;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml)
        return std::nullopt;
    // Copied because the buffer belongs to the library and has to go back through its own free
    // function.
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

// A missing file and malformed content give the same empty result; readStoredArray tells them
// apart.
std::optional<Value> PropertyList::readFile(const std::string& path)
{
    const auto bytes = Files::read(path);
    return bytes ? fromData(*bytes) : std::nullopt;
}

std::optional<Array> PropertyList::readStoredArray(const std::string& path, std::string_view what)
{
    // A string_view need not end in a NUL, which the %s of the log calls relies on.
    const std::string name(what);
    int error = 0;
    const auto bytes = Files::read(path, &error);
    if (!bytes) {
        // Only a missing file may count as empty. After another error the list may still be there,
        // and a store that took it as empty would write over it.
        if (error == ENOENT)
            return Array();
        RAVO_LOG_ERROR("%s %s not read: %s", name.c_str(), path.c_str(), std::strerror(error));
        return std::nullopt;
    }
    const auto stored = fromData(*bytes);
    // A well-formed list with another root, such as a dictionary, goes the same way as malformed
    // content.
    if (stored && stored->isArray())
        return stored->array();
    const auto aside = Files::setAside(path);
    if (!aside) {
        RAVO_LOG_ERROR("%s %s unreadable and not set aside", name.c_str(), path.c_str());
        return std::nullopt;
    }
    RAVO_LOG_ERROR("%s %s unreadable, kept as %s", name.c_str(), path.c_str(), aside->c_str());
    return Array();
}

// The value is converted in full first, so one without a property-list form leaves the existing
// file untouched.
bool PropertyList::writeFile(const std::string& path, const Value& value, mode_t mode, Files::Parent parent)
{
    const auto xml = toXml(value);
    return xml && Files::writeAtomically(path, *xml, mode, parent);
}

// Builds the complete node tree and drops it again, so the answer follows toNode's rules exactly
// but costs a full conversion.
bool PropertyList::isStorable(const Value& value)
{
    return toNode(value) != nullptr;
}

}  // namespace platform
