#include "app/shell/PictureCheck.h"

#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"

#include <map>
#include <mutex>

namespace picturecheck {

namespace {

std::mutex& countsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, int>& counts()
{
    static std::map<std::string, int> byAddress;
    return byAddress;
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
    return found == counts().end() ? 0 : found->second;
}

const char* problemText(gfx::ImageProblem problem)
{
    return problem == gfx::ImageProblem::TooLarge ? "too large" : "not a picture";
}

} // namespace

Checked decode(std::span<const std::uint8_t> bytes, std::string_view what)
{
    Checked checked;
    checked.problem = gfx::ImageProblem::None;
    auto image = gfx::Image::fromData(bytes, &checked.problem);
    if (checked.problem == gfx::ImageProblem::None && (!image || image->isEmpty()))
        checked.problem = gfx::ImageProblem::NotReadable;
    if (checked.decodes())
        checked.image = std::move(image);
    else
        RAVO_LOG_WARN("%.*s not stored: %s", static_cast<int>(what.size()), what.data(), problemText(checked.problem));
    return checked;
}

void checkOnWorker(platform::Data bytes, std::string what,
                   std::function<void(const Checked&, const platform::Data&)> done)
{
    auto shared = std::make_shared<const platform::Data>(std::move(bytes));
    platform::RunLoop::main().runOnWorkerWithResult(
        [shared, what = std::move(what)] { return decode(*shared, what); },
        [shared, done = std::move(done)](Checked checked) {
            if (done)
                done(checked, *shared);
        });
}

bool store(const std::string& path, const platform::Data& data, const std::string& address)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (!platform::Files::writeAtomically(path, bytes, 0600, platform::Files::Parent::MakePrivate))
        return false;
    stored(address);
    return true;
}

bool beginFetch(const std::string& address)
{
    std::lock_guard lock(countsMutex());
    if (restingLocked(address))
        return false;
    int& fetches = counts()[address];
    if (fetches >= kMaxFetchesPerAddress)
        return false;
    ++fetches;
    return true;
}

void fetchFailed(const std::string& address)
{
    std::lock_guard lock(countsMutex());
    if (const auto found = counts().find(address); found != counts().end() && --found->second <= 0)
        counts().erase(found);
    pauses()[address] = platform::Clock::monotonic() + platform::Clock::fromSeconds(kPauseAfterFailedFetch);
}

bool mayFetch(const std::string& address)
{
    std::lock_guard lock(countsMutex());
    return !restingLocked(address) && fetchesLocked(address) < kMaxFetchesPerAddress;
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
