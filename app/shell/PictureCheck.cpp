#include "app/shell/PictureCheck.h"

#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace picturecheck {

namespace {

std::mutex& countsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Fetches of an address that count: those that may still bring an answer or
// brought one that did not decode, and bodies cut after kCountedCutBytes.
struct Counts {
    int answered { 0 };
    int cut { 0 };
};

std::map<std::string, Counts>& counts()
{
    static std::map<std::string, Counts> byAddress;
    return byAddress;
}

// How many header sizes and failed files are remembered at most.
constexpr std::size_t kMaxRemembered = 4096;

struct HeaderSize {
    std::string stamp;
    std::optional<gfx::Size> size;
};

std::map<std::string, HeaderSize>& headerSizes()
{
    static std::map<std::string, HeaderSize> sizes;
    return sizes;
}

std::set<std::string>& failed()
{
    static std::set<std::string> files;
    if (files.size() > kMaxRemembered)
        files.clear();
    return files;
}

std::map<std::string, std::vector<std::function<void(std::shared_ptr<gfx::Image>)>>>& pending()
{
    static std::map<std::string, std::vector<std::function<void(std::shared_ptr<gfx::Image>)>>> byKey;
    return byKey;
}

double screenScale()
{
    const double scale = ui::Screen::main().scale();
    return scale > 0 ? scale : 1.0;
}

gfx::Size fitPixelsOf(gfx::Size fitPoints, double scale)
{
    return { std::ceil(fitPoints.width * scale), std::ceil(fitPoints.height * scale) };
}

// No stored picture comes near this; a larger file is not read.
constexpr std::size_t kMaxPictureFileBytes = 64u << 20;

std::optional<std::string> readPicture(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || std::size_t(info.st_size) > kMaxPictureFileBytes)
        return std::nullopt;
    return platform::Files::read(path);
}

std::span<const std::uint8_t> spanOf(const std::string& bytes)
{
    return { reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() };
}

std::string keyOf(const std::string& path, gfx::Size fitPoints)
{
    return path + "\n" + std::to_string(fitPoints.width) + "x" + std::to_string(fitPoints.height);
}

// Decoded to fit `fitPoints` (none: its own size) on a screen of `scale`
// pixels per point: drawn at the size the box leaves its own (one pixel a
// point), with as many pixels as the screen shows there.
std::shared_ptr<gfx::Image> decodeAt(std::span<const std::uint8_t> bytes, gfx::ImageKind kind, gfx::Size fitPoints,
                                     double scale, gfx::ImageProblem* problem)
{
    const bool fit = !fitPoints.isEmpty();
    gfx::Size natural;
    auto image = gfx::Image::decode(bytes, kind, fit ? fitPixelsOf(fitPoints, scale) : gfx::Size {}, 1.0, problem,
                                    &natural);
    if (!fit || image->isEmpty() || natural.isEmpty())
        return image;
    const double factor = std::min({ 1.0, fitPoints.width / natural.width, fitPoints.height / natural.height });
    const double pointWidth = natural.width * factor;
    return image->withScale(image->size().width / pointWidth);
}

// When each address that failed on the way may be fetched again.
std::map<std::string, platform::Clock::Duration>& pauses()
{
    static std::map<std::string, platform::Clock::Duration> byAddress;
    return byAddress;
}

// REQUIRES: countsMutex() is held.
bool restingLocked(const std::string& address)
{
    const auto found = pauses().find(address);
    if (found == pauses().end())
        return false;
    if (platform::Clock::monotonic() < found->second)
        return true;
    pauses().erase(found);
    return false;
}

// REQUIRES: countsMutex() is held.
int fetchesLocked(const std::string& address)
{
    const auto found = counts().find(address);
    return found == counts().end() ? 0 : found->second.answered + found->second.cut;
}

// REQUIRES: countsMutex() is held.
bool mayFetchLocked(const std::string& address, Asker asker)
{
    if (asker == Asker::Person) {
        const auto found = counts().find(address);
        return found == counts().end() || found->second.answered < kMaxFetchesPerAddress;
    }
    return !restingLocked(address) && fetchesLocked(address) < kMaxFetchesPerAddress;
}

const char* problemText(gfx::ImageProblem problem)
{
    return problem == gfx::ImageProblem::TooLarge ? "too large" : "not a picture";
}

} // namespace

