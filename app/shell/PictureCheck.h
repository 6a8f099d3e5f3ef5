#pragma once
// What every downloaded picture goes through before it is stored: the bytes
// are decoded once, off the main thread, and only what decodes is stored, so
// no row decodes a hostile file on the main thread and an error page never
// replaces a good picture. Bytes that do not decode (no picture, or a header
// naming more pixels than a picture may have) are logged once as a warning.
//
// An address is fetched at most kMaxFetchesPerAddress times while the
// application runs unless a fetch of it was stored: a picture that never
// decodes cannot make its row ask again and again. Only answers that arrived
// count; a fetch that failed on the way (no connection, a timeout, a status
// other than 200) does not, and the address may be asked for again once
// kPauseAfterFailedFetch has passed, so a picture shows when the network is
// back while a failing server is not asked in a loop.

#include "platform/core/Value.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace picturecheck {

struct Checked {
    std::shared_ptr<gfx::Image> image; // null unless the bytes decode
    gfx::ImageProblem problem { gfx::ImageProblem::NotReadable };

    bool decodes() const { return problem == gfx::ImageProblem::None; }
};

// Any thread. Decodes `bytes`; when they do not decode, logs a warning that
// names `what` (a picture's name or owner, never its address).
Checked decode(std::span<const std::uint8_t> bytes, std::string_view what);

// Decodes `bytes` on a worker and hands the outcome, with the bytes, to
// `done` on the main thread. Call from the main thread.
void checkOnWorker(platform::Data bytes, std::string what,
                   std::function<void(const Checked&, const platform::Data&)> done);

// Replaces `path` with the picture fetched from `address` (0600, its folders
// 0700) and, once written, lets the address be fetched again (see stored).
bool store(const std::string& path, const platform::Data& data, const std::string& address);

// The first fetch and one retry.
constexpr int kMaxFetchesPerAddress = 2;

// Seconds on the run loop's clock.
constexpr double kPauseAfterFailedFetch = 60;

// Counts a fetch of `address` about to start; false, counting nothing, when
// it was fetched kMaxFetchesPerAddress times already without being stored, or
// while the pause after a failed fetch of it lasts.
bool beginFetch(const std::string& address);
// The fetch of `address` that beginFetch counted failed on the way and
// brought nothing to decode: it stops counting, and the address rests for
// kPauseAfterFailedFetch.
void fetchFailed(const std::string& address);
// Whether beginFetch would let `address` be fetched.
bool mayFetch(const std::string& address);
// A picture fetched from `address` was stored: the address may be fetched
// again (a later, changed picture under it).
void stored(const std::string& address);
// How many fetches of `address` count now.
int fetchesOf(const std::string& address);
// Forgets every count (a test's fresh application).
void forgetFetches();

} // namespace picturecheck
