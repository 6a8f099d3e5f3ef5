/*
 * Keeps HTTP answers in memory and in a folder, both keyed by the SHA-256 of the address, and
 * decides when one can be served again. lookup() tries memory, then the folder, and yields a fresh
 * answer, one to ask the server about with conditions, or nothing; store() takes in a new answer
 * and refresh() merges a "not modified" one. Both layers drop the least recently used first and
 * keep running totals that must match their maps. The folder is scanned at most once, on first
 * need, through loadDiskIndex(), and new answers are written there before they enter memory.
 */
#include "platform/net/UrlCache.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/security/Crypto.h"
#include "platform/text/AsciiCase.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace platform {

namespace {

namespace fs = std::filesystem;

using text::asciiLowercase;
using text::equalsIgnoringAsciiCase;
using text::trimmedAsciiSpace;

// The first line of a file. parsed() refuses a file that starts otherwise and readFromDisk() then
// deletes it, so changing this text discards what is already kept.
constexpr std::string_view kMagic = "corvela-url-cache 1\n";

std::shared_ptr<UrlCache>& sharedSlot()
{
    static std::shared_ptr<UrlCache> cache;
    return cache;
}

// Raised by removeAll() and removeSharedContents(), not by remove() of one address. One call can
// raise it by more than one, so only a difference between two readings has a meaning.
std::atomic<std::uint64_t> g_removals { 0 };

// The name of an address's file: no part of the address is written.
std::string keyOf(const std::string& url)
{
    return Crypto::hexEncode(Crypto::sha256(url));
}

// Whether a file name is one keyOf gives.
bool isKey(std::string_view name)
{
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// Whether a file name is one an atomic write of a key's file leaves behind
// when it is interrupted ("<key>.XXXXXX").
bool isLeftover(std::string_view name)
{
    return name.size() == 64 + 7 && isKey(name.substr(0, 64)) && name[64] == '.';
}

// What du counts for the file or folder at `path`; none when it is gone.
std::optional<std::size_t> blocksOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Linux counts st_blocks in units of 512 bytes whatever the file system's block size: 8 is
    // 4096 bytes.
    return static_cast<std::size_t>(info.st_blocks) * 512;
}

const std::string* headerIn(const UrlCache::Headers& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name))
            return &value;
    }
    return nullptr;
}

// The comma-separated items of a field, trimmed, empty ones dropped.
std::vector<std::string_view> itemsOf(std::string_view value)
{
    std::vector<std::string_view> items;
    while (!value.empty()) {
        const auto comma = value.find(',');
        const std::string_view item = trimmedAsciiSpace(value.substr(0, comma));
        if (!item.empty())
            items.push_back(item);
        // Without a comma left the rest was the last item, and the empty view ends the loop. "a,
        // ,b" gives "a" and "b"; the items point into the caller's text.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    return items;
}

// The Cache-Control directives of `headers`: name (lower case) to value
// (unquoted; empty when none).
using Directives = std::map<std::string, std::string>;

Directives directivesOf(const UrlCache::Headers& headers)
{
    Directives directives;
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringAsciiCase(name, "Cache-Control"))
            continue;
        for (std::string_view item : itemsOf(value)) {
            const auto equals = item.find('=');
            std::string key = asciiLowercase(trimmedAsciiSpace(item.substr(0, equals)));
            std::string_view argument
                = equals == std::string_view::npos ? std::string_view() : trimmedAsciiSpace(item.substr(equals + 1));
            if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
                argument = argument.substr(1, argument.size() - 2);
            // emplace keeps the first of a repeated directive: "max-age=60, max-age=0" counts as
            // 60.
            directives.emplace(std::move(key), std::string(argument));
        }
    }
    return directives;
}

