/*
 * Drives the team chat screen through its picture handling: picking or photographing a picture,
 * uploading it, resending a refused one, fetching a received one again, viewing, saving and
 * copying text. The fixture prepares skin images and a server that accepts uploads, open() pushes
 * the real controller onto a navigation stack, and the tests then tap views as a user would.
 * Results are checked in several places, chiefly the message table, the chat's chatArray, the
 * temporary directory and the requests the server recorded. Uploads, fetches and decodes finish
 * later than the tap, so a test pumps the loop until a condition holds before it reads the
 * outcome. The menu, pasteboard and photo library are shared objects, so tests reset them or
 * compare against an earlier state.
 */
#include "app/teams/TeamInfoViewController.h"

#include "app/shell/UserInfo.h"

#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/Pasteboard.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/net/UrlConnection.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "tests/app/download/HostilePictures.h"
#include "tests/app/teams/TeamScreenFixture.h"
#include "tests/server/Codec.h"
#include "tests/support/PictureBytes.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <set>

namespace teampictures {

using namespace teamtest;
using Store = ProjectTeamDatabaseHandle;
using gfx::ImageOrientation;
using testserver::Response;
using ui::Driver;
using ui::ScreenDriver;

// Kept as text because the upload must send the group id as a JSON string, which the library test
// checks with isString().
constexpr const char* kTeam = "12";
constexpr const char* kTeamName = "移动办公项目组";
constexpr const char* kUploadPath = "/message/file.json";
// Differs from the grey of the other skin images, so one pixel read from the middle of the
// viewer's picture tells whether the placeholder is shown.
const ui::Color kFailPink = ui::Color::fromRGB255(250, 150, 200);

// A picture whose four quarters differ, so any turn or mirror shows.
std::shared_ptr<ui::Image> quarters(int w, int h)
{
    auto context = gfx::DrawingContext::createBitmap({ double(w), double(h) }, 1, true);
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    context->fillRect({ 0, 0, hw, hh }, ui::Color::fromRGB255(220, 30, 30));
    context->fillRect({ hw, 0, w - hw, hh }, ui::Color::fromRGB255(30, 200, 30));
    context->fillRect({ 0, hh, hw, h - hh }, ui::Color::fromRGB255(30, 30, 220));
    context->fillRect({ hw, hh, w - hw, h - hh }, ui::Color::fromRGB255(240, 220, 20));
    return gfx::DrawingContext::finishImage(std::move(context));
}

// A JPEG carrying the orientation tag `exifTag` (1 to 8).
std::string taggedJpeg(int w, int h, int exifTag)
{
    // Encoding is lossy, so pictures made here are compared by size or by file bytes, not with
    // samePixels().
    const auto jpeg = quarters(w, h)->jpegData(0.9);
    const std::uint8_t exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                  0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(exifTag), 0, 0, 0, 0, 0, 0, 0, 0 };
    // The first two bytes are the JPEG start marker, which has to stay in front; the orientation
    // block goes straight after it and the rest of the encoded picture follows unchanged.
    std::string out(jpeg.begin(), jpeg.begin() + 2);
    out.append(std::begin(exif), std::end(exif));
    out.append(jpeg.begin() + 2, jpeg.end());
    return out;
}

// The outer code stays 0 whatever the argument, so uploadAnswer(1) is a well-formed reply whose
// refusal shows only in the inner result_code. The upload tests use 0 for accepted and 1 for
// refused.
std::string uploadAnswer(int resultCode)
{
    return R"({"code":0,"msg":"ok","zumet":{"result_code":)" + std::to_string(resultCode)
        + R"(,"desc":"d","result":{"event_id":77}}})";
}

// Exact comparison in pixels, with no tolerance for encoding loss. The size check comes first
// because the loops take their bounds from a alone, and reading b at those positions needs b to be
// just as large.
bool samePixels(const ui::Image& a, const ui::Image& b)
{
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return false;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y)))
                return false;
    return true;
}

// Shared ground for the chat tests. It holds the navigation stack that keeps the opened chat alive
// and a recorder of upload notifications, and its helpers look for views by position or message
// id, since the tests have no other handle on them.
class TeamChatPicturesTest : public TeamScreenTest {
protected:
    void SetUp() override
    {
        TeamScreenTest::SetUp();
        // Written before open() builds the chat, so the screen finds its images when it loads.
        // They share one grey because no test looks at their colour.
        for (const char* name : { "team_time_bg.png", "left_bubble.png", "right_bubble.png", "team_image_send_fail.png",
                                  "team_send_image_bg.png", "team_larger_image_normal.png",
                                  "team_larger_image_selected.png", "team_input_back_ground.png",
                                  "team_add_button_normal.png", "team_send_button_normal.png" })
            writeSkinImage(name, ui::Color::fromRGB255(120, 120, 120), { 30, 30 });
        // The placeholder is 60 wide, and the viewer test relies on that: centred on a 320 wide
        // screen it starts at (320 - 60) / 2 = 130.
        writeSkinImage("team_fail_image.png", kFailPink, { 60, 45 });
        platform::UserDefaults::standard().setObjectForKey("张伟", "kName");
        // The standing answer accepts uploads. Answers a test queues with server.script() are used
        // up first, after which this route applies again; the resend tests depend on that to
        // refuse the first try and accept the next.
        server.route("POST", kUploadPath, Response::json(uploadAnswer(0)));
    }

    void TearDown() override
    {
        // The menu controller outlives the fixture, so a menu left open by one test would
        // otherwise still be visible in the next.
        ui::MenuController::sharedMenuController().reset();
        TeamScreenTest::TearDown();
    }

    // Puts a chat on screen and returns once the layout has settled. It may be called repeatedly
    // in one test: the team is stored only when missing, while the navigation stack is built
    // afresh each time. Messages stored before the call are on screen when it returns; later ones
    // need refreshChatMessagesNotification().
    std::shared_ptr<TeamInfoViewController> open()
    {
        if (Store::selectGroupWithGroup_id(kTeam).empty())
            storeTeam(kTeam, kTeamName, "1700000000", "0", 2);
        // An empty root lies under the chat, so the chat can be popped again at the end of a case.
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ScreenDriver::show(*window, navigation);
        auto chat = TeamInfoViewController::initWithGroupIDGroupName(kTeam, kTeamName);
        navigation->pushViewController(chat, false);
        ScreenDriver::settle();
        return chat;
    }

