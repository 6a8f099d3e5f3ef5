#pragma once
// The user defaults: a dictionary of property-list values kept in an XML
// property list outside the documents folder. Every change is written through
// at once (atomically); synchronize() retries a write that failed. Only a
// missing file reads as empty: while the file cannot be read (too many open
// files, an I/O error, no permission) nothing is loaded or written, reads
// find nothing and changes fail, and the next call tries again. A file that
// is no property-list dictionary is kept aside (see Files::setAside) and the
// defaults start empty. Any thread.

#include "platform/core/DevicePath.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class UserDefaults {
public:
    // "<library>/Preferences/corvela.plist" of the current device root. It
    // follows a change of the device root (tests make one per test).
    static UserDefaults& standard();
    // Defaults kept in a file of their own.
    explicit UserDefaults(std::string path);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Null when absent.
    Value objectForKey(std::string_view key);
    // A string, or the decimal form of a number; "" otherwise.
    std::string stringForKey(std::string_view key);
    // A number, or the leading integer of a string; 0 otherwise.
    std::int64_t integerForKey(std::string_view key);
    // A non-zero number, or a string starting (after spaces, a sign and zeros)
    // with Y, y, T, t or a digit 1-9.
    bool boolForKey(std::string_view key);

    // A null value removes the key. False, and nothing changes, when the value
    // has no property-list form (a null or an object inside a container) or
    // the stored defaults cannot be read.
    bool setObjectForKey(const Value& value, std::string_view key);
    void removeObjectForKey(std::string_view key);
    // Removes every key (the whole persistent domain).
    void removeAll();

    // True when the file holds every change.
    bool synchronize();

    std::string path();

private:
    struct FollowDeviceRoot {};
    explicit UserDefaults(FollowDeviceRoot);

    // REQUIRES: m_mutex held. Loads the file of the current path on first
    // use; none while it cannot be read.
    Dictionary* valuesLocked();
    bool saveLocked();

    std::mutex m_mutex;
    DevicePath m_path;
    Dictionary m_values;
    bool m_loaded { false };
    bool m_dirty { false };
};

}  // namespace platform
