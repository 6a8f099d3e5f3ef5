// Pictures of the team chat: the copy menu of a text bubble, the picture
// viewer and saving to the phone; picking a picture, turning it upright,
// storing and uploading it; sending an own picture and fetching a received
// one again. File work runs on a worker; everything else on the main thread.

#include "app/teams/TeamInfoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/DownloadHelper.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/TeamControls.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/device/Pasteboard.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/storage/Bundle.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PhotoAlbumWriter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>
#include <set>

namespace {

using Store = ProjectTeamDatabaseHandle;
using gfx::ImageOrientation;

constexpr double kTitleBarHeight = 44;
// Widest a picture is drawn in the viewer and the preview, in both of which it is also centred
// within this width, not within the screen's.
constexpr double kViewerWidth = 320;
// An own message id longer than this is cut down to kOwnIdLength in imageHandleWithPathName; a
// shorter one is used whole.
constexpr std::size_t kLongestOwnId = 20;

std::string localizedString(const char* key) { return platform::Bundle::localizedString(key); }


// Gives a view, not a copy: the vector must outlive the result and must not be changed while the
// view is in use.
std::string_view bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

std::shared_ptr<ui::Button> backButton()
{
    return teamcontrols::pictureButton({ 0, -5, 60, 54 }, "getback_button 2.png", "getback_button_down 2.png");
}

// Picture files of the temporary folder are named by a one-second stamp.
// Two pictures of one second must not share files (a resend finds its old
// row by its thumbnail path), so a taken stamp goes on as stamp-1, stamp-2.
// Names are chosen and written under one lock: two workers may race.
std::mutex& namingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Call with namingMutex held, and keep it held until the files are written: a name is only free as
// long as nobody else can write between the check and the write.
std::string freeStampIn(const std::string& folder)
{
    const std::string stamp = platform::text::formatDate(platform::Clock::now(), "yyyyMMddHHmmss", "en_US");
    for (int n = 0;; ++n) {
        const std::string base = n == 0 ? stamp : stamp + "-" + std::to_string(n);
        static constexpr const char* kEndings[] = { ".jpg", "_s.jpg", "_l.jpg" };
        // One existing file is enough to make the whole stamp taken. If S_l.jpg is there but S.jpg
        // is not, S is passed over and S-1 is tried, so the files of two pictures are not mixed
        // under one stamp.
        const bool taken = std::any_of(std::begin(kEndings), std::end(kEndings), [&](const char* ending) {
            return Utility::isFileExistAtPath(folder + "/" + base + ending);
        });
        if (!taken)
            return base;
    }
}

// The files of one picture, written by a worker.
struct PictureFiles {
    // Check this before using the names: when writing fails, they are already filled in but their
    // files have been removed. A default-made value stands for a failure.
    bool written { false };
    std::string name;      // stamp + ".jpg"
    std::string fullPath;  // the full picture
    std::string thumbPath; // its thumbnail
};

// Gives an empty vector when no thumbnail could be made, which writeOwnPicture takes as a reason
// to write nothing at all.
std::vector<std::uint8_t> thumbnailJpeg(const std::shared_ptr<gfx::Image>& picture)
{
    const auto thumbnail = Utility::thumbnailWithImageSize(
        picture, TeamInfoViewController::thumbnailSizeOf(picture->size()));
    return thumbnail ? thumbnail->jpegData(1.0) : std::vector<std::uint8_t> {};
}

// Leaves both files or neither, so that a row cannot point to a full picture without its
// thumbnail. The second write is tried only after the first has succeeded, and mode 0600 keeps the
// files to the owning user.
bool writeBoth(const std::string& first, std::string_view firstBytes, const std::string& second,
               std::string_view secondBytes)
{
    if (platform::Files::writeAtomically(first, firstBytes, 0600)
        && platform::Files::writeAtomically(second, secondBytes, 0600))
        return true;
    // Either file may be absent here, and removing an absent one does no harm. Both names were
    // found free under the lock, so no other picture's file is hit.
    std::remove(first.c_str());
    std::remove(second.c_str());
    return false;
}

// An own picture: the full JPEG as stamp.jpg, its thumbnail as stamp_s.jpg.
PictureFiles writeOwnPicture(const std::shared_ptr<gfx::Image>& picture)
{
    PictureFiles files;
    // Both encodings are made before the lock is taken: they are the slow part, and another worker
    // need not wait for them. An empty result leaves before any name is chosen.
    const std::vector<std::uint8_t> full = picture->jpegData(1.0);
    const std::vector<std::uint8_t> thumb = thumbnailJpeg(picture);
    if (full.empty() || thumb.empty())
        return files;
    const std::string folder = platform::DeviceRoot::temporaryDirectory();
    std::lock_guard lock(namingMutex());
    const std::string base = freeStampIn(folder);
    files.name = base + ".jpg";
    files.fullPath = folder + "/" + files.name;
    files.thumbPath = folder + "/" + base + "_s.jpg";
    files.written = writeBoth(files.fullPath, bytesOf(full), files.thumbPath, bytesOf(thumb));
    return files;
}

// A received picture fetched again: the bytes as they came as stamp_l.jpg,
// its thumbnail as stamp.jpg. Bytes that are no picture (or too large a one)
// write nothing.
PictureFiles writeFetchedPicture(const platform::Data& bytes)
{
    PictureFiles files;
    // The thumbnail doubles as the test of the bytes, so it has to come before any file is
    // written.
    const std::vector<std::uint8_t> thumb
        = picturecheck::thumbnailJpeg(bytes, "team chat picture fetched again", TeamInfoViewController::kThumbnailSide);
    if (thumb.empty())
        return files;
    const std::string folder = platform::DeviceRoot::temporaryDirectory();
    std::lock_guard lock(namingMutex());
    const std::string base = freeStampIn(folder);
    // In contrast to an own picture, the plain stamp.jpg is the thumbnail here and the full
    // picture carries the suffix. The name kept in the row is stamp.jpg in both cases.
    files.name = base + ".jpg";
    files.fullPath = folder + "/" + base + "_l.jpg";
    files.thumbPath = folder + "/" + files.name;
    files.written = writeBoth(files.fullPath,
                              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                              files.thumbPath, bytesOf(thumb));
    return files;
}

// Builds the receiver text for the upload. The empty indentation puts it on one line: group 42
// gives {"ids":"42","send_type":"group"}, with the id as a string, not as a list.
std::string contactsText(const std::string& groupId)
{
    Json::Value contacts(Json::objectValue);
    contacts["send_type"] = "group";
    contacts["ids"] = groupId;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, contacts);
}

