#pragma once
// What every downloaded picture goes through before it is stored, and how a
// screen shows a stored one.
//
// The bytes are decoded once on a worker, within the pixel cap of the
// picture's kind, and only what decodes is stored: an error page never
// replaces a good picture. Bytes that do not decode (no picture, a header
// naming more pixels than the kind may have, a JPEG of too many scans) are
// logged once as a warning.
//
// A screen never decodes a stored picture on the main thread. It asks
// `picture` for the file at the size it draws: a copy at that size from the
// shared cache, or nothing now and the copy later, decoded on a worker. The
// cache is budgeted in bytes, so what the screens keep is what they draw,
// not what the files hold. A row's height comes from `storedSize` (the
// header alone), so it is the same before the picture is ready, when shown
// and after the cache let it go.
//
// An address is fetched at most kMaxFetchesPerAddress times while the
// application runs unless a fetch of it was stored: a picture that never
// decodes cannot make its row ask again and again. Answers that arrived
// count; a fetch that failed on the way (no connection, a timeout, a status
// other than 200) does not, unless it brought more than kCountedCutBytes
// before it was cut, and then only against the application's own fetches.
// After a failure the address rests for kPauseAfterFailedFetch, so a failing
// server is not asked in a loop by the application itself; a fetch a person
// asks for (a retry, a screen opened) is heard at once.

#include "platform/core/Value.h"
#include "platform/graphics/Image.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class ImageView;
}

namespace picturecheck {

struct Checked {
    std::shared_ptr<gfx::Image> image; // null unless the bytes decode
    gfx::ImageProblem problem { gfx::ImageProblem::NotReadable };

    bool decodes() const { return problem == gfx::ImageProblem::None; }
};

// Any thread. Decodes `bytes` within the cap of `kind`; when they do not
// decode, logs a warning that names `what` (a picture's name or owner, never
// its address). With `fitPoints` the picture comes out drawn within that box
// (its proportions kept, never enlarged) with the pixels a screen of `scale`
// shows there; else at its own size.
Checked decode(std::span<const std::uint8_t> bytes, std::string_view what,
               gfx::ImageKind kind = gfx::ImageKind::Photo, gfx::Size fitPoints = {}, double scale = 1.0);

// Any thread. The thumbnail of a stored picture as JPEG: drawn `side` x
// `side` points at one pixel a point, or smaller on a side the picture is
// smaller on, from a decode only as large as that needs. Empty, logged as
// decode logs, when `bytes` do not decode as a photo.
std::vector<std::uint8_t> thumbnailJpeg(std::span<const std::uint8_t> bytes, std::string_view what, double side);

// Decodes `bytes` on a worker and hands the outcome, with the bytes, to
// `done` on the main thread. Call from the main thread. The picture handed
// over is at most `fitPoints` large (points at the screen's scale), or at
// its own size when that is empty.
void checkOnWorker(platform::Data bytes, std::string what,
                   std::function<void(const Checked&, const platform::Data&)> done,
                   gfx::ImageKind kind = gfx::ImageKind::Photo, gfx::Size fitPoints = {});

// Decoded pictures kept by file and drawn size, within a budget of bytes:
// the least recently used go first; one larger than the whole budget is
// handed out but not kept. A picture is kept under the stamp (fileStamp) of
// the file it was decoded from, taken before that was read: a file changed
// since is a miss. Main thread.
class PictureCache {
public:
    explicit PictureCache(std::size_t budgetBytes);

    std::shared_ptr<gfx::Image> find(const std::string& path, gfx::Size fitPoints);
    void keep(const std::string& path, gfx::Size fitPoints, std::shared_ptr<gfx::Image> image, std::string stamp);
    // Bytes of the kept pictures' pixels.
    std::size_t bytes() const { return m_bytes; }
    std::size_t budget() const { return m_budget; }
    void clear();

private:
    struct Entry {
        std::string key;
        std::string stamp;
        std::shared_ptr<gfx::Image> image;
        std::size_t bytes { 0 };
    };
    void evictTo(std::size_t budget);