    // The ASSERT lines return from this helper only, so a failed write is reported but the calling
    // test goes on.
    static void addPhoto(const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(platform::Files::makeDirectories(platform::PhotoLibrary::folder()));
        ASSERT_TRUE(platform::Files::writeAtomically(platform::PhotoLibrary::folder() + "/" + name, bytes));
    }

    // Gives null both when nothing is presented and when the presented screen is something other
    // than a picker, which lets tests use it to check that the picker has closed.
    static ui::ImagePickerController* picker(TeamInfoViewController& chat)
    {
        return dynamic_cast<ui::ImagePickerController*>(ScreenDriver::presentedScreen(chat));
    }

    // Taps a library picture and waits for its decode on a worker.
    static void tapLibraryPicture(TeamInfoViewController& chat, std::size_t index)
    {
        ui::ImagePickerController* shown = picker(chat);
        ASSERT_NE(shown, nullptr);
        // Guards the index below; the thumbnail list holds only what was in the library folder
        // when the picker read it.
        ASSERT_GT(shown->thumbnailViews().size(), index);
        Driver::tapView(*shown->thumbnailViews()[index]);
        // The confirmation view can be inspected only after the decode has finished, so the helper
        // does not return while one is pending.
        ASSERT_TRUE(test::pumpUntil([&] { return shown->decodesPending() == 0; }));
    }

    // Tells the two buttons of the confirmation view apart by position: the back button starts at
    // x = 0, done lies beyond x = 200 on the 320 wide screen. Null means the view was not made or
    // is no longer attached; the superview check matters because tempLargerView stays set after
    // going back.
    static ui::Button* doneButton(TeamInfoViewController& chat)
    {
        if (!chat.tempLargerView || !chat.tempLargerView->superview())
            return nullptr;
        for (ui::Button* b : Driver::findAll<ui::Button>(*chat.tempLargerView))
            if (b->frame().x() > 200)
                return b;
        return nullptr;
    }

    // Waits until the worker's files are stored and `uploads` reached the server.
    bool uploaded(std::size_t uploads)
    {
        // The count is a total since the fixture was built, because imagePosts is not cleared
        // between uploads: after two pictures, a resend is awaited with uploaded(3). The empty
        // command queue shows that no upload is still running, and the request count is read once
        // the wait has ended.
        return test::pumpUntil([&] {
            return imagePosts.posts.size() >= uploads && ManagerModule::sharedManagerModule()->commandCount() == 0;
        }) && requestsTo(kUploadPath) >= uploads;
    }

    // Opens the library, taps its first picture and presses done.
    void pickFromLibrary(TeamInfoViewController& chat, std::size_t index = 0)
    {
        chat.showImageViewController();
        ScreenDriver::settle();
        ui::ImagePickerController* shown = picker(chat);
        ASSERT_NE(shown, nullptr);
        tapLibraryPicture(chat, index);
        ui::Button* done = doneButton(chat);
        ASSERT_NE(done, nullptr);
        Driver::sendControlEvent(*done, ui::TouchUpInside);
        ScreenDriver::settle();
    }

    static std::vector<std::string> tempFiles()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(platform::DeviceRoot::temporaryDirectory()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to compare with a
        // fixed list. A full picture's "stamp.jpg" sorts ahead of "stamp_s.jpg" because '.' comes
        // before '_'.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A copy of one stored picture message, unaffected by later database changes, so a test can
    // hold the failed state and compare it with what a resend leaves. In textType, "1" is a
    // picture in good order and "2" a failed one that carries the mark. imagePath names the
    // thumbnail and imagePathL the full picture, except that a failed received row keeps its web
    // address in imagePath.
    struct Row {
        std::string msgId, textType, imagePath, imagePathL, imageName, isSelf, actExtra;
    };
    // Reads the database and not the screen, so it can run ahead of what the chat shows. It sees
    // at most 100 messages of the team and keeps those whose msg_show_type is "2", the pictures.
    static std::vector<Row> pictureRows()
    {
        std::vector<Row> rows;
        for (const auto& m : Store::selectMessagesWithGroup_idLimitOffset(kTeam, 100, 0)) {
            if (userInfoText(m, "msg_show_type") != "2")
                continue;
            rows.push_back({ userInfoText(m, "msg_id"), userInfoText(m, "textType"), userInfoText(m, "imagePath"),
                             userInfoText(m, "imagePath_l"), userInfoText(m, "imageName"),
                             userInfoText(m, "msg_is_self"), userInfoText(m, "act_extra") });
        }
        return rows;
    }

    // Stores a picture from someone else whose download failed: msg_is_self is "0", textType is
    // "2", the address sits in imagePath and the large path is empty. The mark on such a row leads
    // to a new fetch, where the mark on one's own row leads to a new upload.
    static void storeReceivedFailure(const std::string& msgId, const std::string& url)
    {
        Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "", "", msgId, "1700000000.000000", "2023-11-14 22:13:20", msgId, "", "0", "2", kTeam, "李娜", "2", url, "",
            "");
    }

    // Stores a received text message. The default show type "1" gives an ordinary bubble; "0"
    // gives a notice, whose text offers no copy menu.
    static void storeText(const std::string& msgId, const std::string& text, const std::string& showType = "1")
    {
        Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "1013", text, "", "1700000000.000000", Utility::stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd HH:mm:ss"),
            msgId, "", "0", showType, kTeam, "李娜", "", "", "", "");
    }

    // Finds where a message stands on screen now. The answer is good only until the next reload,
    // as newer rows shift the others, and -1 means the chat has not yet picked the message up even
    // if the database holds it.
    static int rowOf(const TeamInfoViewController& chat, const std::string& msgId)
    {
        for (std::size_t i = 0; i < chat.chatArray.size(); ++i)
            if (chat.chatArray[i]->message_id == msgId)
                return static_cast<int>(i);
        return -1;
    }

    // Taps the failure mark of the row with `msgId` and presses the sheet's
    // first button, running `between` first.
    void pressMark(TeamInfoViewController& chat, const std::string& msgId, const std::function<void()>& between = {})
    {
        const int row = rowOf(chat, msgId);
        ASSERT_GE(row, 0);
        // The tap goes to a place on screen, so the row has to be scrolled into view before its
        // mark can be hit.
        chat.tableV->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Bottom, false);
        ui::ImageView& mark = *chat.chatArray[row]->failView;
        ASSERT_FALSE(mark.isHidden());
        Driver::tapView(mark);
        ASSERT_NE(ScreenDriver::presentedSheet(), nullptr);
        // Runs while the sheet is open, after the tap has chosen a row and before the button acts
        // on it. The row index and the mark are not used past this point, so the callback may
        // reload the chat and move the rows.
        if (between)
            between();
        ASSERT_TRUE(ScreenDriver::pressSheetButton(0));
    }

    std::shared_ptr<ui::NavigationController> navigation;
    // Starts listening when the fixture is built, ahead of the first upload, so no notification is
    // missed by the count in uploaded().
    test::PostRecorder imagePosts { { ProjectTeamAdapter::kSendImageNotification } };
};