// Writes what a fetch brought (or that it failed) into the rows of `key`
// and lets an open chat reload.
void storeFetchOutcome(const std::string& url, const std::string& key, const PictureFiles& files,
                       const std::weak_ptr<TeamInfoViewController>& screen)
{
    if (files.written)
        picturecheck::stored(url);
    else
        teamcontrols::topToast(TeamInfoViewController::kRefetchFailedText);
    // A failure puts the address back as the image path, empties the large path and the name, and
    // sets the mark to 2, so that a later retry still finds the address in the row. A success
    // replaces the address with the thumbnail's path and sets 1.
    Store::updateMessagesWithImagePathOriginalImagePathImageNameFailExtension(
        files.written ? files.thumbPath : url, files.written ? files.fullPath : "", files.written ? files.name : "",
        files.written ? "1" : "2", key);
    // The rows are updated even when the chat has been closed meanwhile; only the reload needs the
    // screen. It comes after the update because it has to show the new values.
    if (auto chat = screen.lock())
        chat->refreshChatMessagesNotification(nullptr);
}

// Fetches one received picture again; the helper lives until it reports.
class PictureRefetch : public DownloadHelperDelegate {
public:
    PictureRefetch(std::string url, std::string key, std::weak_ptr<TeamInfoViewController> screen)
        : m_url(std::move(url)), m_key(std::move(key)), m_screen(std::move(screen))
    {
    }

    static void start(std::string url, std::string key, std::weak_ptr<TeamInfoViewController> screen)
    {
        // A person's retry is heard even while the address rests; one that
        // brought no picture twice is not fetched again.
        if (!picturecheck::beginFetch(url, picturecheck::Asker::Person)) {
            // A refused fetch goes through the same path as a failed download: the person sees the
            // toast and the rows carry the failure mark, though no helper was started.
            storeFetchOutcome(url, key, {}, screen);
            return;
        }
        auto helper = DownloadHelper::initWithUrl(url);
        helper->setDelegate(std::make_shared<PictureRefetch>(url, std::move(key), std::move(screen)));
        // The helper is put into the set before it starts, because it may report a failure from
        // inside start, and release must then find it there. The set also keeps it alive once this
        // function has returned.
        running().insert(helper);
        // An address that cannot be fetched (not http or https) fails inside.
        helper->start();
    }