Checked decode(std::span<const std::uint8_t> bytes, std::string_view what, gfx::ImageKind kind, gfx::Size fitPoints,
               double scale)
{
    Checked checked;
    checked.problem = gfx::ImageProblem::None;
    auto image = decodeAt(bytes, kind, fitPoints, scale, &checked.problem);
    if (checked.problem == gfx::ImageProblem::None && (!image || image->isEmpty()))
        checked.problem = gfx::ImageProblem::NotReadable;
    if (checked.decodes())
        checked.image = std::move(image);
    else
        RAVO_LOG_WARN("%.*s not stored: %s", static_cast<int>(what.size()), what.data(), problemText(checked.problem));
    return checked;
}

std::vector<std::uint8_t> thumbnailJpeg(std::span<const std::uint8_t> bytes, std::string_view what, double side)
{
    // The decode covers the thumbnail: its smaller side at `side`.
    const gfx::ImageHeader header = gfx::Image::header(bytes, gfx::ImageKind::Photo);
    const gfx::Size fit = header.problem == gfx::ImageProblem::None
        ? gfx::Image::coveringSize(header.size, { side, side })
        : gfx::Size {};
    const Checked checked = decode(bytes, what, gfx::ImageKind::Photo, fit, 1.0);
    if (!checked.image)
        return {};
    const gfx::Size natural = header.size.isEmpty() ? checked.image->size() : header.size;
    const auto thumbnail = checked.image->scaledTo({ std::min(natural.width, side), std::min(natural.height, side) });
    return thumbnail ? thumbnail->jpegData(1.0) : std::vector<std::uint8_t> {};
}

void checkOnWorker(platform::Data bytes, std::string what,
                   std::function<void(const Checked&, const platform::Data&)> done, gfx::ImageKind kind,
                   gfx::Size fitPoints)
{
    auto shared = std::make_shared<const platform::Data>(std::move(bytes));
    const double scale = screenScale();
    platform::RunLoop::main().runOnWorkerWithResult(
        [shared, what = std::move(what), kind, fitPoints, scale] {
            return decode(*shared, what, kind, fitPoints, scale);
        },
        [shared, done = std::move(done)](Checked checked) {
            if (done)
                done(checked, *shared);
        });
}

PictureCache::PictureCache(std::size_t budgetBytes)
    : m_budget(budgetBytes)
{
}

std::shared_ptr<gfx::Image> PictureCache::find(const std::string& path, gfx::Size fitPoints)
{
    const auto found = m_byKey.find(keyOf(path, fitPoints));
    if (found == m_byKey.end())
        return nullptr;
    if (found->second->stamp != fileStamp(path)) {
        m_bytes -= found->second->bytes;
        m_entries.erase(found->second);
        m_byKey.erase(found);
        return nullptr;
    }
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->image;
}

void PictureCache::keep(const std::string& path, gfx::Size fitPoints, std::shared_ptr<gfx::Image> image,
                        std::string stamp)
{
    if (!image || image->isEmpty())
        return;
    const std::string key = keyOf(path, fitPoints);
    if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
        m_bytes -= found->second->bytes;
        m_entries.erase(found->second);
        m_byKey.erase(found);
    }
    const std::size_t bytes = std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()) * 4;
    if (bytes > m_budget)
        return;
    evictTo(m_budget - bytes);
    m_entries.push_front({ key, std::move(stamp), std::move(image), bytes });
    m_byKey[key] = m_entries.begin();
    m_bytes += bytes;
}

void PictureCache::evictTo(std::size_t budget)
{
    while (m_bytes > budget && !m_entries.empty()) {
        m_bytes -= m_entries.back().bytes;
        m_byKey.erase(m_entries.back().key);
        m_entries.pop_back();
    }
}

void PictureCache::clear()
{
    m_entries.clear();
    m_byKey.clear();
    m_bytes = 0;
}

PictureCache& sharedCache()
{
    static PictureCache cache(kSharedCacheBytes);
    return cache;
}

std::string fileStamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "."
        + std::to_string(info.st_mtim.tv_nsec);
}