// A delta-seconds value; none when it is not one.
std::optional<double> secondsOf(std::string_view text)
{
    text = trimmedAsciiSpace(text);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign for an unsigned number and stops at the first non-digit, so "-5",
    // "12.5" and "" give none. This comes before the overflow check so that a long number with a
    // tail is refused too, not capped.
    if (text.empty() || end != text.data() + text.size())
        return std::nullopt;
    // Too large a number means "for ever" (about 68 years).
    if (error == std::errc::result_out_of_range || value > 2147483648ull)
        return 2147483648.0;
    if (error != std::errc())
        return std::nullopt;
    return static_cast<double>(value);
}

// An HTTP date in seconds since 1970; none when it cannot be read.
std::optional<double> dateOf(const std::string* text)
{
    if (!text)
        return std::nullopt;
    const time_t time = curl_getdate(text->c_str(), nullptr);
    if (time == -1)
        return std::nullopt;
    return static_cast<double>(time);
}

// How long the answer says it is fresh, from "max-age", else "Expires";
// none when it says neither. An unreadable Expires means already expired.
// `directives` are those of `headers`.
std::optional<double> statedLifetime(const UrlCache::Headers& headers, const Directives& directives,
                                     double responseTime)
{
    // max-age wins over Expires, and one that is not a number counts as 0, which is stale at once.
    if (const auto maxAge = directives.find("max-age"); maxAge != directives.end())
        return secondsOf(maxAge->second).value_or(0.0);
    const std::string* expires = headerIn(headers, "Expires");
    if (!expires)
        return std::nullopt;
    const auto expiry = dateOf(expires);
    if (!expiry)
        return 0.0;
    // Measured from the server's own Date, so the local clock does not enter unless Date is
    // missing: Expires an hour after Date gives 3600. The result is negative when Expires is the
    // earlier.
    return *expiry - dateOf(headerIn(headers, "Date")).value_or(responseTime);
}

// As stated, but never longer than kMaxFreshness: a server cannot make an
// answer outlive a week without being asked about.
std::optional<double> freshnessLifetime(const UrlCache::Headers& headers, const Directives& directives,
                                        double responseTime)
{
    const auto stated = statedLifetime(headers, directives, responseTime);
    if (!stated)
        return std::nullopt;
    return std::min(*stated, UrlCache::kMaxFreshness);
}

// The answer's age now, as the caching standard computes it.
double currentAge(const UrlCache::Entry& entry, double now)
{
    // Example: asked at 98, answered at 100, Date 95, Age 10, now 130. The apparent age is 5, the
    // stated one 10 plus 2 for the round trip, so 12 counts, and the 30 since the answer make 42.
    // The max with 0 keeps clocks that disagree from making an age negative.
    const double apparent = std::max(0.0, entry.responseTime - dateOf(headerIn(entry.headers, "Date")).value_or(entry.responseTime));
    const std::string* ageField = headerIn(entry.headers, "Age");
    const double age = ageField ? secondsOf(*ageField).value_or(0.0) : 0.0;
    const double corrected = std::max(apparent, age + std::max(0.0, entry.responseTime - entry.requestTime));
    return corrected + std::max(0.0, now - entry.responseTime);
}

bool hasValidator(const UrlCache::Headers& headers)
{
    return headerIn(headers, "ETag") || headerIn(headers, "Last-Modified");
}

// Statuses a cache may keep by default, less those this one does not serve
// (partial content, redirects, which the connection follows itself).
bool isStorableStatus(int status)
{
    switch (status) {
    case 200: case 203: case 204: case 404: case 405: case 410: case 414: case 501:
        return true;
    default:
        return false;
    }
}

// The hash of the request's values of the fields `vary` names.
std::string varyKeyOf(const UrlCache::Headers& responseHeaders, const UrlRequest& request)
{
    const std::string* vary = headerIn(responseHeaders, "Vary");
    if (!vary)
        return {};
    std::vector<std::string> names;
    for (std::string_view item : itemsOf(*vary))
        names.push_back(asciiLowercase(item));
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) {
        text += name;
        const std::string* value = headerIn(request.headers, name);
        // A missing field is marked differently from an empty one, as the two may get different
        // answers.
        text += value ? "=" + *value : std::string("\x01");
        text += '\n';
    }
    // Hashed: a named field may be a credential.
    return Crypto::hexEncode(Crypto::sha256(text));
}

