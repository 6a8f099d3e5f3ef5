#include "app/shell/SkinManager.h"

#include "app/shell/NSLogEx.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"

#include <map>
#include <mutex>

namespace {

constexpr const char* kSkinNameKey = "SKINNAME";
constexpr const char* kSkinTitleKey = "SKINTITLE";

// The cache and its lock: every look-up, insertion and sweep holds it.
struct ImageCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<gfx::Image>, std::less<>> images;
    bool used { false };
};

ImageCache& cache()
{
    static ImageCache* const shared = new ImageCache; // lives to the end of the process
    return *shared;
}

std::mutex g_timerMutex;
platform::TimerId g_sweepTimer { 0 }; // guarded by g_timerMutex

std::string storedOr(const char* key, const char* fallback)
{
    std::string value = platform::UserDefaults::standard().stringForKey(key);
    return value.empty() ? fallback : value;
}

// What a missing picture reads as: one shared empty image (images never
// change), which every drawing call takes and draws as nothing.
const std::shared_ptr<gfx::Image>& missingPicture()
{
    static const std::shared_ptr<gfx::Image> none = gfx::Image::empty();
    return none;
}

// `key` in the cache, else the image `load` reads, stored under `key`.
// A failed read is not cached, so a later request tries the file again.
template <class Load>
std::shared_ptr<gfx::Image> cachedImage(std::string_view key, Load load)
{
    ImageCache& shared = cache();
    bool first = false;
    std::shared_ptr<gfx::Image> image;
    {
        std::lock_guard lock(shared.mutex);
        first = !shared.used;
        shared.used = true;
        if (auto found = shared.images.find(key); found != shared.images.end()) {
            image = found->second;
        } else {
            std::shared_ptr<gfx::Image> read = load();
            if (read && !read->isEmpty()) {
                shared.images.emplace(std::string(key), read);
                image = std::move(read);
            }
        }
    }
    if (first)
        startCacheClearTimeTick();
    return image;
}

} // namespace

void SkinManager::setSkinTitle(std::string_view name, std::string_view title)
{
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value(name), kSkinNameKey);
    defaults.setObjectForKey(platform::Value(title), kSkinTitleKey);
}

std::string SkinManager::getSkinName()
{
    return storedOr(kSkinNameKey, kDefaultSkinName);
}

std::string SkinManager::getSkinTitle()
{
    return storedOr(kSkinTitleKey, kDefaultSkinTitle);
}

std::shared_ptr<gfx::Image> SkinManager::getImageWithName(std::string_view name)
{
    if (name.empty())
        return missingPicture();
    auto image = cachedImage(name, [name] { return gfx::Image::named(std::string(kSkinFolder) + "/" + std::string(name)); });
    if (!image) {
        NSLOGEX("warning ======= image load failed!!\n%.*s", int(name.size()), name.data());
        return missingPicture();
    }
    return image;
}

std::shared_ptr<gfx::Image> SkinManager::getImageWithCustomPathName(std::string_view path)
{
    if (path.empty())
        return missingPicture();
    auto image = cachedImage(path, [path] { return gfx::Image::fromFile(std::string(path)); });
    if (!image) {
        NSLOGEX("warning ======= image load failed!!\n%.*s", int(path.size()), path.data());
        return missingPicture();
    }
    return image;
}

std::size_t SkinManager::cachedImageCount()
{
    ImageCache& shared = cache();
    std::lock_guard lock(shared.mutex);
    return shared.images.size();
}

void SkinManager::resetCache()
{
    endCacheTime();
    ImageCache& shared = cache();
    std::map<std::string, std::shared_ptr<gfx::Image>, std::less<>> dropped;
    {
        std::lock_guard lock(shared.mutex);
        dropped.swap(shared.images);
        shared.used = false;
    }
}

void startCacheClearTimeTick()
{
    auto& loop = platform::RunLoop::main();
    std::lock_guard lock(g_timerMutex);
    // A timer the loop has dropped (a reset) no longer counts as running.
    if (g_sweepTimer != 0 && loop.isScheduled(g_sweepTimer))
        return;
    g_sweepTimer = loop.scheduleTimer(SkinManager::kSweepInterval, cfTimerCallBack, true, true);
}

void endCacheTime()
{
    platform::TimerId timer;
    {
        std::lock_guard lock(g_timerMutex);
        timer = g_sweepTimer;
        g_sweepTimer = 0;
    }
    if (timer != 0)
        platform::RunLoop::main().cancel(timer);
}

void cfTimerCallBack()
{
    ImageCache& shared = cache();
    std::vector<std::shared_ptr<gfx::Image>> dropped; // freed outside the lock
    std::lock_guard lock(shared.mutex);
    for (auto entry = shared.images.begin(); entry != shared.images.end();) {
        if (entry->second.use_count() == 1) {
            dropped.push_back(std::move(entry->second));
            entry = shared.images.erase(entry);
        } else {
            ++entry;
        }
    }
}
