/*
 * Builds the picker's single screen and carries a picked or taken picture to the delegate. A
 * rebuild, run on creation and on each change of source, replaces the screen, the picture list and
 * the cells together. Library pictures are decoded on a worker whose results come back to the main
 * loop, holding the picker only weakly; a camera picture goes straight through finish. Both ways
 * end in announce, and no path here closes the picker.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <cmath>

namespace ui {

namespace {

constexpr int kColumns = 4;

// The picker's one screen: the grid or the viewfinder, built by the picker.
class PickerScreen : public ViewController { };

} // namespace

std::shared_ptr<ImagePickerController> ImagePickerController::create()
{
    auto picker = std::make_shared<ImagePickerController>();
    // The object must be owned by a shared pointer before rebuild runs, because rebuild calls
    // shared_from_this; the constructor therefore leaves the screen unbuilt.
    picker->rebuild();
    return picker;
}

ImagePickerController::ImagePickerController() : NavigationController(nullptr) { }

void ImagePickerController::setSourceType(platform::ImageSource source)
{
    m_source = source;
    rebuild();
}

void ImagePickerController::setDelegate(ImagePickerControllerDelegate* delegate)
{
    // The picker's calls and the navigation calls must reach the same object, so the two pointers
    // change together.
    m_pickerDelegate = delegate;
    NavigationController::setDelegate(delegate);
}

void ImagePickerController::rebuild()
{
    auto screen = std::make_shared<PickerScreen>();
    // The picker owns the screen, the screen its button and cells; a strong pointer in their
    // handlers would close a ring and keep the picker alive.
    std::weak_ptr<ImagePickerController> weak
        = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    screen->navigationItem().setRightBarButtonItem(
        std::make_shared<BarButtonItem>(kCancelTitle, BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
            if (auto picker = weak.lock())
                picker->cancel();
        }));
    m_pictures.clear();
    m_thumbnails.clear();
    View& root = *screen->view();
    root.setBackgroundColor(m_source == platform::ImageSource::Camera ? Color::black() : Color::white());
    if (m_source != platform::ImageSource::Camera) {
        screen->setTitle(kLibraryTitle);
        m_pictures = platform::PhotoLibrary::shared().pictures();
        auto grid = std::make_shared<ScrollView>(root.bounds());
        grid->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
        const double step = kThumbnailSide + kThumbnailGap;
        for (std::size_t i = 0; i < m_pictures.size(); ++i) {
            // Sides of 75 and gaps of 4 give a step of 79: picture 5 is in column 1 of row 1, at x
            // 83 and y 83.
            const double x = kThumbnailGap + step * static_cast<double>(i % kColumns);
            const double y = kThumbnailGap + step * static_cast<double>(i / kColumns);
            auto cell = std::make_shared<ImageView>(Rect { x, y, kThumbnailSide, kThumbnailSide });
            showThumbnail(cell, m_pictures[i]);
            cell->setContentMode(ContentMode::ScaleAspectFill);
            cell->setClipsToBounds(true);
            cell->setBackgroundColor(Color::fromWhite(0.85, 1));
            cell->setUserInteractionEnabled(true);
            auto tap = std::make_shared<TapGestureRecognizer>();
            tap->addTarget(this, [weak, i](GestureRecognizer&) {
                if (auto picker = weak.lock())
                    picker->pickLibraryPicture(i);
            });
            cell->addGestureRecognizer(tap);
            grid->addSubview(cell);
            m_thumbnails.push_back(cell);
        }
        // The division is done in doubles so that a part-filled row counts: five pictures make 2
        // rows and a height of 4 + 2 * 79 = 162.
        const double rows = std::ceil(static_cast<double>(m_pictures.size()) / kColumns);
        grid->setContentSize({ root.bounds().width(), kThumbnailGap + rows * step });
        root.addSubview(grid);
    }
    // The new screen has not been shown yet, so the next viewWillAppear tells the delegate about
    // it.
    m_announced = false;
    setViewControllers({ screen }, false);
}

// A library picture is a picture from outside: decoded on a worker, only
// as large as the cell it fills, and shown upright, as the album shows it.
void ImagePickerController::showThumbnail(const std::shared_ptr<ImageView>& cell, const std::string& path)
{
    const double scale = Screen::main().scale() > 0 ? Screen::main().scale() : 1.0;
    // The decode box is in pixels: 75 points at a scale of 2 ask for 150 by 150.
    const Size box { kThumbnailSide * scale, kThumbnailSide * scale };
    ++m_thumbnailsPending;
    std::weak_ptr<ImageView> weakCell = cell;
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    platform::RunLoop::main().runOnWorkerWithResult(
        [path, box] {
            const auto picture = Image::decodeFile(path, gfx::ImageKind::Photo, box, true);
            return picture->isEmpty() ? picture : picture->upright();
        },
        [weakCell, weak](std::shared_ptr<Image> picture) {
            // The count is the picker's, not the grid's: it goes down even when a rebuild has
            // already dropped the cell.
            if (auto picker = weak.lock())
                --picker->m_thumbnailsPending;
            if (auto view = weakCell.lock())
                view->setImage(picture);
        });
}

std::vector<View*> ImagePickerController::thumbnailViews() const
{
    std::vector<View*> views;
    for (const auto& weak : m_thumbnails)
        if (auto view = weak.lock())
            views.push_back(view.get());
    return views;
}

void ImagePickerController::viewWillAppear(bool animated)
{
    NavigationController::viewWillAppear(animated);
    // Presenting shows the first screen as pushing would.
    if (!m_announced && m_pickerDelegate && topViewController()) {
        m_announced = true;
        m_pickerDelegate->navigationControllerWillShowViewControllerAnimated(*this, *topViewController(), animated);
    }
}

bool ImagePickerController::pickLibraryPicture(std::size_t index)
{
    if (m_source == platform::ImageSource::Camera || index >= m_pictures.size())
        return false;
    // Decoded whole on a worker, within the photo's cap and the decodes'
    // memory budget; the delegate hears it on the main thread.
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    const bool editing = m_allowsEditing;
    ++m_picksPending;
    platform::RunLoop::main().runOnWorkerWithResult(
        [path = m_pictures[index], editing] {
            PickedMedia media { "public.image", Image::decodeFile(path, gfx::ImageKind::Photo, {}), nullptr, path };
            if (editing && !media.originalImage->isEmpty())
                media.editedImage = media.originalImage->upright();
            return media;
        },
        [weak](PickedMedia media) {
            auto picker = weak.lock();
            if (!picker)
                return;
            // Counted down before the delegate is called, so decodesPending no longer includes
            // this pick there.
            --picker->m_picksPending;
            if (!media.originalImage->isEmpty())
                picker->announce(std::move(media));
        });
    return true;
}

bool ImagePickerController::takePicture(std::shared_ptr<Image> picture)
{
    if (m_source != platform::ImageSource::Camera || !picture || picture->isEmpty())
        return false;
    finish({ "public.image", std::move(picture), nullptr, {} });
    return true;
}

void ImagePickerController::finish(PickedMedia media)
{
    // Only camera pictures come this way; library picks have their upright copy made on the
    // worker.
    if (m_allowsEditing && media.originalImage)
        media.editedImage = media.originalImage->upright();
    announce(std::move(media));
}

void ImagePickerController::announce(const PickedMedia& media)
{
    // The delegate may drop the last reference to the picker inside the call; this one keeps the
    // object alive until it returns.
    auto keep = shared_from_this();
    if (m_pickerDelegate)
        m_pickerDelegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, media);
}

void ImagePickerController::cancel()
{
    auto keep = shared_from_this();
    if (m_pickerDelegate)
        m_pickerDelegate->imagePickerControllerDidCancel(*this);
}

} // namespace ui