// What is kept of an answer's fields: the body is kept decoded, so its coding
// and framing go and its length is the kept one; cookies are not kept.
UrlCache::Headers keptHeaders(const UrlCache::Headers& headers, std::size_t bodySize)
{
    UrlCache::Headers kept;
    // A line break in a field would split it into two lines in serialized()'s text, so such a
    // field is dropped.
    for (const auto& [name, value] : headers) {
        if (equalsIgnoringAsciiCase(name, "Content-Encoding") || equalsIgnoringAsciiCase(name, "Transfer-Encoding")
            || equalsIgnoringAsciiCase(name, "Content-Length") || equalsIgnoringAsciiCase(name, "Set-Cookie")
            || name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        kept.emplace_back(name, value);
    }
    // Added after the loop has dropped the received lengths, so exactly one remains and it matches
    // the decoded body.
    kept.emplace_back("Content-Length", std::to_string(bodySize));
    return kept;
}

std::size_t costOf(const UrlCache::Entry& entry)
{
    std::size_t cost = entry.body.size() + entry.varyKey.size();
    for (const auto& [name, value] : entry.headers)
        cost += name.size() + value.size() + 4;
    return cost;
}

// Lays an entry out as kMagic, a line with the hash of everything after that line, then key,
// status, times, vary, header count, headers, body length and raw body. parsed() reads the lines
// in this same order, so the two must change together. An empty vary key is written as "-", which
// a hex hash cannot be.
std::string serialized(const std::string& key, const UrlCache::Entry& entry)
{
    char times[96];
    std::snprintf(times, sizeof times, "request-time %.6f\nresponse-time %.6f\n", entry.requestTime, entry.responseTime);
    std::string rest = "key " + key + "\nstatus " + std::to_string(entry.statusCode) + "\n" + times
        + "vary " + (entry.varyKey.empty() ? "-" : entry.varyKey) + "\nheaders " + std::to_string(entry.headers.size()) + "\n";
    for (const auto& [name, value] : entry.headers)
        rest += name + ": " + value + "\n";
    rest += "body " + std::to_string(entry.body.size()) + "\n";
    rest.append(reinterpret_cast<const char*>(entry.body.data()), entry.body.size());
    return std::string(kMagic) + Crypto::hexEncode(Crypto::sha256(rest)) + "\n" + rest;
}

// Reads what serialized wrote; none for anything else.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    // Takes the text up to the next line break and steps past it; a last line without one counts
    // as cut off and gives none.
    std::optional<std::string_view> line()
    {
        const auto end = m_text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = m_text.substr(0, end);
        m_text.remove_prefix(end + 1);
        return line;
    }
    // The value of a "<name> <value>" line.
    std::optional<std::string_view> field(std::string_view name)
    {
        const auto text = line();
        if (!text || text->size() <= name.size() || !text->starts_with(name) || (*text)[name.size()] != ' ')
            return std::nullopt;
        return text->substr(name.size() + 1);
    }
    std::optional<std::uint64_t> number(std::string_view name)
    {
        const auto text = field(name);
        std::uint64_t value = 0;
        if (!text)
            return std::nullopt;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error != std::errc() || end != text->data() + text->size())
            return std::nullopt;
        return value;
    }
    std::optional<double> time(std::string_view name)
    {
        const auto text = field(name);
        if (!text)
            return std::nullopt;
        const std::string copy(*text);
        char* end = nullptr;
        const double value = std::strtod(copy.c_str(), &end);
        // strtod stops at what it cannot read and accepts "inf" and "nan", so the end and
        // finiteness are checked.
        if (copy.empty() || *end != '\0' || !std::isfinite(value))
            return std::nullopt;
        return value;
    }
    std::string_view rest() const { return m_text; }