std::shared_ptr<gfx::Image> picture(const std::string& path, gfx::ImageKind kind, gfx::Size fitPoints,
                                    std::function<void(std::shared_ptr<gfx::Image>)> ready)
{
    if (auto kept = sharedCache().find(path, fitPoints))
        return kept;
    // A changed file is another decode: the stamp is part of the key.
    const std::string stamp = fileStamp(path);
    const std::string key = keyOf(path, fitPoints) + "\n" + stamp;
    if (stamp.empty() || failed().count(key)) {
        // Told on a later pass like any miss, so a caller counting what it
        // waits for (or a view's latest request) is settled.
        if (ready)
            platform::RunLoop::main().post([ready = std::move(ready)] { ready(nullptr); });
        return nullptr;
    }
    auto& waiting = pending()[key];
    const bool started = !waiting.empty();
    waiting.push_back(std::move(ready));
    if (started)
        return nullptr;
    const double scale = screenScale();
    platform::RunLoop::main().runOnWorkerWithResult(
        [path, kind, fitPoints, scale] {
            const auto bytes = readPicture(path);
            if (!bytes)
                return std::shared_ptr<gfx::Image>();
            auto image = decodeAt(spanOf(*bytes), kind, fitPoints, scale, nullptr);
            return image->isEmpty() ? nullptr : image;
        },
        [path, key, stamp, fitPoints](std::shared_ptr<gfx::Image> image) {
            // Kept under the stamp seen before the read: a file replaced
            // meanwhile makes it a miss, never the new file's picture.
            if (image)
                sharedCache().keep(path, fitPoints, image, stamp);
            else
                failed().insert(key);
            auto found = pending().find(key);
            if (found == pending().end())
                return;
            const auto callbacks = std::move(found->second);
            pending().erase(found);
            for (const auto& callback : callbacks)
                if (callback)
                    callback(image);
        });
    return nullptr;
}

namespace {

// The latest request made of each image view still waiting for its picture.
std::map<const ui::ImageView*, std::string>& latestRequests()
{
    static std::map<const ui::ImageView*, std::string> latest;
    return latest;
}

} // namespace

std::function<void(std::shared_ptr<gfx::Image>)> showWhenLatest(const std::shared_ptr<ui::ImageView>& view,
                                                                 std::string request)
{
    latestRequests()[view.get()] = request;
    std::weak_ptr<ui::ImageView> weak = view;
    return [weak, request = std::move(request)](std::shared_ptr<gfx::Image> image) {
        auto shown = weak.lock();
        auto& latest = latestRequests();
        const auto found = latest.find(shown.get());
        if (!shown || found == latest.end() || found->second != request)
            return;
        latest.erase(found);
        if (image)
            shown->setImage(std::move(image));
    };
}

void requestSettled(const ui::ImageView& view)
{
    latestRequests().erase(&view);
}

void showIn(const std::shared_ptr<ui::ImageView>& view, const std::string& path, gfx::ImageKind kind,
            gfx::Size fitPoints, std::shared_ptr<gfx::Image> placeholder)
{
    if (!view)
        return;
    auto kept = picture(path, kind, fitPoints, showWhenLatest(view, keyOf(path, fitPoints)));
    if (kept)
        requestSettled(*view);
    view->setImage(kept ? kept : placeholder ? placeholder : gfx::Image::empty());
}

namespace {

// Parts of a file, read at offsets: at most kBudget bytes in all, so that a
// row's height costs a header's read on the main thread, however large the
// file.
class HeaderReader {
public:
    static constexpr std::size_t kBudget = 256 * 1024;

    explicit HeaderReader(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~HeaderReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;

    // Up to `count` bytes at `offset`, fewer at the end; false on an error
    // or past the budget.
    bool read(off_t offset, std::size_t count, std::string& out)
    {
        if (m_fd < 0 || count > m_left)
            return false;
        out.resize(count);
        ssize_t got = -1;
        do
            got = ::pread(m_fd, out.data(), count, offset);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return false;
        out.resize(std::size_t(got));
        m_left -= std::size_t(got);
        return true;
    }

    // The byte at `offset`; -1 at the end, on an error or past the budget.
    int byteAt(off_t offset)
    {
        if (offset < m_windowAt || offset >= m_windowAt + off_t(m_window.size())) {
            m_windowAt = offset;
            if (!read(offset, std::min(kWindowBytes, m_left), m_window))
                m_window.clear();
        }
        const off_t index = offset - m_windowAt;
        return index < off_t(m_window.size()) ? std::uint8_t(m_window[std::size_t(index)]) : -1;
    }

private:
    static constexpr std::size_t kWindowBytes = 64;

    int m_fd;
    std::size_t m_left { kBudget };
    std::string m_window;
    off_t m_windowAt { 0 };
};

// The bytes a picture's size is read from. A PNG's or GIF's first bytes; of
// a JPEG, the frame header and the first Exif segment (the orientation)
// before the first scan, found by walking the markers: the segments between
// (thumbnails, colour profiles, 64 KiB each) are skipped by their length.
std::optional<std::string> headerBytes(const std::string& path)
{
    constexpr std::size_t kHeadBytes = 32;
    // A file too large to be decoded never shows: it has no size either.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || std::size_t(info.st_size) > kMaxPictureFileBytes)
        return std::nullopt;
    HeaderReader file(path);
    std::string head;
    if (!file.read(0, kHeadBytes, head))
        return std::nullopt;
    if (!head.starts_with("\xFF\xD8\xFF"))
        return head;
    std::string kept = head.substr(0, 2);
    bool frameKept = false;
    bool exifKept = false;
    off_t at = 2;
    for (;;) {
        // Bytes between segments, then fill bytes, as the loader skips them.
        while (file.byteAt(at) >= 0 && file.byteAt(at) != 0xFF)
            ++at;
        while (file.byteAt(at) == 0xFF)
            ++at;
        const int marker = file.byteAt(at++);
        if (marker == 0xDA) {
            // The scan itself is not read: an empty one tells the size's
            // reader that the walk got this far.
            kept += std::string_view("\xFF\xDA\x00\x02", 4);
            break;
        }
        if (marker < 0 || marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        const int high = file.byteAt(at);
        const int low = file.byteAt(at + 1);
        if (high < 0 || low < 0)
            break;
        std::size_t length = std::size_t((high << 8) | low);
        // A short APPn, COM or DNL length skips just itself, as the decoder
        // reads it; any other short segment ends the walk with no size.
        if (length < 2) {
            if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC))
                break;
            length = 2;
        }
        const bool frame = !frameKept && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC;
        const bool exif = !exifKept && marker == 0xE1 && file.byteAt(at + 2) == 'E' && file.byteAt(at + 3) == 'x'
            && file.byteAt(at + 4) == 'i' && file.byteAt(at + 5) == 'f';
        if (frame || exif) {
            std::string segment;
            if (!file.read(at, length, segment))
                return std::nullopt;
            kept += '\xFF';
            kept += char(marker);
            kept += segment;
            frameKept = frameKept || frame;
            exifKept = exifKept || exif;
        }
        at += off_t(length);
    }
    return kept;
}

} // namespace