TEST(TeamPictureOrientation, EveryOrientationGivesTheGraphicsLibrarysUprightPixels)
{
    // Six by four, not square, so a quarter turn also swaps width and height and a fix that
    // forgets the swap fails on size alone.
    const auto stored = quarters(6, 4);
    for (ImageOrientation o : { ImageOrientation::Down, ImageOrientation::Left, ImageOrientation::Right,
                                ImageOrientation::UpMirrored, ImageOrientation::DownMirrored,
                                ImageOrientation::LeftMirrored, ImageOrientation::RightMirrored }) {
        const auto tagged = stored->withOrientation(o);
        const auto fixed = TeamInfoViewController::fixOrientationWithImage(tagged);
        ASSERT_TRUE(fixed);
        // The turn has to be carried out in the pixels and the tag set back to Up; leaving the tag
        // would make a viewer turn the picture a second time.
        EXPECT_EQ(fixed->orientation(), ImageOrientation::Up) << int(o);
        EXPECT_TRUE(samePixels(*fixed, *tagged->upright())) << "orientation " << int(o);
        // Catches a fix that merely drops the tag: its pixels would equal the stored ones. With
        // four different quarters, none of the seven orientations leaves the picture as it was.
        EXPECT_FALSE(samePixels(*fixed, *stored)) << "orientation " << int(o);
    }
    // An upright picture comes back as the same object, so no redraw is spent on it.
    EXPECT_EQ(TeamInfoViewController::fixOrientationWithImage(stored), stored);
}

// The proportions are not kept. 2000 by 1500 becomes 100 by 100, 80 by 300 becomes 80 by 100 since
// only the height is over the cap, and 60 by 40 stays because small pictures are not enlarged.
TEST(TeamPictureThumbnail, EachSideIsCappedByItself)
{
    const struct {
        ui::Size picture, thumbnail;
    } cases[] = { { { 2000, 1500 }, { 100, 100 } }, { { 60, 40 }, { 60, 40 } }, { { 80, 300 }, { 80, 100 } } };
    for (const auto& c : cases)
        EXPECT_EQ(TeamInfoViewController::thumbnailSizeOf(c.picture), c.thumbnail)
            << c.picture.width << "x" << c.picture.height;
}

// Follows one picture the whole way: library, confirmation, files, database row, chat row and
// request body. The source is 640 by 960 with a turn tag, so an upright result must measure 960 by
// 640.
TEST_F(TeamChatPicturesTest, LibraryPickIsConfirmedStoredUprightShownAtOnceAndUploaded)
{
    const std::string jpeg = taggedJpeg(640, 960, 6); // "right"
    addPhoto("IMG_0001.JPG", jpeg);
    auto chat = open();
    // Through the panel's entry, as a user opens it.
    auto* entry = dynamic_cast<ui::Button*>(Driver::findByTag(*chat->scroll_View, TeamInfoViewController::kPanelFirstTag + 4));
    ASSERT_NE(entry, nullptr);
    Driver::sendControlEvent(*entry, ui::TouchUpInside);
    ScreenDriver::settle();
    ui::ImagePickerController* shown = picker(*chat);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->navigationBar().isTranslucent());
    ASSERT_EQ(shown->thumbnailViews().size(), 1u);
    tapLibraryPicture(*chat, 0);

    // The confirmation view over the picker, the preview at (0, 64).
    ASSERT_TRUE(chat->tempLargerView);
    // The view has to sit inside the picker's own view, since the picker covers the chat and a
    // view added to the chat would be hidden behind it.
    EXPECT_EQ(chat->tempLargerView->superview(), shown->view().get());
    auto* preview = Driver::findFirst<ui::ImageView>(*chat->tempLargerView);
    ASSERT_NE(preview, nullptr);
    // Fills the screen below the bar: 64 + 416 = 480.
    EXPECT_EQ(preview->frame(), (ui::Rect { 0, 64, 320, 416 }));
    // The file's pixels are 640 across, so 960 shows the picture is already turned at the preview
    // and not only when it is stored.
    EXPECT_EQ(chat->selectedImage->pixelWidth(), 960);

    Driver::sendControlEvent(*doneButton(*chat), ui::TouchUpInside);
    ScreenDriver::settle();
    EXPECT_EQ(picker(*chat), nullptr);
    // The files are written on a worker, so rows and files are read only after the upload is
    // through.
    ASSERT_TRUE(uploaded(1));

    const auto rows = pictureRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].textType, "1");
    EXPECT_EQ(rows[0].isSelf, "1");
    EXPECT_EQ(rows[0].msgId.size(), 18u);
    // Removes the four characters of ".jpg". The 14 that remain fit a yyyyMMddHHmmss time stamp,
    // which the naming test below uses to occupy names in advance.
    const std::string stamp = rows[0].imageName.substr(0, rows[0].imageName.size() - 4);
    EXPECT_EQ(stamp.size(), 14u);
    // A picture of one's own leaves exactly two files: the full one under the bare stamp and the
    // thumbnail with "_s". Fetched pictures are named differently, with "_l" on the full one and
    // the bare stamp on the thumbnail.
    EXPECT_EQ(tempFiles(), (std::vector<std::string> { stamp + ".jpg", stamp + "_s.jpg" }));
    EXPECT_EQ(rows[0].imagePathL, platform::DeviceRoot::temporaryDirectory() + "/" + stamp + ".jpg");
    const auto full = ui::Image::fromFile(rows[0].imagePathL);
    EXPECT_EQ(full->orientation(), ImageOrientation::Up);
    EXPECT_EQ(full->pixelWidth(), 960);
    EXPECT_EQ(full->pixelHeight(), 640);
    const auto thumb = ui::Image::fromFile(rows[0].imagePath);
    EXPECT_EQ(thumb->size(), (ui::Size { 100, 100 }));
    // Chat pictures are private to the app's user: reading and writing for the owner, nothing for
    // group or others.
    EXPECT_EQ(std::filesystem::status(rows[0].imagePathL).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // The row is the chat's last, shown before any answer could change it.
    ASSERT_FALSE(chat->chatArray.empty());
    EXPECT_EQ(chat->chatArray.back()->message_id, rows[0].msgId);
    EXPECT_TRUE(chat->chatArray.back()->failView->isHidden());

    const auto request = server.lastRequestTo(kUploadPath);
    // Checked before the pointer-like access below, which would be undefined on an absent request.
    ASSERT_TRUE(request);
    const auto parts = testserver::parseMultipart(request->body, *testserver::multipartBoundary(
                                                                     request->header("Content-Type").value_or("")));
    ASSERT_TRUE(parts);
    for (const char* name : { "token", "imei", "contacts", "file_audio" })
        EXPECT_NE(testserver::findPart(*parts, name), nullptr) << name;
    EXPECT_EQ(testserver::findPart(*parts, "token")->body, "Team-Screen-Token");
    Json::Value contacts;
    ASSERT_TRUE(Json::Reader().parse(testserver::findPart(*parts, "contacts")->body, contacts));
    EXPECT_EQ(contacts["send_type"].asString(), "group");
    // A number here would print the same under asString(), so the type is checked apart from the
    // value.
    EXPECT_TRUE(contacts["ids"].isString());
    EXPECT_EQ(contacts["ids"].asString(), kTeam);
    const testserver::FormPart* file = testserver::findPart(*parts, "file_audio");
    EXPECT_EQ(file->filename.value_or(""), stamp + ".jpg");
    // The server must receive the full picture exactly as stored, byte for byte, and not the
    // thumbnail. The field is called file_audio although it carries a picture.
    EXPECT_EQ(file->body, *platform::Files::read(rows[0].imagePathL));
}

