#pragma once
// The phone's saved photos: the picture files in the device root's photo
// folder, which the image picker shows and the album writer adds to; and
// which picture sources (photo library, camera) the device offers. State is
// kept per device root: a new root has no camera. Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ImageSource { PhotoLibrary, Camera, SavedPhotosAlbum };

class PhotoLibrary {
public:
    // Told whether the picture was written.
    using Completion = std::function<void(bool written)>;

    static PhotoLibrary& shared();

    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    // "<root>/Media/DCIM"; not made by asking.
    static std::string folder();

    // Full paths of the folder's pictures (JPEG, PNG, GIF by their ending),
    // sorted by name; none when the folder is missing.
    std::vector<std::string> pictures();

    // Writes `bytes` into the folder as a new file "IMG_nnnn.<extension>"
    // (mode 0600, the folder made 0700 when missing). The completion runs on
    // a later pass of the main loop, never inside this call.
    void writePicture(std::string_view bytes, std::string_view extension, Completion completion);

    // The photo library and the saved photos are there; the camera is not,
    // until a test or a setting says so.
    bool isSourceAvailable(ImageSource source);
    void setSourceAvailable(ImageSource source, bool available);

    // Test hook: the next write fails (nothing is written).
    void failNextWrite();

private:
    PhotoLibrary() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
