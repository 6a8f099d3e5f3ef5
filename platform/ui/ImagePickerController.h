#pragma once
// The image picker: a navigation controller presented over the caller. With
// the photo library as its source its screen is a grid of the saved photos'
// thumbnails, and a tap on one picks that picture with its orientation tag;
// with the camera as its source its screen is the viewfinder, and the user's
// side takes a picture. The bar's cancel button cancels. The delegate hears
// what was picked or that the user cancelled, and, being the navigation
// delegate too, which screen is about to show. The picker dismisses nothing
// by itself. Main thread only.

#include "platform/device/PhotoLibrary.h"
#include "platform/ui/NavigationController.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class ImagePickerController;
class ImageView;

// What was picked.
struct PickedMedia {
    std::string mediaType { "public.image" };
    // The picture as stored, its orientation tag kept (not turned upright).
    std::shared_ptr<Image> originalImage;
    // With editing allowed, the picture as the user left it in the editor:
    // turned upright and taken whole. Empty otherwise.
    std::shared_ptr<Image> editedImage;
    // The library file it came from; empty for a camera picture.
    std::string path;
};

class ImagePickerControllerDelegate : public NavigationControllerDelegate {
public:
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const PickedMedia& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

class ImagePickerController : public NavigationController {
public:
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kLibraryTitle = "照片";
    static constexpr double kThumbnailSide = 75;
    static constexpr double kThumbnailGap = 4;

    static bool isSourceTypeAvailable(platform::ImageSource source)
    {
        return platform::PhotoLibrary::shared().isSourceAvailable(source);
    }

    // A picker of the photo library.
    static std::shared_ptr<ImagePickerController> create();
    ImagePickerController();

    platform::ImageSource sourceType() const { return m_source; }
    // Rebuilds the picker's screen for that source.
    void setSourceType(platform::ImageSource source);
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    ImagePickerControllerDelegate* pickerDelegate() const { return m_pickerDelegate; }
    // Also the navigation delegate. Not owned.
    void setDelegate(ImagePickerControllerDelegate* delegate);

    // The library pictures the grid shows, in grid order.
    const std::vector<std::string>& libraryPictures() const { return m_pictures; }
    // The grid's views, one per picture, in the same order.
    std::vector<View*> thumbnailViews() const;

    // The user's side. Each is false when the picker's source does not offer
    // it. A library picture is decoded on a worker: the delegate hears it on
    // a later pass of the main loop, and nothing when it does not decode.
    bool pickLibraryPicture(std::size_t index);
    bool takePicture(std::shared_ptr<Image> picture);
    void cancel();

    void viewWillAppear(bool animated) override;
    // Grid pictures and picked pictures still being decoded (tests wait for none).
    int decodesPending() const { return m_thumbnailsPending + m_picksPending; }

private:
    void rebuild();
    void showThumbnail(const std::shared_ptr<ImageView>& cell, const std::string& path);
    void finish(PickedMedia media);
    void announce(const PickedMedia& media);

    platform::ImageSource m_source { platform::ImageSource::PhotoLibrary };
    bool m_allowsEditing { false };
    bool m_announced { false };
    ImagePickerControllerDelegate* m_pickerDelegate { nullptr };
    std::vector<std::string> m_pictures;
    std::vector<std::weak_ptr<View>> m_thumbnails;
    int m_thumbnailsPending { 0 };
    int m_picksPending { 0 };
};

} // namespace ui
