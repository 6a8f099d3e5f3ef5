#pragma once
// The keychain: named secret strings in one private file (0600, in a 0700
// folder of the device root's library, outside the documents folder). Each
// value is sealed with AES-256-GCM under a random key made once per install
// and kept in its own 0600 file; the item's name is bound to its value.
// Only a missing file reads as empty: while a file cannot be read every call
// fails and nothing is written. Items that cannot be opened (a lost key, a
// damaged file) are kept aside (see Files::setAside), never overwritten.
// Any thread.

#include "platform/core/DevicePath.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Keychain {
public:
    // "<library>/Keychain" of the current device root; follows a change of it.
    static Keychain& shared();
    // A keychain kept in a folder of its own.
    explicit Keychain(std::string directory);

    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // False when the item could not be stored (the old value, if any, stays).
    bool set(std::string_view name, std::string_view value);
    // No result when absent or when the stored item does not open.
    std::optional<std::string> get(std::string_view name);
    // True when the item is gone (also when it never existed).
    bool remove(std::string_view name);
    // Moves on whenever what get() answers may have changed: an item stored
    // or removed, the files (re)loaded, as after a move of the device root.
    // 0 while the files cannot be read. Lets a reader keep what it opened.
    std::uint64_t changeCount();

    std::string itemsPath();
    std::string keyPath();

private:
    struct FollowDeviceRoot {};
    explicit Keychain(FollowDeviceRoot);

    // REQUIRES: m_mutex held. Loads the folder's files on first use; false
    // while they cannot be read.
    bool loadLocked();
    bool ensureKeyLocked();
    bool saveLocked(const std::map<std::string, std::string>& sealed);
    std::string itemsPathLocked() const;
    std::string keyPathLocked() const;

    std::mutex m_mutex;
    DevicePath m_directory;
    bool m_loaded { false };
    std::string m_key;                           // empty until made or read
    std::map<std::string, std::string> m_sealed; // name -> nonce, cipher text, tag
    std::uint64_t m_changes { 0 };
};

}  // namespace platform