    void didReceiveData(DownloadHelper& helper, const platform::Data& data) override
    {
        // The worker gets its own copy of the bytes, since the reference is only good for this
        // callback and the helper is let go below.
        auto bytes = std::make_shared<platform::Data>(data);
        // The address, the key and the screen are copied into the second step, not reached through
        // this object, which may be gone by the time the worker is done. Bytes that gave no
        // picture arrive there as files not written and are stored as a failure.
        platform::RunLoop::main().runOnWorkerWithResult(
            [bytes] { return writeFetchedPicture(*bytes); },
            [url = m_url, key = m_key, screen = m_screen](PictureFiles files) {
                storeFetchOutcome(url, key, files, screen);
            });
        release(helper);
    }

    void dataDownloadFailed(DownloadHelper& helper, const std::string& reason) override
    {
        NSLOGEX("%s", reason.c_str());
        // The helper's size verdict and byte count are read here, while it is still held; release
        // comes last.
        picturecheck::fetchFailed(m_url, helper.answerTooLarge(), helper.bytesBrought());
        storeFetchOutcome(m_url, m_key, {}, m_screen);
        release(helper);
    }

private:
    static std::set<std::shared_ptr<DownloadHelper>>& running()
    {
        static std::set<std::shared_ptr<DownloadHelper>> helpers;
        return helpers;
    }

    // Takes the helper out of the running set without destroying it at once. It compares addresses
    // because the callback hands over a reference, not the shared pointer that the set holds.
    static void release(DownloadHelper& helper)
    {
        for (auto it = running().begin(); it != running().end(); ++it)
            if (it->get() == &helper) {
                // Let go on a later pass: the helper is inside its callback.
                platform::RunLoop::main().post([keep = *it] { });
                // The posted copy already holds the helper, so erasing drops only the set's share.
                // The iterator is invalid from here on, hence the return right after it.
                running().erase(it);
                return;
            }
    }

    std::string m_url;
    std::string m_key;
    std::weak_ptr<TeamInfoViewController> m_screen;
};

} // namespace

// Rows under a touch and records by id.

std::optional<ui::IndexPath> TeamInfoViewController::rowUnderTouch(const ui::GestureRecognizer& recognizer) const
{
    if (!tableV)
        return std::nullopt;
    const auto found = tableV->indexPathForRowAtPoint(recognizer.locationInView(tableV.get()));
    // The table may still show rows of an earlier load while chatArray has already become shorter.
    // With this check, callers can index chatArray with the result; they get no value for a touch
    // outside the rows.
    if (!found || found->row < 0 || found->row >= static_cast<int>(chatArray.size()))
        return std::nullopt;
    return found;
}

TeamChatRecord TeamInfoViewController::recordWithMessageId(const std::string& messageId) const
{
    // Without this check an empty id would match the first record that has no id. The sheet
    // actions rely on it: they clear their stored id after use, so a repeated call finds nothing.
    if (messageId.empty())
        return nullptr;
    for (const TeamChatRecord& record : chatArray)
        if (record && record->message_id == messageId)
            return record;
    return nullptr;
}

// Copy menu.

bool TeamInfoViewController::canPerformAction(std::string_view action) const
{
    if (action == kCopyAction)
        return true;
    return RootViewController::canPerformAction(action);
}

void TeamInfoViewController::longPressGestureRecognizer(ui::GestureRecognizer& recognizer)
{
    const auto row = rowUnderTouch(recognizer);
    if (!row)
        return;
    // The row is remembered even when the checks below end the method without a menu; copyAction
    // does not use it but goes by pressedRecord.
    path = row;
    const TeamChatRecord record = chatArray[row->row];
    ui::TableViewCell* cell = tableV->cellForRowAtIndexPath(*row);
    if (!record || !record->textView || !cell)
        return;
    // The menu copies this record's text whatever the rows are by then.
    pressedRecord = record;
    becomeFirstResponder();

    // The menu is shared and can outlive this screen, so its action holds the screen weakly and
    // does nothing once the screen is gone.
    std::weak_ptr<TeamInfoViewController> weak = self();
    auto& menu = ui::MenuController::sharedMenuController();
    menu.setMenuItems({ { kCopyTitle, kCopyAction, [weak] {
                             if (auto screen = weak.lock())
                                 screen->copyAction();
                         } } });
    menu.setArrowDirection(ui::MenuArrowDirection::Down);
    // The arrow aims at a small box of 20 by 20 in the cell's own coordinates, starting 20 to the
    // right of the text's left edge.
    menu.setTargetRectInView({ record->textView->frame().x() + 20, 33, 20, 20 },
                             std::static_pointer_cast<ui::View>(cell->shared_from_this()));
    menu.setMenuVisible(true, true);
}

