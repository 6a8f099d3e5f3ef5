/*
 * Keeps named values in an items file, each sealed with AES-256-GCM under a random key stored in a
 * second file beside it. Public calls on a keychain take its mutex and go through loadLocked,
 * which reads both files when nothing is loaded or the directory has changed. Values stay sealed
 * in memory, and get opens one on request. set and remove change a copy of the map, write the
 * whole file and adopt the copy once the write has succeeded, so memory does not run ahead of the
 * disk. The key is created by the first set that finds none.
 */
#include "platform/security/Keychain.h"

#include "platform/security/Crypto.h"
#include "platform/security/OpensslBytes.h"
#include "platform/core/Files.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "foundation/ravo_log.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// First line of the items file. parseItems wants exactly this text and then a line break, so
// changing it makes existing files count as unusable.
constexpr std::string_view kItemsHeader = "corvela-keychain 1";
constexpr std::size_t kKeySize = 32;
// 12 bytes is the nonce length GCM uses by default in OpenSSL, which is why seal and open do not
// set one. Another size here would need that extra call in both.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

using openssl::bytes;

// Fetched once: handing the built-in cipher to an init call makes OpenSSL
// look its implementation up again on every call, which costs more than
// sealing a short value. Kept for the life of the process; when the fetch
// failed, the init calls refuse the null cipher.
const EVP_CIPHER* aes256Gcm()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// The sealed form is nonce, cipher text and tag; the item's name is the
// associated data, so a value moved to another name does not open.
std::optional<std::string> seal(const std::string& key, std::string_view name, std::string_view value)
{
    if (name.size() > INT_MAX || value.size() > INT_MAX)
        return std::nullopt;
    // A new nonce for every seal: GCM loses its protection when one repeats under the same key,
    // and the key here is long-lived.
    const std::string nonce = Crypto::randomBytes(kNonceSize);
    // A 5-byte value takes 33 bytes: nonce at 0 to 11, cipher text at 12 to 16, tag at 17 to 32.
    std::string out = nonce + std::string(value.size() + kTagSize, '\0');
    unsigned char* cipher = bytes(out) + kNonceSize;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The order is fixed by GCM: the name goes in first, with a null output that marks it as
    // associated data, then the value, and the tag exists only after the final call. The cipher
    // text is as long as the value, with no padding.
    const bool ok = context
        && EVP_EncryptInit_ex2(context.get(), aes256Gcm(), bytes(key), bytes(nonce), nullptr) == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(name), static_cast<int>(name.size())) == 1
        && EVP_EncryptUpdate(context.get(), cipher, &length, bytes(value), static_cast<int>(value.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), cipher + length, &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + value.size()) == 1;
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> open(const std::string& key, std::string_view name, std::string_view sealed)
{
    // Nonce and tag alone take 28 bytes, so anything shorter cannot be split; exactly 28 is a
    // sealed empty value.
    if (sealed.size() < kNonceSize + kTagSize || sealed.size() > INT_MAX || name.size() > INT_MAX)
        return std::nullopt;
    const std::string_view nonce = sealed.substr(0, kNonceSize);
    const std::string_view cipher = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    // Copied because the control call that takes the tag wants a pointer to writable memory.
    std::string tag(sealed.substr(sealed.size() - kTagSize));
    std::string out(cipher.size(), '\0');
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The final call compares the tag and fails if the key, name, nonce or cipher text differs
    // from what was sealed. Until then the bytes in out are unverified, so on failure they are not
    // returned.
    const bool ok = context
        && EVP_DecryptInit_ex2(context.get(), aes256Gcm(), bytes(key), bytes(nonce), nullptr) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(name), static_cast<int>(name.size())) == 1
        && EVP_DecryptUpdate(context.get(), bytes(out), &length, bytes(cipher), static_cast<int>(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) == 1
        && EVP_DecryptFinal_ex(context.get(), bytes(out) + length, &finalLength) == 1;
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

// None when the text is not an items file.
std::optional<std::map<std::string, std::string>> parseItems(std::string_view text)
{
    std::map<std::string, std::string> items;
    // Text that ends right after the header yields an empty substring here and is refused, as is a
    // longer first line such as one ending in "10".
    if (!text.starts_with(kItemsHeader) || text.substr(kItemsHeader.size(), 1) != "\n")
        return std::nullopt;
    text.remove_prefix(kItemsHeader.size() + 1);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its line break. A blank line has no space in it and makes the
        // whole text unusable.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        // The last entry wins when a name is repeated. The sealed bytes are not checked here; that
        // happens when open verifies the tag.
        items.insert_or_assign(Crypto::base64Decode(line.substr(0, space)),
                               Crypto::base64Decode(line.substr(space + 1)));
    }
    return items;
}

// Base64 contains neither spaces nor line breaks, so both can serve as separators whatever bytes a
// name or sealed value holds.
std::string formatItems(const std::map<std::string, std::string>& items)
{
    std::string text(kItemsHeader);
    text.push_back('\n');
    for (const auto& [name, sealed] : items)
        text.append(Crypto::base64Encode(name)).append(" ").append(Crypto::base64Encode(sealed)).append("\n");
    return text;
}

}  // namespace

Keychain& Keychain::shared()
{
    static Keychain keychain { FollowDeviceRoot {} };
    return keychain;
}

// The files are not read here but by the first call that reaches loadLocked.
Keychain::Keychain(std::string directory)
    : m_directory(std::move(directory))
{
}

Keychain::Keychain(FollowDeviceRoot)
    : m_directory(DeviceFolder::Keychain)
{
}

