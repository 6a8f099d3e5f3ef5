#pragma once
// The themed images of the screen layer and the chosen skin's name and
// title. Every image comes from one skin folder of the application bundle
// (or from a full path) through one process-wide cache; a run-loop timer
// sweeps the cache every 120 seconds and drops the images that no screen
// holds any more. Look-ups may come from any thread; the sweep runs on the
// main run loop.

#include <memory>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

class SkinManager {
public:
    // The bundle folder every skin image is read from.
    static constexpr const char* kSkinFolder = "skin2";
    static constexpr const char* kDefaultSkinName = "skin1";
    static constexpr const char* kDefaultSkinTitle = "水滴风格";
    static constexpr double kSweepInterval = 120;

    SkinManager() = delete;

    // The user defaults "SKINNAME" and "SKINTITLE".
    static void setSkinTitle(std::string_view name, std::string_view title);
    // The stored values, or the defaults when absent or empty.
    static std::string getSkinName();
    static std::string getSkinTitle();

    // The image file `name` of the skin folder, shared through the cache.
    // Never null: an empty name or a file that cannot be read gives the empty
    // image, which every drawing call takes and draws as nothing (logged,
    // not cached, so a later request reads the file again).
    static std::shared_ptr<gfx::Image> getImageWithName(std::string_view name);
    // The same for the image file at a full path, cached under that path.
    static std::shared_ptr<gfx::Image> getImageWithCustomPathName(std::string_view path);

    // How many images the cache holds now.
    static std::size_t cachedImageCount();
    // Drops every cached image and stops the sweep (test isolation).
    static void resetCache();
};

// Starts the repeating sweep timer (its first firing is due at once) unless
// one runs already.
void startCacheClearTimeTick();
// Stops the sweep timer and forgets it.
void endCacheTime();
// One sweep: drops every cached image that only the cache still holds.
void cfTimerCallBack();
