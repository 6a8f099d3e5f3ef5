#pragma once
// Property lists <-> platform::Value. Reads XML and binary lists, writes XML.
// Null values and object references have no property-list form; a value that
// holds one anywhere cannot be written. Dates in XML keep whole seconds.
// Stateless; any thread.

#include "platform/core/Files.h"
#include "platform/core/Value.h"

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

class PropertyList {
public:
    PropertyList() = delete;

    // XML or binary, told apart by the content.
    static std::optional<Value> fromData(std::string_view bytes);
    static std::optional<std::string> toXml(const Value& value);

    static std::optional<Value> readFile(const std::string& path);
    // The list a store keeps in `path`, for a store that must never write
    // over what it could not read: no file reads as an empty list; a file
    // that holds no list is set aside (Files::setAside) and reads as empty
    // too. None, with the reason logged under `what`, while the file cannot
    // be read or set aside.
    static std::optional<Array> readStoredArray(const std::string& path, std::string_view what);
    // Atomically replaces the file (see Files::writeAtomically).
    static bool writeFile(const std::string& path, const Value& value, mode_t mode = 0600,
                          Files::Parent parent = Files::Parent::MustExist);

    // True when toXml can write the value.
    static bool isStorable(const Value& value);
};

}  // namespace platform