    std::size_t m_budget;
    std::size_t m_bytes { 0 };
    std::list<Entry> m_entries; // most recent first
    std::map<std::string, std::list<Entry>::iterator> m_byKey;
};

// The cache every screen of stored pictures shares: the conversation's
// pictures, emoticons, gifts, portraits, icons and team pictures.
constexpr std::size_t kSharedCacheBytes = 32u << 20;
PictureCache& sharedCache();

// The picture stored at `path` drawn within `fitPoints`: the kept copy when
// there is one; else null, and a worker decodes the file at that size into
// the shared cache and hands it to `ready` on the main thread (null when the
// file does not decode; a file that did not is not tried again while it is
// unchanged). With no file, or one that did not decode, `ready` hears null
// on a later pass of the main loop, never inside this call. Requests for one
// unchanged file and size share one decode. Main thread.
std::shared_ptr<gfx::Image> picture(const std::string& path, gfx::ImageKind kind, gfx::Size fitPoints,
                                    std::function<void(std::shared_ptr<gfx::Image>)> ready = {});

// Shows the picture stored at `path` in `view`, drawn within `fitPoints`:
// at once when the cache keeps it, else `placeholder` until a worker has
// decoded it (and `placeholder` for good when it does not decode). A later
// call for the same view wins over an earlier one still decoding.
void showIn(const std::shared_ptr<ui::ImageView>& view, const std::string& path, gfx::ImageKind kind,
            gfx::Size fitPoints, std::shared_ptr<gfx::Image> placeholder = nullptr);

// A picture handler for a request made of `view`: it shows what it is handed
// only while `request` is still the latest request made of that view, so a
// picture that arrives late for an earlier request never replaces a later
// one. Main thread.
std::function<void(std::shared_ptr<gfx::Image>)> showWhenLatest(const std::shared_ptr<ui::ImageView>& view,
                                                                 std::string request);
// The latest request of `view` was answered at once: nothing waits for it.
void requestSettled(const ui::ImageView& view);

// The size of the picture stored at `path` in points (its pixels, turned as
// its orientation turns them), from its header alone: a bounded read,
// however large the file (a JPEG's long segments before its frame header
// are skipped, not read). None when there is no file, or the header does
// not read or names more pixels than the kind may have; the decode itself
// refuses the rest. Remembered while the file is unchanged. Main thread.
std::optional<gfx::Size> storedSize(const std::string& path, gfx::ImageKind kind);

// The identity of a stored file: its time and length; empty when missing.
std::string fileStamp(const std::string& path);

// How many decodes `picture` has under way (tests wait for none).
std::size_t pendingDecodes();

// Forgets what the cache, the sizes and the failed files remember, and the
// decodes under way (a test's fresh application).
void forgetPictures();

// Replaces `path` with the picture fetched from `address` (0600, its folders
// 0700) and, once written, lets the address be fetched again (see stored).
bool store(const std::string& path, const platform::Data& data, const std::string& address);
// As store, and keeps `image`, what `data` decoded to within `fitPoints`, in
// the shared cache for the file just written. Main thread.
bool store(const std::string& path, const platform::Data& data, const std::string& address, gfx::Size fitPoints,
           std::shared_ptr<gfx::Image> image);

// The first fetch and one retry.
constexpr int kMaxFetchesPerAddress = 2;

// Seconds on the run loop's clock.
constexpr double kPauseAfterFailedFetch = 60;

// A body cut after more than this many bytes cost the server's bandwidth as
// an answer would.
constexpr std::size_t kCountedCutBytes = 1u << 20;

// Who starts a fetch.
enum class Asker {
    // The application by itself (an intake, a queue's re-add): held by the
    // rest after a failure and by every count.
    Application,
    // A person (a retry, a screen opened): held only by answers that came
    // whole and did not decode or were too large.
    Person,
};

// Counts a fetch of `address` about to start; false, counting nothing, when
// the counts already reach kMaxFetchesPerAddress without a store, or, for the
// application, while the rest after a failed fetch of it lasts.
bool beginFetch(const std::string& address, Asker asker = Asker::Person);
// The fetch of `address` that beginFetch counted failed on the way and
// brought nothing to decode: the address rests for kPauseAfterFailedFetch,
// and the fetch stops counting unless the answer was too large to take
// (DownloadHelper::answerTooLarge); a body cut after more than
// kCountedCutBytes (`bytesBrought`) counts against the application's fetches.
void fetchFailed(const std::string& address, bool answerTooLarge, std::size_t bytesBrought = 0);
// Whether beginFetch would let `asker` fetch `address`.
bool mayFetch(const std::string& address, Asker asker = Asker::Application);
// A picture fetched from `address` was stored: the address may be fetched
// again (a later, changed picture under it).
void stored(const std::string& address);
// How many fetches of `address` count now.
int fetchesOf(const std::string& address);
// Forgets every count (a test's fresh application).
void forgetFetches();

} // namespace picturecheck