TEST_F(TeamChatPicturesTest, PickerSourcesBackAndCancel)
{
    addPhoto("IMG_0001.JPG", taggedJpeg(40, 30, 1));
    auto chat = open();

    // No camera: the alert, nothing presented.
    chat->showCameraController();
    ScreenDriver::settle();
    ASSERT_NE(ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ScreenDriver::presentedAlert()->message(), TeamInfoViewController::kNoCameraText);
    EXPECT_EQ(picker(*chat), nullptr);
    // The alert has to go before the library can be presented in the next step.
    ScreenDriver::pressAlertButton(0);

    // Back from the confirmation view: the library, the picker still open.
    chat->showImageViewController();
    ScreenDriver::settle();
    tapLibraryPicture(*chat, 0);
    ASSERT_NE(doneButton(*chat), nullptr);
    ui::Button* back = nullptr;
    for (ui::Button* b : Driver::findAll<ui::Button>(*chat->tempLargerView))
        if (b->frame().x() == 0)
            back = b;
    ASSERT_NE(back, nullptr);
    Driver::sendControlEvent(*back, ui::TouchUpInside);
    // Going back only detaches the confirmation view; the pointer stays set, which is why
    // doneButton() looks at the superview too.
    EXPECT_EQ(chat->tempLargerView->superview(), nullptr);
    ASSERT_NE(picker(*chat), nullptr);
    EXPECT_TRUE(Driver::isVisible(*picker(*chat)->thumbnailViews()[0]));

    // Cancel closes the picker; nothing was stored.
    picker(*chat)->cancel();
    ScreenDriver::settle();
    EXPECT_EQ(picker(*chat), nullptr);
    EXPECT_TRUE(pictureRows().empty());

    // With a camera the picture goes straight in, no confirmation view.
    platform::PhotoLibrary::shared().setSourceAvailable(platform::ImageSource::Camera, true);
    // Clears the view left from the library step, so the check after the shot proves that the
    // camera path made none of its own.
    chat->tempLargerView.reset();
    chat->showCameraController();
    ScreenDriver::settle();
    ASSERT_NE(picker(*chat), nullptr);
    // 2000 by 1500 is over the cap on both sides, so the thumbnail checked at the end must be 100
    // by 100.
    ASSERT_TRUE(picker(*chat)->takePicture(quarters(2000, 1500)));
    EXPECT_FALSE(chat->tempLargerView);
    ScreenDriver::settle();
    EXPECT_EQ(picker(*chat), nullptr);
    ASSERT_TRUE(uploaded(1));
    ASSERT_EQ(pictureRows().size(), 1u);
    EXPECT_EQ(ui::Image::fromFile(pictureRows()[0].imagePath)->size(), (ui::Size { 100, 100 }));
}