private:
    std::string_view m_text;
};

// Checks the hash before reading a field, so a torn or altered file fails as a whole. The fields
// are then read in the order serialized() wrote them; since each read moves on, reordering these
// lines breaks the parse. The stored key must equal the expected one, so a file renamed to another
// key is refused.
std::optional<UrlCache::Entry> parsed(const std::string& key, std::string_view text)
{
    if (!text.starts_with(kMagic))
        return std::nullopt;
    Reader outer(text.substr(kMagic.size()));
    const auto checksum = outer.line();
    if (!checksum || *checksum != Crypto::hexEncode(Crypto::sha256(outer.rest())))
        return std::nullopt;
    Reader reader(outer.rest());
    UrlCache::Entry entry;
    const auto storedKey = reader.field("key");
    const auto status = reader.number("status");
    const auto requestTime = reader.time("request-time");
    const auto responseTime = reader.time("response-time");
    const auto vary = reader.field("vary");
    const auto count = reader.number("headers");
    if (!storedKey || *storedKey != key || !status || *status > 999 || !requestTime || !responseTime || !vary || !count)
        return std::nullopt;
    entry.statusCode = static_cast<int>(*status);
    entry.requestTime = *requestTime;
    entry.responseTime = *responseTime;
    if (*vary != "-")
        entry.varyKey = std::string(*vary);
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto header = reader.line();
        if (!header)
            return std::nullopt;
        const auto colon = header->find(": ");
        if (colon == std::string_view::npos || colon == 0)
            return std::nullopt;
        entry.headers.emplace_back(std::string(header->substr(0, colon)), std::string(header->substr(colon + 2)));
    }
    const auto length = reader.number("body");
    if (!length || *length != reader.rest().size())
        return std::nullopt;
    const std::string_view body = reader.rest();
    entry.body.assign(body.begin(), body.end());
    return entry;
}

} // namespace

UrlCache::UrlCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::string directory)
    : m_memoryCapacity(memoryCapacity)
    , m_diskCapacity(diskCapacity)
    , m_directory(std::move(directory))
{
}

UrlCache::~UrlCache() = default;

std::shared_ptr<UrlCache> UrlCache::shared()
{
    return sharedSlot();
}

void UrlCache::setShared(std::shared_ptr<UrlCache> cache)
{
    sharedSlot() = std::move(cache);
}

// Keeps the installed cache, with what it has in memory, when capacities and folder are the same;
// otherwise puts a new one in the slot. The old one lives on for those who still hold its pointer.
// A changed home directory also leads to a new cache.
std::shared_ptr<UrlCache> UrlCache::installShared(std::size_t memoryCapacity, std::size_t diskCapacity)
{
    const std::string directory = defaultDirectory();
    auto& slot = sharedSlot();
    if (!slot || slot->memoryCapacity() != memoryCapacity || slot->diskCapacity() != diskCapacity
        || slot->directory() != directory)
        slot = std::make_shared<UrlCache>(memoryCapacity, diskCapacity, directory);
    return slot;
}

std::string UrlCache::defaultDirectory()
{
    return DeviceRoot::homeDirectory() + "/Library/Caches/UrlCache";
}

std::uint64_t UrlCache::removals()
{
    return g_removals.load();
}

std::string UrlCache::fileNameOf(const std::string& url)
{
    return keyOf(url);
}

std::optional<UrlCache::Entry> UrlCache::readFile(const std::string& key, std::string_view contents)
{
    return parsed(key, contents);
}

void UrlCache::removeSharedContents()
{
    ++g_removals;
    if (const auto cache = shared())
        cache->removeAll();
    std::error_code ignored;
    // The default folder is deleted even when no cache is installed or the installed one uses
    // another folder.
    fs::remove_all(defaultDirectory(), ignored);
}