std::optional<gfx::Size> storedSize(const std::string& path, gfx::ImageKind kind)
{
    const std::string stamp = fileStamp(path);
    if (stamp.empty())
        return std::nullopt;
    const std::string key = path + "\n" + std::to_string(int(kind));
    auto& sizes = headerSizes();
    if (const auto found = sizes.find(key); found != sizes.end() && found->second.stamp == stamp)
        return found->second.size;
    std::optional<gfx::Size> size;
    if (const auto bytes = headerBytes(path)) {
        const gfx::ImageHeader header = gfx::Image::header(spanOf(*bytes), kind);
        if (header.problem == gfx::ImageProblem::None)
            size = header.size;
    }
    if (sizes.size() > kMaxRemembered)
        sizes.clear();
    sizes[key] = { stamp, size };
    return size;
}

std::size_t pendingDecodes()
{
    return pending().size();
}

void forgetPictures()
{
    sharedCache().clear();
    headerSizes().clear();
    failed().clear();
    pending().clear();
}

bool store(const std::string& path, const platform::Data& data, const std::string& address)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (!platform::Files::writeAtomically(path, bytes, 0600, platform::Files::Parent::MakePrivate))
        return false;
    stored(address);
    return true;
}

bool store(const std::string& path, const platform::Data& data, const std::string& address, gfx::Size fitPoints,
           std::shared_ptr<gfx::Image> image)
{
    if (!store(path, data, address))
        return false;
    sharedCache().keep(path, fitPoints, std::move(image), fileStamp(path));
    return true;
}

bool beginFetch(const std::string& address, Asker asker)
{
    std::lock_guard lock(countsMutex());
    if (!mayFetchLocked(address, asker))
        return false;
    ++counts()[address].answered;
    return true;
}

void fetchFailed(const std::string& address, bool answerTooLarge, std::size_t bytesBrought)
{
    std::lock_guard lock(countsMutex());
    // An answer too large is likely as large again: it keeps counting, so the
    // cap ends its fetches.
    if (const auto found = counts().find(address); !answerTooLarge && found != counts().end()) {
        found->second.answered = std::max(0, found->second.answered - 1);
        if (bytesBrought > kCountedCutBytes)
            ++found->second.cut;
        if (found->second.answered + found->second.cut == 0)
            counts().erase(found);
    }
    pauses()[address] = platform::Clock::monotonic() + platform::Clock::fromSeconds(kPauseAfterFailedFetch);
}

bool mayFetch(const std::string& address, Asker asker)
{
    std::lock_guard lock(countsMutex());
    return mayFetchLocked(address, asker);
}

void stored(const std::string& address)
{
    std::lock_guard lock(countsMutex());
    counts().erase(address);
    pauses().erase(address);
}

int fetchesOf(const std::string& address)
{
    std::lock_guard lock(countsMutex());
    return fetchesLocked(address);
}

void forgetFetches()
{
    std::lock_guard lock(countsMutex());
    counts().clear();
    pauses().clear();
}

} // namespace picturecheck