// Two ways to fail, a reply that refuses and an HTTP 500, must end alike: the row turns to "2" and
// shows its mark. Resending then removes that row and adds one with a new id that points at the
// same files.
TEST_F(TeamChatPicturesTest, FailedUploadsShowTheMarkAndResendReplacesTheRowWithTheSameFiles)
{
    const struct {
        const char* name;
        Response answer;
    } cases[] = {
        { "refused", Response::json(uploadAnswer(1)) },
        { "status 500", Response::text("busy", 500) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without messages and without recorded requests, so that one row and one
        // upload can be expected in both rounds.
        Store::deleteMessagesWithGroup_id(kTeam);
        server.clearRecords();
        // A single queued answer: the first upload meets it, and the resend falls through to the
        // accepting route from SetUp().
        server.script("POST", kUploadPath, { c.answer });
        platform::PhotoLibrary::shared().setSourceAvailable(platform::ImageSource::Camera, true);
        auto chat = open();
        chat->showCameraController();
        ScreenDriver::settle();
        ASSERT_TRUE(picker(*chat)->takePicture(quarters(64, 48)));
        ScreenDriver::settle();
        // The row exists before the answer arrives, so the wait is for the failed state and not
        // just for a row.
        ASSERT_TRUE(test::pumpUntil([&] {
            const auto rows = pictureRows();
            return rows.size() == 1 && rows[0].textType == "2";
        }));
        const Row failed = pictureRows()[0];
        // The database changes first and the chat reloads after it, hence a second wait for the
        // row on screen.
        ASSERT_TRUE(test::pumpUntil([&] { return rowOf(*chat, failed.msgId) >= 0; }));
        EXPECT_FALSE(chat->chatArray[rowOf(*chat, failed.msgId)]->failView->isHidden());

        const std::size_t before = requestsTo(kUploadPath);
        pressMark(*chat, failed.msgId);
        // Compares requests with the count taken before the press. uploaded() would not do here,
        // as the notifications it counts carry over from the previous case while the request
        // records are cleared.
        ASSERT_TRUE(test::pumpUntil([&] {
            return requestsTo(kUploadPath) > before && ManagerModule::sharedManagerModule()->commandCount() == 0;
        }));
        const auto rows = pictureRows();
        ASSERT_EQ(rows.size(), 1u);
        // One row with a new id means the failed message was replaced. A resend that updated the
        // old row would keep the id, and one that only added would leave two rows.
        EXPECT_NE(rows[0].msgId, failed.msgId);
        EXPECT_EQ(rows[0].textType, "1");
        // The files of the first try are used again, so a resend does not fill the temporary
        // directory with copies.
        EXPECT_EQ(rows[0].imagePath, failed.imagePath);
        EXPECT_EQ(chat->chatArray.back()->message_id, rows[0].msgId);
        const auto request = server.lastRequestTo(kUploadPath);
        const auto parts = testserver::parseMultipart(
            request->body, *testserver::multipartBoundary(request->header("Content-Type").value_or("")));
        ASSERT_TRUE(parts);
        EXPECT_EQ(testserver::findPart(*parts, "file_audio")->body, *platform::Files::read(failed.imagePathL));
        // Takes this chat off the stack before the next case opens its own, so a closed round does
        // not share the screen with the new one.
        navigation->popViewControllerAnimated(false);
        ScreenDriver::settle();
    }
}

// File names come from the current second, so two pictures can want the same one. A taken name
// must be passed over, never overwritten, and each row must keep pointing at its own files, also
// after a resend.
TEST_F(TeamChatPicturesTest, PicturesWhoseStampIsTakenGetFreeNamesAndKeepTheirRows)
{
    // Both first uploads are refused, which gives both rows a mark; the third upload, the resend,
    // gets the accepting route.
    server.script("POST", kUploadPath, { Response::json(uploadAnswer(1)), Response::json(uploadAnswer(1)) });
    platform::PhotoLibrary::shared().setSourceAvailable(platform::ImageSource::Camera, true);
    // Another picture holds the stamp of each of the coming seconds, so the
    // new ones must go on to free names.
    const std::string dir = platform::DeviceRoot::temporaryDirectory();
    std::vector<std::string> taken;
    // Thirty seconds of names are occupied because the test cannot know in which second a picture
    // will be stored. The stamp must use the same pattern as the code under test, or nothing would
    // collide.
    for (int s = 0; s < 30; ++s) {
        taken.push_back(dir + "/" + platform::text::formatDate(platform::Clock::now() + s, "yyyyMMddHHmmss", "en_US") + ".jpg");
        ASSERT_TRUE(platform::Files::writeAtomically(taken.back(), "another picture"));
    }
    auto chat = open();
    for (int i = 0; i < 2; ++i) {
        chat->showCameraController();
        ScreenDriver::settle();
        // Widths of 40 and 41 make the two pictures different.
        ASSERT_TRUE(picker(*chat)->takePicture(quarters(40 + i, 30)));
        ScreenDriver::settle();
        ASSERT_TRUE(uploaded(i + 1));
    }
    ASSERT_TRUE(test::pumpUntil([&] {
        const auto rows = pictureRows();
        return rows.size() == 2 && rows[0].textType == "2" && rows[1].textType == "2";
    }));
    const auto rows = pictureRows();
    // Each picture adds a full file and a thumbnail: 30 occupied names and 2 × 2 new files make
    // 34. A name used twice would give fewer.
    EXPECT_EQ(tempFiles().size(), taken.size() + 4);
    for (const std::string& path : taken)
        EXPECT_EQ(platform::Files::read(path), "another picture") << path;
    EXPECT_NE(rows[0].imagePath, rows[1].imagePath);
    EXPECT_NE(rows[0].imageName, rows[1].imageName);

    pressMark(*chat, rows[0].msgId);
    ASSERT_TRUE(uploaded(3));
    const auto after = pictureRows();
    ASSERT_EQ(after.size(), 2u);
    // Compared as sets because the resent message is a new row and may stand at another place in
    // the list.
    std::set<std::string> paths { after[0].imagePath, after[1].imagePath };
    EXPECT_EQ(paths, (std::set<std::string> { rows[0].imagePath, rows[1].imagePath }));
}

// Pressing the mark on a received picture fetches its address again. Only a proper picture over
// HTTP changes the row; the other cases must leave the address and the mark in place, so the user
// can press once more, and show one toast.
TEST_F(TeamChatPicturesTest, FetchingAgainStoresAServedPictureAndKeepsTheMarkOtherwise)
{
    const std::string served = taggedJpeg(300, 200, 1);
    server.route("GET", "/pic/good.jpg", Response::text(served));
    server.route("GET", "/pic/text.jpg", Response::text("no picture here"));
    // Eleven mebibytes, more than the fetch accepts.
    server.route("GET", "/pic/huge.jpg", Response::text(std::string(11 * 1024 * 1024, 'x')));
    server.route("GET", "/pic/stall.jpg", Response::stallAfterHeaders(10));
    const std::string base = server.baseUrl() + "pic/";
    const struct {
        const char* name;
        std::string url;
        bool stalls;
        bool fetched;
    } cases[] = {
        { "served", base + "good.jpg", false, true },
        { "404", base + "missing.jpg", false, false },
        { "no picture", base + "text.jpg", false, false },
        { "too large", base + "huge.jpg", false, false },
        { "stall", base + "stall.jpg", true, false },
        { "file address", "file://" + platform::DeviceRoot::path() + "/secret.jpg", false, false },
    };
    // A real picture lies at the file address, so when that case fails it is because of the
    // address and not because of what the file holds.
    ASSERT_TRUE(platform::Files::writeAtomically(platform::DeviceRoot::path() + "/secret.jpg", served));
    auto chat = open();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "F-" + std::to_string(++n);
        storeReceivedFailure(id, c.url);
        // The row was stored behind the chat's back, so the chat must read the table again before
        // the mark can be pressed.
        chat->refreshChatMessagesNotification(nullptr);
        // Cleared after the reload and before the press, so what is recorded from here on belongs
        // to this fetch.
        toasts.clear();
        pressMark(*chat, id);
        if (c.stalls) {
            // The request has to reach the server before time is moved on; only a request already
            // under way can run out of time when the clock jumps by 21 seconds.
            ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/pic/stall.jpg") > 0; }));
            platform::RunLoop::main().advance(21);
        }
        // Success is read from the stored row and failure from a toast, since a failed fetch
        // leaves the row as it was and gives nothing else to wait for.
        ASSERT_TRUE(test::pumpUntil([&] {
            for (const Row& r : pictureRows())
                if (r.msgId == id)
                    return c.fetched ? r.textType == "1" : !toasts.empty();
            return false;
        }));
        Row row;
        for (const Row& r : pictureRows())
            if (r.msgId == id)
                row = r;
        if (c.fetched) {
            const std::string stamp = row.imageName.substr(0, row.imageName.size() - 4);
            EXPECT_EQ(row.imagePathL, platform::DeviceRoot::temporaryDirectory() + "/" + stamp + "_l.jpg");
            EXPECT_EQ(row.imagePath, platform::DeviceRoot::temporaryDirectory() + "/" + stamp + ".jpg");
            // The full picture is kept as the server sent it, without another round of encoding;
            // only the thumbnail is made anew, 300 by 200 becoming 100 by 100.
            EXPECT_EQ(*platform::Files::read(row.imagePathL), served);
            EXPECT_EQ(ui::Image::fromFile(row.imagePath)->size(), (ui::Size { 100, 100 }));
            EXPECT_TRUE(toastTexts().empty());
            const int at = rowOf(*chat, id);
            ASSERT_GE(at, 0);
            EXPECT_TRUE(chat->chatArray[at]->failView->isHidden());
        } else {
            EXPECT_EQ(toastTexts(), (std::vector<std::string> { TeamInfoViewController::kRefetchFailedText }));
            EXPECT_EQ(row.textType, "2");
            // The address must survive the failure, as it is the only thing a later press can
            // fetch from.
            EXPECT_EQ(row.imagePath, c.url);
            EXPECT_EQ(row.imagePathL, "");
        }
    }
}

