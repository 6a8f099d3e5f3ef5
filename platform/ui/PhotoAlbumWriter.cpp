/*
 * Encodes a picture as JPEG, hands the bytes to the photo library and inverts its written flag for
 * the caller's completion.
 */
#include "platform/ui/PhotoAlbumWriter.h"

#include "platform/device/PhotoLibrary.h"

#include <string_view>
#include <vector>

namespace ui {

namespace {
constexpr double kAlbumQuality = 0.9;
}

void imageWriteToSavedPhotosAlbum(const std::shared_ptr<Image>& picture, std::function<void(bool failed)> completion)
{
    // A null picture becomes zero bytes and still goes to the library, so its completion reports
    // that case too.
    const std::vector<std::uint8_t> jpeg = picture ? picture->jpegData(kAlbumQuality) : std::vector<std::uint8_t> {};
    platform::PhotoLibrary::shared().writePicture(
        std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), "JPG",
        [completion = std::move(completion)](bool written) {
            if (completion)
                completion(!written);
        });
}

} // namespace ui