// Copies the text of the bubble that was pressed last. A reload of chatArray between the press and
// the tap changes nothing, because the record itself is held.
void TeamInfoViewController::copyAction()
{
    if (pressedRecord && pressedRecord->textView)
        platform::Pasteboard::generalPasteboard().setString(pressedRecord->textView->text());
}

// Viewer.

void TeamInfoViewController::largerImage(ui::GestureRecognizer& recognizer)
{
    const auto row = rowUnderTouch(recognizer);
    if (!row || !chatArray[row->row])
        return;
    const std::string large = chatArray[row->row]->imagePath_l;

    // The placeholder is loaded in every case: it is shown when the file is missing and also when
    // the file is there but its header gives no size.
    std::shared_ptr<ui::Image> picture = SkinManager::getImageWithName("team_fail_image.png");
    std::optional<gfx::Size> stored;
    const bool exists = !large.empty() && Utility::isFileExistAtPath(large);
    if (exists) {
        NSLOGEX("图像存在。");
        // The header gives the viewer its size; a worker decodes the copy
        // shown, at the viewer's size.
        stored = picturecheck::storedSize(large, gfx::ImageKind::Photo);
    } else {
        NSLOGEX("图像不存在。");
    }
    if (!picture)
        picture = ui::Image::empty();
    // Saving writes the stored picture itself, decoded whole, not the copy
    // shown; a stored file whose header does not read is still that file,
    // never the placeholder.
    selectedImage = exists ? nullptr : picture;
    viewedPicturePath = exists ? large : std::string();
    // The width is the picture's own, capped at 320. A stored picture 200 wide gives w = 200 and
    // starts at x = (320 - 200) / 2 = 60; one 1000 wide gives w = 320 and starts at x = 0.
    const double w = std::min(stored ? stored->width : static_cast<double>(picture->pixelWidth()), kViewerWidth);

    const ui::Size screen = ui::Screen::main().bounds().size;
    // An earlier viewer is taken off first: replacing the pointer alone would leave the old view
    // in its parent, under the new one.
    if (pkView)
        pkView->removeFromSuperview();
    pkView = std::make_shared<ui::View>(ui::Rect { 0, 0, screen.width, screen.height });
    pkView->setBackgroundColor(ui::Color::black());
    view()->addSubview(pkView);

    auto pictureView = std::make_shared<ui::ImageView>(
        ui::Rect { (kViewerWidth - w) / 2, kTitleBarHeight, w, screen.height - 64 });
    if (stored)
        picturecheck::showIn(pictureView, large, gfx::ImageKind::Photo, { w, screen.height - 64 });
    else
        pictureView->setImage(picture);
    pictureView->setContentMode(ui::ContentMode::ScaleAspectFit);
    pictureView->setBackgroundColor(ui::Color::clear());
    pkView->addSubview(pictureView);

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, screen.width, kTitleBarHeight });
    bar->setImage(SkinManager::getImageWithName("title_bar.png"));
    // The back and save buttons sit inside this image view, so it has to accept touches for them
    // to receive any.
    bar->setUserInteractionEnabled(true);
    pkView->addSubview(bar);

    auto back = backButton();
    back->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { restoreImage(); });
    bar->addSubview(back);

    auto save = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { screen.width - 65, 7, 48, 26 });
    save->setBackgroundImage(SkinManager::getImageWithName("team_larger_image_normal.png"), ui::Normal);
    save->setBackgroundImage(SkinManager::getImageWithName("team_larger_image_selected.png"), ui::Selected);
    save->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { sheetActionTwo(); });
    bar->addSubview(save);

    auto title = std::make_shared<ui::Label>(ui::Rect { 70, 4, 180, 36 });
    title->setText(group_name);
    title->setFont(ui::Font::boldSystem(18));
    title->setTextColor(ui::Color::white());
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(ui::Color::clear());
    bar->addSubview(title);

    functionViewWillHide();
    if (textView)
        textView->resignFirstResponder();
    if (tableV && tRecognizer)
        tableV->removeGestureRecognizer(tRecognizer.get());
}