// Whether a request may use the cache at all. A request that brings its own condition or range
// expects the server's direct reply to it, which a kept answer would not give.
bool UrlCache::takesPart(const UrlRequest& request)
{
    if (request.cachePolicy != UrlCachePolicy::UseSharedCache || request.method != "GET")
        return false;
    // Credentials make the answer the caller's own.
    for (const char* own : { "If-None-Match", "If-Modified-Since", "If-Match", "If-Unmodified-Since", "If-Range", "Range",
                             "Authorization", "Cookie" }) {
        if (headerIn(request.headers, own))
            return false;
    }
    return directivesOf(request.headers).count("no-store") == 0;
}

bool UrlCache::mayStore(const UrlRequest& request, const UrlResponse& response, double responseTime)
{
    if (!takesPart(request) || !isStorableStatus(response.statusCode))
        return false;
    const auto directives = directivesOf(response.headers);
    if (directives.count("no-store"))
        return false;
    if (const std::string* vary = response.header("Vary")) {
        for (std::string_view item : itemsOf(*vary)) {
            if (item == "*")
                return false;
        }
    }
    // Kept only when it can be served fresh or asked about again; an answer
    // that is always asked about is useless without a validator.
    const bool validator = hasValidator(response.headers);
    if (directives.count("no-cache"))
        return validator;
    const auto lifetime = freshnessLifetime(response.headers, directives, responseTime);
    // "max-age=0" is kept with an ETag and refused without a validator; "max-age=60" is kept
    // either way.
    return validator || (lifetime && *lifetime > 0);
}

UrlCache::Lookup UrlCache::lookup(const std::string& url, const UrlRequest& request, double now)
{
    Lookup result;
    const std::string key = keyOf(url);
    std::optional<Entry> found;
    if (const auto item = m_memory.find(key); item != m_memory.end()) {
        // Moves the list node to the newest end; splice keeps iterators valid, so item->second.use
        // still holds.
        m_memoryUse.splice(m_memoryUse.end(), m_memoryUse, item->second.use);
        found = item->second.entry;
        // Counts as a use on disk too, or the folder could evict an answer in steady use from
        // memory.
        if (const auto disk = m_disk.find(key); disk != m_disk.end())
            touchOnDisk(disk);
    } else {
        found = readFromDisk(key);
        if (found)
            keepInMemory(key, *found);
    }
    // One answer is kept per address. If the request's Vary fields differ from those it was stored
    // under, the result stays as constructed and the entry stays kept.
    if (!found || found->varyKey != varyKeyOf(found->headers, request))
        return result;

    const auto responseDirectives = directivesOf(found->headers);
    const auto requestDirectives = directivesOf(request.headers);
    const std::string* pragma = headerIn(request.headers, "Pragma");
    const bool requestNoCache = requestDirectives.count("no-cache")
        || (requestDirectives.empty() && pragma && equalsIgnoringAsciiCase(trimmedAsciiSpace(*pragma), "no-cache"));
    const auto lifetime = freshnessLifetime(found->headers, responseDirectives, found->responseTime);
    // The comparison is strict: with "max-age=60" an answer is fresh at age 59.9 and not at 60. No
    // stated lifetime means not fresh.
    const bool fresh = !responseDirectives.count("no-cache") && !requestNoCache && lifetime
        && *lifetime > currentAge(*found, now);
    if (fresh) {
        result.kind = Lookup::Kind::Fresh;
        result.entry = std::move(*found);
        return result;
    }
    // Both pointers lead into found's headers, so the conditions are filled before found is moved
    // from below.
    const std::string* etag = headerIn(found->headers, "ETag");
    const std::string* modified = headerIn(found->headers, "Last-Modified");
    if (!etag && !modified)
        return result;
    if (etag)
        result.conditions.emplace_back("If-None-Match", *etag);
    if (modified)
        result.conditions.emplace_back("If-Modified-Since", *modified);
    result.kind = Lookup::Kind::Revalidate;
    result.entry = std::move(*found);
    return result;
}