// A failed fetch must not block the next one to the same address. One second later a new press has
// to send a second request and store the picture.
TEST_F(TeamChatPicturesTest, FetchingAgainASecondAfterAFailedFetchIsHeard)
{
    // The first answer is lost on the way (a blip), the second is the picture.
    server.script("GET", "/pic/blip.jpg", { Response::empty(503), Response::text(taggedJpeg(60, 40, 1)) });
    const std::string url = server.baseUrl() + "pic/blip.jpg";
    storeReceivedFailure("R-1", url);
    auto chat = open();
    toasts.clear();
    pressMark(*chat, "R-1");
    ASSERT_TRUE(test::pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(server.hits("GET", "/pic/blip.jpg"), 1);

    platform::RunLoop::main().advance(1);
    toasts.clear();
    pressMark(*chat, "R-1");
    // The wait also ends on a toast, so a press that was turned away fails at the checks below at
    // once and does not sit until the time limit.
    ASSERT_TRUE(test::pumpUntil([&] {
        for (const Row& r : pictureRows())
            if (r.msgId == "R-1" && r.textType == "1")
                return true;
        return !toasts.empty();
    }));
    // Proves that the second press reached the server and was not answered from the first result.
    EXPECT_EQ(server.hits("GET", "/pic/blip.jpg"), 2);
    EXPECT_TRUE(toastTexts().empty());
}

// A body that arrives but is no usable picture will not improve by asking again, so fetches per
// address are limited. Presses beyond the limit still show a toast but send no request.
TEST_F(TeamChatPicturesTest, FetchingAgainWhatDoesNotDecodeStoresNothingAndStopsAfterTheSecondFetch)
{
    auto chat = open();
    int n = 0;
    for (const auto& body : hostile::badBodies()) {
        SCOPED_TRACE(body.name);
        const std::string path = std::string("/pic/") + body.name + ".jpg";
        server.route("GET", path, Response::text(body.body));
        const std::string id = "B-" + std::to_string(++n);
        // The base address already ends in a slash, so the leading one of the path is dropped.
        storeReceivedFailure(id, server.baseUrl() + path.substr(1));
        chat->refreshChatMessagesNotification(nullptr);
        // Four presses go beyond the limit, so the count below shows that the later ones were
        // stopped and not merely that few were made.
        for (int round = 0; round < 4; ++round) {
            toasts.clear();
            pressMark(*chat, id);
            ASSERT_TRUE(test::pumpUntil([&] { return !toasts.empty(); }));
        }
        EXPECT_EQ(server.hits("GET", path), picturecheck::kMaxFetchesPerAddress);
        for (const Row& r : pictureRows())
            if (r.msgId == id) {
                EXPECT_EQ(r.textType, "2");
                EXPECT_EQ(r.imagePathL, "");
            }
    }
    // Existence is asked first because is_empty() throws on a missing directory, and the directory
    // may never have been made when nothing was stored.
    EXPECT_TRUE(!std::filesystem::exists(platform::DeviceRoot::temporaryDirectory())
                || std::filesystem::is_empty(platform::DeviceRoot::temporaryDirectory()));
}

// The sheet must remember the message and not its row number. While the sheet is open three
// messages arrive and shift the rows, so a remembered index could lead to another message.
TEST_F(TeamChatPicturesTest, APushReloadBetweenTapAndSheetFetchesTheTappedRow)
{
    const std::string served = taggedJpeg(50, 40, 1);
    server.route("GET", "/pic/first.jpg", Response::text(served));
    storeReceivedFailure("F-1", server.baseUrl() + "pic/first.jpg");
    storeReceivedFailure("F-2", server.baseUrl() + "pic/second.jpg");
    auto chat = open();
    pressMark(*chat, "F-1", [&] {
        // Newer rows arrive and the chat reloads: the rows move.
        for (int i = 0; i < 3; ++i)
            storeText("T-" + std::to_string(i), "新消息" + std::to_string(i));
        chat->refreshChatMessagesNotification(nullptr);
    });
    ASSERT_TRUE(test::pumpUntil([&] {
        for (const Row& r : pictureRows())
            if (r.msgId == "F-1")
                return r.textType == "1";
        return false;
    }));
    // second.jpg has no route, so fetching it would fail, but the hit count would still show that
    // the wrong row was chosen.
    EXPECT_EQ(server.hits("GET", "/pic/second.jpg"), 0);
    for (const Row& r : pictureRows())
        if (r.msgId == "F-2") {
            EXPECT_EQ(r.textType, "2");
        }
}

// Long press and double tap must both offer the copy menu for the bubble that was pressed, and the
// choice must copy that bubble's text even when the chat has been rebuilt in between.
TEST_F(TeamChatPicturesTest, CopyMenuOffersCopyForTheBubblePressedOnly)
{
    storeText("T-1", "第一条");
    storeText("T-2", "第二条");
    storeText("N-1", "公告", "0");
    auto chat = open();
    ASSERT_EQ(chat->chatArray.size(), 3u);
    auto& menu = ui::MenuController::sharedMenuController();

    const struct {
        const char* name;
        std::function<void(ui::View&)> press;
    } gestures[] = {
        { "long press", [&](ui::View& label) {
             // Converting to a null view gives window coordinates, which is what the simulated
             // touch expects.
             const auto center = label.convertPointToView({ label.bounds().width() / 2, label.bounds().height() / 2 }, nullptr);
             Driver::longPress(*window, center, 1.5);
         } },
        { "double tap", [&](ui::View& label) {
             const auto center = label.convertPointToView({ label.bounds().width() / 2, label.bounds().height() / 2 }, nullptr);
             Driver::tap(*window, center, 2);
         } },
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.name);
        menu.reset();
        // Looked up in every round, because the previous gesture stored a message and reloaded the
        // chat, which can move the row.
        const int row = rowOf(*chat, "T-1");
        const TeamChatRecord pressed = chat->chatArray[row];
        g.press(*pressed->textView);
        ASSERT_TRUE(menu.isMenuVisible());
        EXPECT_EQ(menu.offeredTitles(), (std::vector<std::string> { "拷贝" }));
        EXPECT_EQ(menu.arrowDirection(), ui::MenuArrowDirection::Down);
        EXPECT_EQ(menu.targetRect(), (ui::Rect { pressed->textView->frame().x() + 20, 33, 20, 20 }));
        // The menu is anchored to the table cell and not to the label, so the target rectangle
        // above is in the cell's coordinates.
        EXPECT_EQ(menu.targetView().get(), chat->tableV->cellForRowAtIndexPath({ 0, row }));

        // Newer rows are built before the choice.
        storeText("X-" + std::string(g.name), "更新的消息");
        chat->refreshChatMessagesNotification(nullptr);
        ASSERT_TRUE(menu.chooseItem(0));
        EXPECT_EQ(platform::Pasteboard::generalPasteboard().string().value_or(""), "第一条");
        // Emptied so the second gesture cannot pass on the text the first one left behind.
        platform::Pasteboard::generalPasteboard().setString("");
    }

    // A notice carries no recogniser: no menu.
    menu.reset();
    const TeamChatRecord notice = chat->chatArray[rowOf(*chat, "N-1")];
    ASSERT_TRUE(notice->textView);
    // Two points inside the corner of the notice's text, so the press lands on the label itself
    // and a missing menu is not due to a missed touch.
    Driver::longPress(*window, notice->textView->convertPointToView({ 2, 2 }, nullptr), 1.5);
    EXPECT_FALSE(menu.isMenuVisible());
}