// Closes the viewer by taking its view off. selectedImage and viewedPicturePath keep their values
// until the next picture is opened or picked.
void TeamInfoViewController::restoreImage()
{
    if (pkView)
        pkView->removeFromSuperview();
}

// The save button does not save directly; it offers the choice in a sheet first, told apart from
// the resend and fetch sheets by its tag.
void TeamInfoViewController::sheetActionTwo()
{
    showPictureSheet(kSaveToPhoneText, kSaveImageSheetTag);
}

void TeamInfoViewController::savedPhotosAlbum()
{
    std::weak_ptr<TeamInfoViewController> weak = self();
    // Shared by both branches below. It is copied into the worker's second step, so it holds the
    // screen weakly; the picture is still written if the viewer's screen closes, only the toast is
    // dropped.
    auto write = [weak](const std::shared_ptr<ui::Image>& picture) {
        ui::imageWriteToSavedPhotosAlbum(picture, [weak](bool failed) {
            if (auto screen = weak.lock())
                screen->imageDidFinishSavingWithErrorContextInfo(failed);
        });
    };
    // An empty path means that largerImage found no stored file, so the image it showed in its
    // place is written.
    if (viewedPicturePath.empty()) {
        write(selectedImage);
        return;
    }
    // The stored picture at its own size, decoded on a worker within the
    // photo cap.
    platform::RunLoop::main().runOnWorkerWithResult(
        [path = viewedPicturePath] {
            const auto bytes = platform::Files::read(path);
            if (!bytes)
                return ui::Image::empty();
            return gfx::Image::decode(
                { reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size() }, gfx::ImageKind::Photo, {});
        },
        [write](std::shared_ptr<ui::Image> picture) { write(picture); });
}

void TeamInfoViewController::imageDidFinishSavingWithErrorContextInfo(bool failed)
{
    teamcontrols::topToast(failed ? kSaveFailedText : kSavedText);
}

// Picking.

void TeamInfoViewController::showImageViewController()
{
    if (!ui::ImagePickerController::isSourceTypeAvailable(platform::ImageSource::PhotoLibrary))
        return;
    auto picker = ui::ImagePickerController::create();
    picker->setAllowsEditing(false);
    picker->setSourceType(platform::ImageSource::PhotoLibrary);
    picker->setDelegate(this);
    // Kept so that doneButtonAction can dismiss the picker later, when it is called from a button
    // and has no picker passed to it.
    imagePC = picker;
    presentViewController(picker, true);
}

// Unlike the photo library, which does nothing when it is unavailable, a missing camera is
// reported to the person in an alert.
void TeamInfoViewController::showCameraController()
{
    if (!ui::ImagePickerController::isSourceTypeAvailable(platform::ImageSource::Camera)) {
        auto alert = ui::AlertView::initWithTitle(localizedString("CVNote"), kNoCameraText, this, localizedString("CVOK"));
        alert->show();
        return;
    }
    auto picker = ui::ImagePickerController::create();
    picker->setAllowsEditing(false);
    picker->setSourceType(platform::ImageSource::Camera);
    picker->setDelegate(this);
    imagePC = picker;
    presentViewController(picker, true);
}

void TeamInfoViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker)
{
    picker.dismissViewControllerAnimated(true);
}

void TeamInfoViewController::navigationControllerWillShowViewControllerAnimated(ui::NavigationController& navigation,
                                                                               ui::ViewController& screen, bool)
{
    // The cast gives null for a navigation controller that is not a picker, which then takes the
    // full-screen branch.
    auto* picker = dynamic_cast<ui::ImagePickerController*>(&navigation);
    const bool ownSource = picker
        && (picker->sourceType() == platform::ImageSource::PhotoLibrary
            || picker->sourceType() == platform::ImageSource::Camera);
    // The first two screens of the picker get an opaque bar with the content below it. From the
    // third on, the content runs full screen under a translucent bar.
    if (ownSource && navigation.viewControllers().size() <= 2) {
        screen.setWantsFullScreenLayout(false);
        navigation.navigationBar().setTranslucent(false);
    } else {
        screen.setWantsFullScreenLayout(true);
        navigation.navigationBar().setTranslucent(true);
    }
}

void TeamInfoViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                                                const ui::PickedMedia& info)
{
    // The picture is turned upright once, here, so that the preview, the stored JPEG and the
    // thumbnail all start from the same upright pixels.
    selectedImage = fixOrientationWithImage(info.originalImage);
    imagePC = std::static_pointer_cast<ui::ImagePickerController>(picker.shared_from_this());
    if (!selectedImage || selectedImage->isEmpty())
        return;

    // A camera picture is stored and sent at once. A picture from the library gets a preview first
    // and is sent only when Done is pressed. imagePC is set before this because doneButtonAction
    // dismisses through it.
    if (picker.sourceType() == platform::ImageSource::Camera) {
        doneButtonAction();
        return;
    }
    if (picker.sourceType() != platform::ImageSource::PhotoLibrary)
        return;

    const ui::Size screen = ui::Screen::main().bounds().size;
    if (tempLargerView)
        tempLargerView->removeFromSuperview();
    tempLargerView = std::make_shared<ui::View>(ui::Rect { 0, 0, screen.width, screen.height });
    tempLargerView->setBackgroundColor(ui::Color::black());

    // Same centring as in the viewer: a picture 240 wide gets p = 240 and x = 40. The top of 64 is
    // the bar's offset of 20 plus its height of 44.
    const double p = std::min(static_cast<double>(selectedImage->pixelWidth()), kViewerWidth);
    auto preview = std::make_shared<ui::ImageView>(ui::Rect { (kViewerWidth - p) / 2, 64, p, screen.height - 64 });
    preview->setImage(selectedImage);
    preview->setContentMode(ui::ContentMode::ScaleAspectFit);
    preview->setBackgroundColor(ui::Color::clear());
    tempLargerView->addSubview(preview);

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 20, screen.width, kTitleBarHeight });
    bar->setImage(SkinManager::getImageWithName("team_send_image_bg.png"));
    bar->setUserInteractionEnabled(true);
    tempLargerView->addSubview(bar);

    auto back = backButton();
    back->setTitleColor(ui::Color::white(), ui::Normal);
    back->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { cancelButtonAction(); });
    bar->addSubview(back);

    auto done = teamcontrols::barTextButton({ screen.width - 65, 7, 60, 32 }, localizedString("CVDone"));
    done->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { doneButtonAction(); });
    bar->addSubview(done);

    // The preview lies inside the picker's own view, so taking it off shows the library again and
    // dismissing the picker removes both.
    picker.view()->addSubview(tempLargerView);
}

// Goes back to the library for another choice: the picker stays open, and picking again replaces
// selectedImage.
void TeamInfoViewController::cancelButtonAction()
{
    if (tempLargerView)
        tempLargerView->removeFromSuperview();
}

// Redraws the picture so that its pixels are upright without an orientation mark. Null, empty and
// already upright pictures come back as the same object. The steps apply to the drawn picture in
// reverse order: it is placed, then mirrored, then turned, then flipped into the bitmap.
std::shared_ptr<ui::Image> TeamInfoViewController::fixOrientationWithImage(const std::shared_ptr<ui::Image>& image)
{
    if (!image || image->isEmpty() || image->orientation() == ImageOrientation::Up)
        return image;
    const ui::Size size = image->size();
    const double w = size.width;
    const double h = size.height;
    // The size is that of the picture as seen, so for a sideways picture w and h are already
    // swapped against the stored rows and columns.
    auto context = gfx::DrawingContext::createBitmap(size, image->scale());
    // The steps below are those of a drawing space whose y axis points up, as
    // the picture's own does: turn the bitmap's y-down space over once.
    context->translate(0, h);
    context->scaleBy(1, -1);

    const ImageOrientation o = image->orientation();
    // Each turn goes about the origin and would carry the picture out of the bitmap; the shift
    // written before it brings it back. For Left, a quarter turn takes (x, y) to (-y, x), and the
    // shift by w makes it (w - y, x).
    switch (o) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
        context->translate(w, h);
        context->rotate(std::numbers::pi);
        break;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
        context->translate(w, 0);
        context->rotate(std::numbers::pi / 2);
        break;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
        context->translate(0, h);
        context->rotate(-std::numbers::pi / 2);
        break;
    default:
        break;
    }
    // Mirroring negates x, so a shift by the drawn width has to go with it. For the sideways cases
    // that width is h, not w, because this step happens in the frame before the turn.
    switch (o) {
    case ImageOrientation::UpMirrored:
    case ImageOrientation::DownMirrored:
        context->translate(w, 0);
        context->scaleBy(-1, 1);
        break;
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        context->translate(h, 0);
        context->scaleBy(-1, 1);
        break;
    default:
        break;
    }
    const bool sideways = o == ImageOrientation::Left || o == ImageOrientation::Right
        || o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
    // The rectangle is in the stored picture's frame. For Right with w = 3000 and h = 4000 it is
    // 4000 by 3000; the stored corner (0, 0) then lands at (3000, 0), the upper right, and (4000,
    // 0) at (3000, 4000), the lower right.
    const ui::Rect rect = sideways ? ui::Rect { 0, 0, h, w } : ui::Rect { 0, 0, w, h };
    // A bitmap lands with its first row at the rectangle's upper edge.
    context->translate(0, rect.height());
    context->scaleBy(1, -1);
    // The orientation mark is set to Up for drawing, or the picture would be turned a second time
    // on top of the steps above.
    context->drawImage(*image->withOrientation(ImageOrientation::Up), rect);
    return gfx::DrawingContext::finishImage(std::move(context));
}

