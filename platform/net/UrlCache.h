#pragma once
// The URL cache: answers to GET requests kept in memory and in a folder, and
// the rules of a private HTTP cache that decide what is kept and when a kept
// answer may be served, must be asked again (If-None-Match,
// If-Modified-Since) or is not taken at all. URL connections of the default
// cache policy use the process's shared cache, once one is installed; before
// that a process has none.
//
// Addresses carry the token as a query value, so nothing of an address is
// written: the folder holds one file per answer, named by the SHA-256 of its
// address. Files are 0600 in a 0700 folder and replaced atomically; a file
// that cannot be read back whole is a miss and is removed.
//
// Each capacity is kept by dropping the least recently used answers first;
// an answer larger than the memory capacity is kept on disk only, one larger
// than the disk capacity not at all. The disk capacity counts what the files
// take (whole blocks of the file system, at least one a file, and the
// folder's own), and at most kMaxEntries answers are kept. No answer is kept
// fresh longer than kMaxFreshness, and a request that carries credentials
// (Authorization, Cookie) neither takes a kept answer nor leaves one. Main
// thread only.

#include "platform/net/UrlConnection.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class UrlCache {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static constexpr std::size_t kMaxEntries = 1000;
    static constexpr double kMaxFreshness = 7 * 24 * 3600;

    // One kept answer.
    struct Entry {
        int statusCode { 0 };
        Headers headers;
        Data body;
        double requestTime { 0 };  // when its request was sent (Clock::now)
        double responseTime { 0 }; // when it arrived
        // The hash of the request's values of the fields its Vary names.
        std::string varyKey;
    };

    // What a request may take from the cache.
    struct Lookup {
        enum class Kind {
            Miss,       // ask the server as if nothing were kept
            Fresh,      // serve `entry` without asking
            Revalidate, // ask with `conditions`; a 304 serves `entry`
        };
        Kind kind { Kind::Miss };
        Entry entry;
        Headers conditions;
    };

    // `directory` is made (0700) when the first answer is written.
    UrlCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::string directory);
    ~UrlCache();
    UrlCache(const UrlCache&) = delete;
    UrlCache& operator=(const UrlCache&) = delete;

    std::size_t memoryCapacity() const { return m_memoryCapacity; }
    std::size_t diskCapacity() const { return m_diskCapacity; }
    const std::string& directory() const { return m_directory; }
    // Bytes kept now, each within its capacity.
    std::size_t memoryUsage() const { return m_memoryUsage; }
    std::size_t diskUsage();

    // The process's shared cache; none until one is installed.
    static std::shared_ptr<UrlCache> shared();
    // Replaces the shared cache; nullptr leaves the process without one.
    static void setShared(std::shared_ptr<UrlCache> cache);
    // Makes a cache with these capacities in defaultDirectory() the shared
    // one, unless the shared one already has them and that folder: then it
    // stays, with everything it holds.
    static std::shared_ptr<UrlCache> installShared(std::size_t memoryCapacity, std::size_t diskCapacity);
    // "<home>/Library/Caches/UrlCache" of the device root as it is now.
    static std::string defaultDirectory();
    // Empties the shared cache and the default folder, installed or not.
    static void removeSharedContents();
    // Counts removals of everything (removeAll, removeSharedContents) in the
    // process: an exchange that began before one keeps nothing after it.
    static std::uint64_t removals();
    // How many answers the disk holds.
    std::size_t diskEntries();
    // What a file's contents in the folder read as; none unless the cache
    // wrote them for `key` (the name of the address's file).
    static std::optional<Entry> readFile(const std::string& key, std::string_view contents);
    // The name of the address's file.
    static std::string fileNameOf(const std::string& url);

    // Whether a request may use the cache at all: a GET that is not a
    // conditional or partial request of its caller's own and does not carry
    // "Cache-Control: no-store".
    static bool takesPart(const UrlRequest& request);
    // Whether a complete answer to such a request, received at
    // `responseTime`, may be kept; the caller keeps none that came after a
    // redirect.
    static bool mayStore(const UrlRequest& request, const UrlResponse& response, double responseTime);

    // REQUIRES: takesPart(request). `url` is the address as sent.
    Lookup lookup(const std::string& url, const UrlRequest& request, double now);
    // Keeps a complete answer when the rules allow (see mayStore); an answer
    // that may not be kept removes any kept for the address.
    void store(const std::string& url, const UrlRequest& request, const UrlResponse& response, Data body,
               double requestTime, double responseTime);
    // The kept answer refreshed by a 304 (fields updated, times renewed), kept
    // again when it still may be; returned for serving either way.
    Entry refresh(const std::string& url, const UrlRequest& request, Entry entry, const UrlResponse& notModified,
                  double requestTime, double responseTime);
    void remove(const std::string& url);
    void removeAll();

    // The served form of a kept answer.
    static UrlResponse responseOf(const Entry& entry, const std::string& url);

private:
    struct MemoryItem {
        Entry entry;
        std::size_t cost { 0 };
        std::list<std::string>::iterator use;
    };
    struct DiskItem {
        std::size_t size { 0 };
        std::uint64_t lastUse { 0 };
    };

    void loadDiskIndex();
    std::string pathOf(const std::string& key) const;
    void keepInMemory(const std::string& key, const Entry& entry);
    void dropFromMemory(const std::string& key);
    bool keepOnDisk(const std::string& key, const Entry& entry);
    void dropFromDisk(const std::string& key);
    std::optional<Entry> readFromDisk(const std::string& key);
    void keep(const std::string& key, const Entry& entry);
    // Marks a kept file as the one used last.
    void touchOnDisk(std::map<std::string, DiskItem>::iterator item);
    // What `bytes` of file take on disk.
    std::size_t chargeOf(std::size_t bytes) const;
    // Reads what the folder itself takes now.
    void measureFolder();
    std::size_t folderCharge() const;

    std::size_t m_memoryCapacity;
    std::size_t m_diskCapacity;
    std::string m_directory;

    std::map<std::string, MemoryItem> m_memory; // by key
    std::list<std::string> m_memoryUse;          // least recently used first
    std::size_t m_memoryUsage { 0 };

    bool m_diskLoaded { false };
    std::map<std::string, DiskItem> m_disk; // by key
    std::map<std::uint64_t, std::string> m_diskUse; // keys by last use
    std::size_t m_diskUsage { 0 };   // the files' blocks
    std::size_t m_folderBytes { 0 }; // the folder's own blocks
    std::size_t m_blockSize { 4096 };
    std::uint64_t m_useCounter { 0 };
};

} // namespace platform