// As a person does it: a long press on a bubble draws the menu over the
// bubble, and a touch on its drawn "拷贝" copies that bubble's text.
TEST_F(TeamChatPicturesTest, TheDrawnCopyMenuCopiesThePressedText)
{
    storeText("T-1", "第一条");
    storeText("T-2", "第二条");
    auto chat = open();
    auto& menu = ui::MenuController::sharedMenuController();
    // The pasteboard is shared with the other tests, and the check after the outside touch needs
    // it empty to show that nothing was copied.
    platform::Pasteboard::generalPasteboard().setString("");
    const TeamChatRecord pressed = chat->chatArray[rowOf(*chat, "T-2")];
    ASSERT_TRUE(pressed->textView);
    // Taken once in window coordinates and used for both presses; that holds because no message
    // arrives in this test and the row stays put.
    const ui::Rect bubble = pressed->textView->convertRectToView(pressed->textView->bounds(), nullptr);
    Driver::longPress(*window, { bubble.midX(), bubble.midY() }, 1.5);
    ASSERT_TRUE(menu.isMenuVisible());
    ASSERT_TRUE(menu.menuView());
    const ui::Rect callout = menu.menuView()->convertRectToView(menu.menuView()->bounds(), nullptr);
    // Drawn over the bubble, on the window.
    EXPECT_LT(callout.minY(), bubble.minY());
    auto buttons = Driver::findAll<ui::Button>(*menu.menuView());
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->currentTitle(), "拷贝");
    EXPECT_TRUE(Driver::isVisible(*buttons[0]));

    // A touch elsewhere puts it away, copying nothing.
    Driver::tap(*window, { 160, 100 });
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.menuView());
    EXPECT_EQ(platform::Pasteboard::generalPasteboard().string().value_or(""), "");

    Driver::longPress(*window, { bubble.midX(), bubble.midY() }, 1.5);
    ASSERT_TRUE(menu.menuView());
    const auto copy = Driver::findAll<ui::Button>(*menu.menuView()).front();
    const ui::Point middle = copy->convertPointToView(copy->bounds().center(), nullptr);
    // A real touch at the button's place in the window, which also proves that nothing lies on top
    // of it. The copy test above calls chooseItem() and would not notice that.
    EXPECT_EQ(Driver::tap(*window, middle).get(), copy);
    EXPECT_EQ(platform::Pasteboard::generalPasteboard().string().value_or(""), "第二条");
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(menu.menuView());
    platform::Pasteboard::generalPasteboard().setString("");
}