// Caps each side by itself and enlarges nothing: a side already below kThumbnailSide stays as it
// is. It uses no object state, so the worker can call it.
ui::Size TeamInfoViewController::thumbnailSizeOf(ui::Size pictureSize)
{
    return { std::min(pictureSize.width, kThumbnailSide), std::min(pictureSize.height, kThumbnailSide) };
}

void TeamInfoViewController::doneButtonAction()
{
    if (imagePC)
        imagePC->dismissViewControllerAnimated(true);
    // The worker holds its own reference, so a later pick that replaces selectedImage does not
    // change the picture being written.
    const std::shared_ptr<ui::Image> picture = selectedImage;
    if (!picture || picture->isEmpty())
        return;
    std::weak_ptr<TeamInfoViewController> weak = self();
    platform::RunLoop::main().runOnWorkerWithResult([picture] { return writeOwnPicture(picture); },
                                                    [weak](PictureFiles files) {
                                                        auto screen = weak.lock();
                                                        if (!files.written) {
                                                            NSLOGEX("图片保存失败。");
                                                            return;
                                                        }
                                                        // With the chat closed nobody can store the row, so
                                                        // nothing is sent either.
                                                        if (!screen)
                                                            return;
                                                        // These three are set before the call because
                                                        // imageHandleWithPathName takes the row's paths and
                                                        // name from the members; its arguments serve only
                                                        // for reading the file and naming the upload.
                                                        screen->imageNameLocal = files.name;
                                                        screen->imageLocalPath = files.fullPath;
                                                        screen->imageLocalPath_s = files.thumbPath;
                                                        screen->imageHandleWithPathName(files.fullPath, files.name);
                                                    });
}

// Storing and sending.

void TeamInfoViewController::imageHandleWithPathName(const std::string& filePath, const std::string& name)
{
    const double now = platform::Clock::now();
    char seconds[64];
    // The time is stored as text with six decimals: 1000.5 becomes 1000.500000.
    std::snprintf(seconds, sizeof seconds, "%lf", now);
    std::string msgId = Utility::generateUuidString();
    if (msgId.size() > kLongestOwnId)
        msgId = msgId.substr(0, kOwnIdLength);

    // An empty path would match every row without a picture.
    if (!imageLocalPath_s.empty())
        Store::deleteMessagesWithImagePath(imageLocalPath_s);
    // The file is read before the row is inserted because the result decides the row's mark: 1
    // when it could be read, 2 when not. The row goes in before the upload, so that a failure
    // reported later finds it by its id.
    const std::optional<std::string> bytes = platform::Files::read(filePath);
    Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "", "", "", seconds, Utility::stringFromDateFormat(now, "yyyy-MM-dd HH:mm:ss"), msgId, "", "1", "2", group_id,
        Utility::getSelfName(), bytes ? "1" : "2", imageLocalPath_s, imageLocalPath, imageNameLocal);

    refreshChatMessagesNotification(nullptr);
    if (!chatArray.empty() && tableV) {
        tableV->reloadData();
        scrollToLastRow();
    }
    // A picture whose file has gone is not uploaded empty: its row shows
    // the mark at once.
    if (!bytes) {
        NSLOGEX("图像不存在。");
        return;
    }

    IProjectTeam::sendImageRequestStruct request;
    // The span borrows the bytes and owns nothing, so `bytes` has to stay alive until sendImage
    // has returned.
    request.file_data = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                                      bytes->size());
    request.file_name = name;
    request.file_length = static_cast<int>(bytes->size());
    request.contacts = contactsText(group_id);
    // The same id as in the row: receiveImage gets it back as msg_id and uses it to mark that row
    // when sending failed.
    request.msg_id = msgId;
    ProjectTeamAdapter::sharedProjectTeamAdapter()->sendImage(request);
}