// Brings key and items into memory; the caller holds m_mutex. False leaves m_loaded unset, so the
// next call tries again from the start.
bool Keychain::loadLocked()
{
    // When follow() reports a change, what is in memory belongs to the former directory and must
    // be read anew.
    if (m_directory.follow())
        m_loaded = false;
    if (m_loaded)
        return true;
    // Only a missing file reads as empty; any other failure leaves the
    // keychain unloaded, so nothing is written over what could not be read.
    int keyError = 0;
    int itemsError = 0;
    std::optional<std::string> key = Files::read(keyPathLocked(), &keyError);
    std::optional<std::string> items = Files::read(itemsPathLocked(), &itemsError);
    const std::pair<std::string, int> reads[] = { { keyPathLocked(), keyError }, { itemsPathLocked(), itemsError } };
    for (const auto& [path, error] : reads) {
        if (error != 0 && error != ENOENT) {
            RAVO_LOG_ERROR("keychain %s not read: %s", path.c_str(), std::strerror(error));
            return false;
        }
    }
    // Empty both when there is no items file and when it cannot be parsed; items tells the two
    // cases apart below.
    std::optional<std::map<std::string, std::string>> sealed = items ? parseItems(*items) : std::nullopt;
    const bool keyUsable = key && key->size() == kKeySize;
    // Items without their key, or unreadable ones, are kept aside: a new key
    // is never made while an items file exists.
    if (items && (!keyUsable || !sealed)) {
        const auto aside = Files::setAside(itemsPathLocked());
        if (!aside) {
            RAVO_LOG_ERROR("keychain items %s unusable and not set aside", itemsPathLocked().c_str());
            return false;
        }
        RAVO_LOG_ERROR("keychain items %s unusable, kept as %s", itemsPathLocked().c_str(), aside->c_str());
        // The items may have parsed well and only lack a usable key. Without the reset, values
        // that cannot be opened would enter the map and be saved again beside a new key.
        sealed.reset();
    }
    // A key of the wrong size has to leave its path before ensureKeyLocked writes a new one there.
    if (key && !keyUsable) {
        const auto aside = Files::setAside(keyPathLocked());
        if (!aside) {
            RAVO_LOG_ERROR("keychain key %s unusable and not set aside", keyPathLocked().c_str());
            return false;
        }
        RAVO_LOG_ERROR("keychain key %s unusable, kept as %s", keyPathLocked().c_str(), aside->c_str());
    }
    // An empty m_key stands for "no key yet" and is what ensureKeyLocked tests. A good key without
    // an items file is kept and used again.
    m_key = keyUsable ? std::move(*key) : std::string();
    m_sealed = sealed ? std::move(*sealed) : std::map<std::string, std::string>();
    m_loaded = true;
    // A load counts as a change, since the contents may differ from what a caller saw before.
    ++m_changes;
    return true;
}

bool Keychain::ensureKeyLocked()
{
    if (!m_key.empty())
        return true;
    std::string key = Crypto::randomBytes(kKeySize);
    // The key reaches the disk before it is used. If the write fails, m_key stays empty and no
    // value is sealed under a key that would be gone after a restart.
    if (!Files::writeAtomically(keyPathLocked(), key, 0600, Files::Parent::MakePrivate))
        return false;
    m_key = std::move(key);
    return true;
}

bool Keychain::saveLocked(const std::map<std::string, std::string>& sealed)
{
    return Files::writeAtomically(itemsPathLocked(), formatItems(sealed), 0600, Files::Parent::MakePrivate);
}

bool Keychain::set(std::string_view name, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    if (!loadLocked() || !ensureKeyLocked())
        return false;
    auto sealed = seal(m_key, name, value);
    if (!sealed)
        return false;
    // Work on a copy: if the save fails, m_sealed and m_changes still describe what was there
    // before. An existing name has its value replaced.
    auto items = m_sealed;
    items.insert_or_assign(std::string(name), std::move(*sealed));
    if (!saveLocked(items))
        return false;
    m_sealed = std::move(items);
    ++m_changes;
    return true;
}

std::optional<std::string> Keychain::get(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    if (!loadLocked())
        return std::nullopt;
    const auto found = m_sealed.find(std::string(name));
    if (found == m_sealed.end())
        return std::nullopt;
    // Entries in m_sealed imply a key in m_key, because loading drops items without one and set
    // makes one first. A value that fails to open reads like an absent one.
    return open(m_key, name, found->second);
}

bool Keychain::remove(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    if (!loadLocked())
        return false;
    // Removing an absent name succeeds without writing the file or raising the count.
    if (m_sealed.find(std::string(name)) == m_sealed.end())
        return true;
    auto items = m_sealed;
    items.erase(std::string(name));
    if (!saveLocked(items))
        return false;
    m_sealed = std::move(items);
    ++m_changes;
    return true;
}

std::uint64_t Keychain::changeCount()
{
    std::lock_guard lock(m_mutex);
    // Loading first lets a changed directory raise the count before it is returned. A failed load
    // gives 0.
    return loadLocked() ? m_changes : 0;
}

std::string Keychain::itemsPath()
{
    std::lock_guard lock(m_mutex);
    // Called so that the directory is up to date; the path is returned even when the load fails.
    // Asking for a path can therefore read the files and set unusable ones aside.
    loadLocked();
    return itemsPathLocked();
}

std::string Keychain::keyPath()
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return keyPathLocked();
}

// Both paths are built from the directory on each call, so they move with it; the caller holds
// m_mutex.
std::string Keychain::itemsPathLocked() const { return m_directory.path() + "/items"; }
std::string Keychain::keyPathLocked() const { return m_directory.path() + "/install.key"; }

}  // namespace platform