// The viewer's picture is as wide as the stored one up to the screen's 320, centred, in a band
// that is 416 high from y = 44. 640 is cut to 320 at x = 0, and 200 starts at (320 - 200) / 2 =
// 60. A missing file shows the 60 wide placeholder instead.
TEST_F(TeamChatPicturesTest, ViewerFramesTheLargePictureAndSavesIt)
{
    const std::string dir = platform::DeviceRoot::temporaryDirectory();
    // PNG data under a .jpg name, so reading has to go by the content and not the ending.
    ASSERT_TRUE(quarters(640, 480)->writePNG(dir + "/wide_l.jpg"));
    ASSERT_TRUE(quarters(200, 150)->writePNG(dir + "/small_l.jpg"));
    ASSERT_TRUE(quarters(80, 60)->writePNG(dir + "/thumb.jpg"));
    const struct {
        const char* id;
        std::string large;
        double x, w;
        bool placeholder;
    } cases[] = {
        { "P-wide", dir + "/wide_l.jpg", 0, 320, false },
        { "P-small", dir + "/small_l.jpg", 60, 200, false },
        { "P-gone", dir + "/gone_l.jpg", 130, 60, true },
    };
    for (const auto& c : cases)
        Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "", "", "", "1700000000.000000", "2023-11-14 22:13:20", c.id, "", "0", "2", kTeam, "李娜", "1",
            dir + "/thumb.jpg", c.large, "thumb.jpg");
    auto chat = open();
    // The keyboard is up when the viewer opens.
    Driver::typeText(*chat->textView, "a");
    ASSERT_TRUE(chat->textView->isFirstResponder());

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const int row = rowOf(*chat, c.id);
        ASSERT_GE(row, 0);
        chat->tableV->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Bottom, false);
        auto pictures = Driver::findAll<ui::ImageView>(*chat->chatArray[row]->chatView);
        ui::ImageView* picture = nullptr;
        // A chat row holds several image views. The picture is the one that reacts to touches and
        // is not the failure mark, which reacts as well.
        for (ui::ImageView* v : pictures)
            if (!v->gestureRecognizers().empty() && v != chat->chatArray[row]->failView.get())
                picture = v;
        ASSERT_NE(picture, nullptr);
        Driver::tapView(*picture);
        ASSERT_TRUE(chat->pkView && chat->pkView->superview());
        auto* shown = Driver::findFirst<ui::ImageView>(*chat->pkView);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->frame(), (ui::Rect { c.x, 44, c.w, 416 }));
        if (c.placeholder) {
            EXPECT_EQ(screentest::middleOf(*chat->selectedImage), kFailPink);
        }
        EXPECT_FALSE(chat->textView->isFirstResponder());
        EXPECT_TRUE(chat->scroll_View->isHidden());

        ui::Button* back = nullptr;
        for (ui::Button* b : Driver::findAll<ui::Button>(*chat->pkView))
            if (b->frame().x() == 0)
                back = b;
        ASSERT_NE(back, nullptr);
        Driver::sendControlEvent(*back, ui::TouchUpInside);
        // Closing detaches the viewer but keeps the object, as with the confirmation view.
        EXPECT_EQ(chat->pkView->superview(), nullptr);
        EXPECT_FALSE(chat->textView->isFirstResponder());
        EXPECT_TRUE(chat->scroll_View->isHidden());
    }

    // Saving: cancel writes nothing, a failing write says so, a good one too.
    const auto album = [] { return platform::PhotoLibrary::shared().pictures().size(); };
    // The photo counts build on one another, so the order matters: the two cases that must write
    // nothing come first and the album is still empty when the last one adds its picture.
    const struct {
        const char* name;
        int button;
        bool failWrite;
        std::size_t photos;
        std::vector<std::string> toasts;
    } saves[] = {
        { "cancel", 1, false, 0, {} },
        { "failing", 0, true, 0, { TeamInfoViewController::kSaveFailedText } },
        { "saved", 0, false, 1, { TeamInfoViewController::kSavedText } },
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        toasts.clear();
        // Affects the next write only, so the case after this one can succeed without a reset.
        if (s.failWrite)
            platform::PhotoLibrary::shared().failNextWrite();
        chat->sheetActionTwo();
        ASSERT_NE(ScreenDriver::presentedSheet(), nullptr);
        EXPECT_EQ(ScreenDriver::presentedSheet()->tag(), TeamInfoViewController::kSaveImageSheetTag);
        ASSERT_TRUE(ScreenDriver::pressSheetButton(s.button));
        // Cancelling shows no toast and so leaves nothing to wait for; one turn of the loop gives
        // work that should not have been started a chance to show up.
        if (s.toasts.empty())
            loop().poll();
        else
            ASSERT_TRUE(test::pumpUntil([&] { return !toasts.empty(); }));
        EXPECT_EQ(album(), s.photos);
        EXPECT_EQ(toastTexts(), s.toasts);
    }
}

// What is shown and what is saved are two different pictures. The viewer may shrink its copy to
// save memory, but saving must give the album the stored picture at full size, for a large still
// and for a GIF alike.
TEST_F(TeamChatPicturesTest, TheViewerShowsAScreenSizedCopyAndSavesTheStoredPictureAtItsOwnSize)
{
    const std::string dir = platform::DeviceRoot::temporaryDirectory();
    struct Case {
        const char* msgId;
        std::vector<std::uint8_t> bytes;
        ui::Size size;
    };
    const Case cases[] = {
        { "P-big", quarters(1000, 800)->pngData(), { 1000, 800 } },
        // A few seconds of a chat animation: the GIF's own picture, not the
        // placeholder shown for a picture that does not read.
        { "P-gif", picturebytes::framesGif(70, 480), { 480, 480 } },
    };
    ASSERT_TRUE(quarters(80, 60)->writePNG(dir + "/thumb.jpg"));
    for (const Case& c : cases) {
        const std::string large = dir + "/" + c.msgId + "_l.jpg";
        ASSERT_TRUE(platform::Files::writeAtomically(
            large, std::string_view(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size())));
        Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
            "", "", "", "1700000000.000000", "2023-11-14 22:13:20", c.msgId, "", "0", "2", kTeam, "李娜", "1",
            dir + "/thumb.jpg", large, "thumb.jpg");
    }
    auto chat = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msgId);
        toasts.clear();
        const int row = rowOf(*chat, c.msgId);
        ASSERT_GE(row, 0);
        chat->tableV->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::Bottom, false);
        ui::ImageView* picture = nullptr;
        for (ui::ImageView* v : Driver::findAll<ui::ImageView>(*chat->chatArray[row]->chatView))
            if (!v->gestureRecognizers().empty() && v != chat->chatArray[row]->failView.get())
                picture = v;
        ASSERT_NE(picture, nullptr);
        Driver::tapView(*picture);
        auto* shown = Driver::findFirst<ui::ImageView>(*chat->pkView);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->frame(), (ui::Rect { 0, 44, 320, 416 }));
        // The copy shown is decoded on a worker at the viewer's size.
        ASSERT_TRUE(test::pumpUntil([&] { return shown->image() && !shown->image()->isEmpty(); }));
        // 640 is twice the 320 wide frame. The 1000 wide picture has to be reduced to meet this,
        // while the 480 wide GIF is under it already.
        EXPECT_LE(shown->image()->pixelWidth(), 640);

        // The album may already hold pictures, the second round finding the first one's, so the
        // new file is the path that is missing from this earlier list.
        const auto before = platform::PhotoLibrary::shared().pictures();
        chat->sheetActionTwo();
        ASSERT_TRUE(ScreenDriver::pressSheetButton(0));
        ASSERT_TRUE(test::pumpUntil([&] { return !toasts.empty(); }));
        EXPECT_EQ(toastTexts(), (std::vector<std::string> { TeamInfoViewController::kSavedText }));
        const auto after = platform::PhotoLibrary::shared().pictures();
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string saved;
        for (const std::string& path : after)
            if (std::find(before.begin(), before.end(), path) == before.end())
                saved = path;
        const auto written = ui::Image::fromFile(saved);
        // 1000 by 800 here shows that the reduced copy on screen was not what was saved.
        EXPECT_EQ(written->size(), c.size);
        chat->restoreImage();
    }
}

} // namespace teampictures