// Acts on failures only. The row was stored with mark 1 before the upload, so a success has
// nothing to change; a missing errorCode counts as 0.
void TeamInfoViewController::receiveImage(const platform::Notification& notification)
{
    const long long result = userInfoResultCode(notification.userInfo);
    const long long error = userInfoInt(notification.userInfo, "errorCode").value_or(0);
    if (result == 0 && error == 0)
        return;
    const std::string msgId = userInfoText(notification.userInfo, "msg_id");
    if (msgId.empty())
        return;
    // The cached entry of this message is dropped before the reload, so that the row is not shown
    // from its state before the failure.
    m_msgViewCacne.erase(msgId);
    Store::updateMessagesWithMsg_idFailFlag(msgId, "2");
    refreshChatMessagesNotification(nullptr);
}

// Sending and fetching again.

void TeamInfoViewController::showPictureSheet(const char* title, int tag)
{
    auto sheet = std::make_shared<ui::ActionSheet>("", this, localizedString("CVCancel"), "",
                                                   std::vector<std::string> { title });
    sheet->setTag(tag);
    sheet->showInView(*view());
}

void TeamInfoViewController::resendImage(ui::GestureRecognizer& recognizer)
{
    // A recognizer reports several states during one gesture; reacting to the end alone opens one
    // sheet for each press.
    if (recognizer.state() != ui::GestureState::Ended)
        return;
    resendIndexPath = rowUnderTouch(recognizer);
    if (!resendIndexPath)
        return;
    // The id is kept for the sheet's answer because the chat can reload while the sheet is open,
    // and the row number may then belong to another message.
    resendMessageId = chatArray[resendIndexPath->row]->message_id;
    showPictureSheet(kResendText, kResendImageSheetTag);
}

void TeamInfoViewController::resendImageSheetAction()
{
    // The row pressed, wherever it is now; nothing when it has gone.
    const TeamChatRecord record = recordWithMessageId(resendMessageId);
    resendMessageId.clear();
    // The image path is what imageHandleWithPathName deletes the old row by. Without one the old
    // row would stay beside the new one.
    if (!record || record->imagePath.empty())
        return;
    // Puts the members back to the pressed picture, since they may still describe the one sent
    // last. The stored files are used again; nothing is encoded or renamed.
    imageLocalPath = record->imagePath_l;
    imageLocalPath_s = record->imagePath;
    imageNameLocal = record->imageName;
    imageHandleWithPathName(record->imagePath_l, record->imageName);
}

// Counterpart of resendImage for a received picture: it remembers the message and asks;
// redownloadImageSheetAction does the fetching.
void TeamInfoViewController::redownloadImage(ui::GestureRecognizer& recognizer)
{
    if (recognizer.state() != ui::GestureState::Ended)
        return;
    redownloadIndexPath = rowUnderTouch(recognizer);
    if (!redownloadIndexPath)
        return;
    redownloadMessageId = chatArray[redownloadIndexPath->row]->message_id;
    showPictureSheet(kRefetchText, kRedownloadImageSheetTag);
}

void TeamInfoViewController::redownloadImageSheetAction()
{
    const TeamChatRecord record = recordWithMessageId(redownloadMessageId);
    redownloadMessageId.clear();
    m_msgViewCacne.clear();
    // The key names the rows to update: an empty one would name every row
    // without one.
    if (!record || record->extension.empty())
        return;
    // For a picture whose fetch failed, imagePath holds the address, as storeFetchOutcome leaves
    // it there. The extension is the key by which the outcome finds its rows.
    PictureRefetch::start(record->imagePath, record->extension, self());
}