void UrlCache::store(const std::string& url, const UrlRequest& request, const UrlResponse& response, Data body,
                     double requestTime, double responseTime)
{
    const std::string key = keyOf(url);
    // An answer kept earlier for this address is out of date once a newer one arrives, so it goes
    // even though the new one cannot be kept.
    if (!mayStore(request, response, responseTime)) {
        dropFromMemory(key);
        dropFromDisk(key);
        return;
    }
    Entry entry;
    entry.statusCode = response.statusCode;
    // The size is read before the body is moved on the next line.
    entry.headers = keptHeaders(response.headers, body.size());
    entry.body = std::move(body);
    entry.requestTime = requestTime;
    entry.responseTime = responseTime;
    // Computed from the kept fields, as lookup() does with the stored ones; otherwise the keys
    // would not match.
    entry.varyKey = varyKeyOf(entry.headers, request);
    keep(key, entry);
}

// Turns a "not modified" reply into a renewed entry: its fields replace or join the kept ones,
// while the status and body stay. Fields that describe the body's coding or length are skipped,
// since they must go on matching the kept body. The merged entry is returned even when it may no
// longer be kept.
UrlCache::Entry UrlCache::refresh(const std::string& url, const UrlRequest& request, Entry entry,
                                  const UrlResponse& notModified, double requestTime, double responseTime)
{
    for (const auto& field : notModified.headers) {
        const std::string& name = field.first;
        const std::string& value = field.second;
        if (equalsIgnoringAsciiCase(name, "Content-Length") || equalsIgnoringAsciiCase(name, "Content-Encoding")
            || equalsIgnoringAsciiCase(name, "Transfer-Encoding") || equalsIgnoringAsciiCase(name, "Set-Cookie")
            || name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        const auto same = std::find_if(entry.headers.begin(), entry.headers.end(),
                                       [&](const auto& kept) { return equalsIgnoringAsciiCase(kept.first, name); });
        if (same != entry.headers.end())
            same->second = value;
        else
            entry.headers.emplace_back(name, value);
    }
    entry.requestTime = requestTime;
    entry.responseTime = responseTime;
    // mayStore() judges the merged fields under the kept status, since a 304 itself is not
    // storable.
    UrlResponse updated = responseOf(entry, url);
    const std::string key = keyOf(url);
    if (mayStore(request, updated, responseTime)) {
        // The reply may have changed Vary, so the key is computed anew.
        entry.varyKey = varyKeyOf(entry.headers, request);
        keep(key, entry);
    } else {
        dropFromMemory(key);
        dropFromDisk(key);
    }
    return entry;
}

void UrlCache::remove(const std::string& url)
{
    const std::string key = keyOf(url);
    dropFromMemory(key);
    dropFromDisk(key);
}

void UrlCache::removeAll()
{
    ++g_removals;
    m_memory.clear();
    m_memoryUse.clear();
    m_memoryUsage = 0;
    m_disk.clear();
    m_diskUse.clear();
    m_diskUsage = 0;
    m_folderBytes = 0;
    // The index is known to be empty, so the next use does not scan the folder.
    m_diskLoaded = true;
    std::error_code ignored;
    fs::remove_all(m_directory, ignored);
}

UrlResponse UrlCache::responseOf(const Entry& entry, const std::string& url)
{
    UrlResponse response;
    response.statusCode = entry.statusCode;
    response.headers = entry.headers;
    response.url = url;
    return response;
}

std::size_t UrlCache::diskUsage()
{
    loadDiskIndex();
    return m_diskUsage + folderCharge();
}

// The folder's own blocks count while it holds an answer, at least one.
std::size_t UrlCache::folderCharge() const
{
    return m_disk.empty() ? 0 : std::max(m_folderBytes, m_blockSize);
}

std::size_t UrlCache::diskEntries()
{
    loadDiskIndex();
    return m_disk.size();
}

// Rounds up to whole blocks, at least one. With blocks of 4096, 0 and 4096 bytes cost 4096, and
// 4097 cost 8192. m_blockSize must not be 0.
std::size_t UrlCache::chargeOf(std::size_t bytes) const
{
    return std::max<std::size_t>(1, (bytes + m_blockSize - 1) / m_blockSize) * m_blockSize;
}

void UrlCache::measureFolder()
{
    m_folderBytes = blocksOf(m_directory).value_or(0);
}

// The folder is the index: every file named by a key is an answer, its last
// use the file's modification time. What an interrupted write left is removed.
void UrlCache::loadDiskIndex()
{
    if (m_diskLoaded)
        return;
    // Set before the work: the eviction below calls dropFromDisk(), which calls this method again
    // and must return at once.
    m_diskLoaded = true;
    // The folder's file system, or the nearest folder above that exists.
    for (fs::path at = m_directory; !at.empty(); at = at.parent_path()) {
        struct statvfs info {};
        if (::statvfs(at.c_str(), &info) == 0) {
            if (info.f_bsize > 0)
                m_blockSize = static_cast<std::size_t>(info.f_bsize);
            break;
        }
        if (at == at.parent_path())
            break;
    }
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, std::pair<std::string, std::size_t>>> found;
    std::vector<std::string> leftovers;
    for (fs::directory_iterator it(m_directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        if (!it->is_regular_file(statError))
            continue;
        if (isLeftover(name)) {
            leftovers.push_back(it->path().string());
            continue;
        }
        if (!isKey(name))
            continue;
        const auto size = it->file_size(statError);
        const auto time = it->last_write_time(statError);
        const auto blocks = blocksOf(it->path().string());
        // The larger of the two counts: a file system may report few blocks until the data is
        // written out.
        if (!statError && blocks)
            found.push_back({ time, { name, std::max(*blocks, chargeOf(static_cast<std::size_t>(size))) } });
    }
    for (const std::string& path : leftovers) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    // Oldest first, ties by name, so the rising use numbers put the least recently used answer at
    // m_diskUse.begin().
    std::sort(found.begin(), found.end());
    for (const auto& [time, item] : found) {
        const std::uint64_t use = ++m_useCounter;
        m_disk[item.first] = DiskItem { item.second, use };
        m_diskUse[use] = item.first;
        m_diskUsage += item.second;
    }
    measureFolder();
    // A folder written under other capacities, or by hand.
    while ((m_disk.size() > kMaxEntries || m_diskUsage + folderCharge() > m_diskCapacity) && !m_diskUse.empty()) {
        // A copy: dropping it frees the map's.
        const std::string victim = m_diskUse.begin()->second;
        dropFromDisk(victim);
    }
}

// m_diskUse maps a use number back to its key, so the old number must go before the new one is
// written; both maps then name the same number.
void UrlCache::touchOnDisk(std::map<std::string, DiskItem>::iterator item)
{
    m_diskUse.erase(item->second.lastUse);
    item->second.lastUse = ++m_useCounter;
    m_diskUse[item->second.lastUse] = item->first;
}

std::string UrlCache::pathOf(const std::string& key) const
{
    return m_directory + "/" + key;
}

void UrlCache::keep(const std::string& key, const Entry& entry)
{
    // The disk decides: what it refuses is not held in memory either, and an older copy there is
    // dropped.
    if (!keepOnDisk(key, entry)) {
        dropFromMemory(key);
        return;
    }
    keepInMemory(key, entry);
}

void UrlCache::keepInMemory(const std::string& key, const Entry& entry)
{
    // Takes the old copy's cost off first, so replacing an answer does not count it twice. An
    // answer larger than the whole memory is left out without evicting others and stays on disk
    // alone.
    dropFromMemory(key);
    const std::size_t cost = costOf(entry);
    if (cost > m_memoryCapacity)
        return;
    while (m_memoryUsage + cost > m_memoryCapacity && !m_memoryUse.empty())
        dropFromMemory(m_memoryUse.front());
    m_memoryUse.push_back(key);
    m_memory[key] = MemoryItem { entry, cost, std::prev(m_memoryUse.end()) };
    m_memoryUsage += cost;
}

// `key` may be the very string in m_memoryUse, as when keepInMemory() passes front(). Erasing the
// node frees it, so `key` must not be read after that; the map entry is erased through the
// iterator.
void UrlCache::dropFromMemory(const std::string& key)
{
    const auto item = m_memory.find(key);
    if (item == m_memory.end())
        return;
    m_memoryUsage -= item->second.cost;
    m_memoryUse.erase(item->second.use);
    m_memory.erase(item);
}

bool UrlCache::keepOnDisk(const std::string& key, const Entry& entry)
{
    loadDiskIndex();
    // The earlier file goes first, so its space counts as free; if the write then fails, the
    // address has no answer on disk.
    dropFromDisk(key);
    const std::string contents = serialized(key, entry);
    const std::size_t charge = chargeOf(contents.size());
    // An answer that would not fit even into an empty folder is refused before others are evicted
    // for it. With blocks and folder of 4096 and a capacity of 12288, 5000 bytes are charged 8192
    // and just fit; 8193 bytes are charged 12288 and do not.
    if (charge + std::max(m_folderBytes, m_blockSize) > m_diskCapacity)
        return false;
    const auto overFull = [&](std::size_t adding) {
        return m_disk.size() + (adding ? 1 : 0) > kMaxEntries
            || m_diskUsage + std::max(m_folderBytes, m_blockSize) + adding > m_diskCapacity;
    };
    while (overFull(charge) && !m_diskUse.empty()) {
        // A copy, because dropFromDisk() erases the string in m_diskUse and still needs the key
        // for the path.
        const std::string victim = m_diskUse.begin()->second;
        dropFromDisk(victim);
        dropFromMemory(victim);
    }
    if (!Files::writeAtomically(pathOf(key), contents, 0600, Files::Parent::MakePrivate, Files::Durability::RenameOnly))
        return false;
    const std::uint64_t use = ++m_useCounter;
    // The real cost is known only after the write and can exceed the estimate.
    const std::size_t taken = std::max(charge, blocksOf(pathOf(key)).value_or(0));
    m_disk[key] = DiskItem { taken, use };
    m_diskUse[use] = key;
    m_diskUsage += taken;
    // The folder may have grown by the new name.
    measureFolder();
    // Settles the difference between estimate and real cost. The new answer has the highest use
    // number, so stopping at one entry spares it, even if it alone is over the limit.
    while (overFull(0) && m_diskUse.size() > 1) {
        const std::string victim = m_diskUse.begin()->second;
        dropFromDisk(victim);
        dropFromMemory(victim);
    }
    return true;
}

void UrlCache::dropFromDisk(const std::string& key)
{
    loadDiskIndex();
    if (const auto item = m_disk.find(key); item != m_disk.end()) {
        m_diskUsage -= item->second.size;
        m_diskUse.erase(item->second.lastUse);
        m_disk.erase(item);
    }
    // Removes the file even when the index does not know it; a missing file is no error here.
    std::error_code ignored;
    fs::remove(pathOf(key), ignored);
}

std::optional<UrlCache::Entry> UrlCache::readFromDisk(const std::string& key)
{
    loadDiskIndex();
    const auto item = m_disk.find(key);
    if (item == m_disk.end())
        return std::nullopt;
    const auto text = Files::read(pathOf(key));
    std::optional<Entry> entry = text ? parsed(key, *text) : std::nullopt;
    if (!entry) {
        // Torn, truncated or not ours: a miss, and gone.
        dropFromDisk(key);
        return std::nullopt;
    }
    touchOnDisk(item);
    // The order of use survives the process in the modification time.
    ::utimensat(AT_FDCWD, pathOf(key).c_str(), nullptr, 0);
    return entry;
}

} // namespace platform
