/*
 * Drives the personal information form through its rows, pickers and notification, and checks what
 * reaches the screen and the disk. Two files carry the state: a property list with the values and
 * a PNG with the photo, both in a folder chosen from the user defaults. Tests that need stored
 * values write them before open(), because the rows are filled from disk then. Popping the form
 * with leave() has the name and email checked, after which either a toast appears or the values
 * are saved. A second open() puts a new form in the fixture's pointer, and that one reads the disk
 * afresh.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/more/PersonalInfoViewController.h"
#include "app/shell/LoadingView.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/text/Utf8.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "tests/app/download/HostilePictures.h"
#include "platform/ui/Toast.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace morescreens;
using Form = PersonalInfoViewController;

class PersonalInfoTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        // copy_file without options reports an error when the target exists, so the bundle folder
        // has to be fresh for each test.
        std::filesystem::copy_file(std::string(CORVELA_SOURCE_DIR) + "/resources/PCAXml.xml",
                                   bundle.file("PCAXml.xml"));
        // The phone number names the folder of both files, so it must be set before a test asks
        // for either path.
        platform::UserDefaults::standard().setObjectForKey(platform::Value("13800000001"), "kPhoneNo");
    }

    // Pushed onto a menu screen, as the More menu does.
    void open()
    {
        // The form must not be the bottom screen of the stack, or leave() would have nothing to
        // pop back to.
        show(std::make_shared<ui::ViewController>());
        form = Form::initWithElement(std::nullopt);
        navigation->pushViewController(form, false);
        ui::ScreenDriver::settle();
    }

    // Going back is what triggers the check and the save, so tests look at toasts() and stored()
    // after this call. No save button is involved.
    void leave()
    {
        navigation->popViewControllerAnimated(false);
        ui::ScreenDriver::settle();
    }

    // A failed ASSERT returns from this helper but not from the calling test, which then carries
    // on without the photo.
    static void writePhoto() { ASSERT_TRUE(ui::Image::filled(ui::Color::red(), { 40, 40 })->writePNG(Form::personalImg())); }

    static void writeInfo(const platform::Dictionary& values)
    {
        ASSERT_TRUE(platform::PropertyList::writeFile(Form::personalInfoPath(), platform::Value(values)));
    }

    // Gives nullopt when the file is missing, cannot be parsed or has a root other than a
    // dictionary. Comparing the result with a plain dictionary therefore also fails when nothing
    // was saved.
    static std::optional<platform::Dictionary> stored()
    {
        auto value = platform::PropertyList::readFile(Form::personalInfoPath());
        if (!value || !value->isDictionary())
            return std::nullopt;
        return value->dictionary();
    }

    // Holds all seven keys the form saves, so a stored file can be compared with it as a whole. A
    // sex of 1 is female and 0 is male.
    static platform::Dictionary fullInfo()
    {
        return { { "name", "小林" },         { "sex", platform::Value(std::int64_t(1)) },
                 { "birthday", "1990-05-06" }, { "email", "lin@corvela.cn" },
                 { "position", "广东省广州市" }, { "occupation", "学生" },
                 { "appetite", "爬山" } };
    }

    // Returns every visible toast in order. Comparing the whole list catches a second, unexpected
    // message as well as a missing one.
    std::vector<std::string> toasts() const
    {
        std::vector<std::string> texts;
        for (const auto& toast : ui::Toast::visibleToasts())
            texts.push_back(toast->text());
        return texts;
    }

    std::shared_ptr<Form> form;
};

// A body that does not decode must leave both the photo file and the shown image alone, and
// repeated notifications for one address must stop causing requests once the limit is reached.
TEST_F(PersonalInfoTest, ADownloadedPhotoIsStoredOnlyWhenItDecodesAndItsAddressFetchedTwiceAtMost)
{
    open();
    auto face = [&](const std::string& name) {
        platform::NotificationCenter::defaultCenter().post(Form::kNotification,
                                                           { { "face", server.baseUrl() + "faces/" + name } });
    };
    // Taken before any download, so that a later change of the image can be told by comparing with
    // it.
    const auto shown = form->image;
    for (const auto& body : hostile::badBodies()) {
        SCOPED_TRACE(body.name);
        const std::string name = std::string(body.name) + ".png";
        // Each body gets an address of its own, because fetches are counted per address and an
        // earlier body would otherwise use up the allowance.
        server.route("GET", "/faces/" + name, testserver::Response::text(body.body));
        for (int round = 0; round < 4; ++round) {
            face(name);
            // The hits to wait for grow with the rounds and then stay at the limit. With a limit
            // of 2 the four rounds wait for 1, 2, 2 and 2 hits.
            const int expected = std::min(round + 1, picturecheck::kMaxFetchesPerAddress);
            ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/faces/" + name) >= expected; }));
        }
        // The condition is never true, so this just runs the loop for 0.3 seconds. A surplus
        // request would arrive in that time and be seen by the exact count below.
        test::pumpUntil([] { return false; }, 0.3);
        EXPECT_EQ(server.hits("GET", "/faces/" + name), picturecheck::kMaxFetchesPerAddress);
        EXPECT_FALSE(platform::Files::read(Form::personalImg()));
        EXPECT_EQ(form->image, shown);
    }
    const std::string good = hostile::goodPng();
    server.route("GET", "/faces/good.png", testserver::Response::text(good));
    face("good.png");
    ASSERT_TRUE(test::pumpUntil([&] { return form->image != shown; }));
    // The file holds the very bytes that were served, so the download is stored as it came and not
    // encoded again.
    EXPECT_EQ(platform::Files::read(Form::personalImg()), good);
    EXPECT_EQ(form->image->pixelWidth(), 3);
}

// With nothing on disk the name stays empty, which fails the check on leaving: the toast appears
// and no file is created.
TEST_F(PersonalInfoTest, FirstOpeningShowsEmptyRowsWithoutWaitingAndLeavingWritesNothing)
{
    open();
    for (auto* field : { form->nameTextField.get(), form->emailTextField.get(), form->positionTextField.get() }) {
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "");
    }
    EXPECT_TRUE(ui::Driver::findAll<LoadingView>(*form->view()).empty());
    EXPECT_EQ(form->navigationTitleLabel->text(), platform::Bundle::localizedString("CVInfo"));
    leave();
    EXPECT_EQ(toasts(), (std::vector<std::string> { Form::kEmptyNameText }));
    EXPECT_FALSE(std::filesystem::exists(Form::personalInfoPath()));
}

TEST_F(PersonalInfoTest, StoredValuesFillTheRowsAndFemaleIsTicked)
{
    writePhoto();
    writeInfo(fullInfo());
    open();
    EXPECT_EQ(form->nameTextField->text(), "小林");
    EXPECT_EQ(form->birthdayTextField->text(), "1990-05-06");
    EXPECT_EQ(form->emailTextField->text(), "lin@corvela.cn");
    EXPECT_EQ(form->positionTextField->text(), "广东省广州市");
    EXPECT_EQ(form->occupationTextField->text(), "学生");
    EXPECT_EQ(form->appectiteTextField->text(), "爬山");
    EXPECT_EQ(form->sex, 1);
    EXPECT_FALSE(form->girlTicked->isHidden());
    EXPECT_TRUE(form->boyTicked->isHidden());
    // Tapping one box must move the tick and change the value together. The saved 0 after leave()
    // shows that the tap reaches the file, not just the screen.
    ui::Driver::tapView(*form->boyButton);
    EXPECT_EQ(form->sex, 0);
    EXPECT_FALSE(form->boyTicked->isHidden());
    leave();
    EXPECT_EQ(stored()->at("sex").integerValue(), 0);
}

TEST_F(PersonalInfoTest, InformationIsReadWithoutAPhotoAndAMalformedFileIsNot)
{
    // No photo was ever chosen: the rows still show what is stored, and a
    // new nickname leaves every other stored field as it was.
    writeInfo(fullInfo());
    open();
    EXPECT_EQ(form->nameTextField->text(), "小林");
    EXPECT_EQ(form->birthdayTextField->text(), "1990-05-06");
    EXPECT_EQ(form->appectiteTextField->text(), "爬山");
    EXPECT_EQ(form->sex, 1);
    form->nameTextField->setText("小李");
    leave();
    platform::Dictionary expected = fullInfo();
    expected["name"] = platform::Value("小李");
    EXPECT_EQ(stored(), expected);
    EXPECT_FALSE(std::filesystem::exists(Form::personalImg()));

    // A photo is put in place this time, so the empty name row below can be put down to the
    // cut-off property list and not to a missing picture.
    writePhoto();
    ASSERT_TRUE(platform::Files::writeAtomically(Form::personalInfoPath(), "<plist><dict><key>"));
    open();
    EXPECT_EQ(form->nameTextField->text(), "");
}

// The limit counts UTF-16 units, not bytes or visible characters. From 19 letters, \"bc\" or the
// emoji would make 21 and is refused, while 中 is one unit, though three bytes in UTF-8, and makes
// exactly 20.
TEST_F(PersonalInfoTest, NicknameIsLimitedToTwentyUnits)
{
    open();
    ui::TextField& name = *form->nameTextField;
    ASSERT_TRUE(name.becomeFirstResponder());
    EXPECT_EQ(ui::Driver::typeText(name, std::string(19, 'a')), 19u);
    EXPECT_FALSE(name.insertText("bc"));   // a paste beyond the limit is refused whole
    EXPECT_FALSE(name.insertText("😀"));   // two units
    EXPECT_TRUE(name.insertText("中"));
    EXPECT_FALSE(name.insertText("a")); // the 21st
    EXPECT_EQ(platform::text::utf16Length(name.text()), 20u);
    EXPECT_TRUE(name.deleteBackward());
    EXPECT_EQ(name.text(), std::string(19, 'a'));
    // Setting the text directly gets 21 units into the field, so the second check, on ending the
    // edit, can be seen to refuse it. The email field has no such limit there.
    name.setText(std::string(21, 'x'));
    EXPECT_FALSE(form->textFieldShouldEndEditing(name));
    EXPECT_TRUE(form->textFieldShouldEndEditing(*form->emailTextField));
}

TEST_F(PersonalInfoTest, InvalidValuesLeaveTheFileUnchanged)
{
    struct Case {
        std::string name, email, toast;
    };
    // A name of spaces has its own message, distinct from the empty one. The bad addresses cover a
    // missing dot, two dots in a row, a leading dot, nothing before the @, a space and a second @.
    const Case cases[] = {
        { "   ", "", Form::kSpacesNameText },
        { "", "", Form::kEmptyNameText },
        { "小林", "abc@host", Form::kBadEmailText },
        { "小林", "a..b@c.d", Form::kBadEmailText },
        { "小林", ".a@b.c", Form::kBadEmailText },
        { "小林", "@b.c", Form::kBadEmailText },
        { "小林", "a b@c.d", Form::kBadEmailText },
        { "小林", "a@b@c.d", Form::kBadEmailText },
    };
    writePhoto();
    writeInfo(fullInfo());
    for (const Case& c : cases) {
        // Toasts of the previous case would still be visible and would spoil the exact comparison
        // of the list.
        ui::Toast::reset();
        open();
        form->nameTextField->setText(c.name);
        form->emailTextField->setText(c.email);
        leave();
        EXPECT_EQ(toasts(), (std::vector<std::string> { c.toast })) << c.name << " " << c.email;
        EXPECT_EQ(stored(), fullInfo()) << c.name << " " << c.email;
    }
}

TEST_F(PersonalInfoTest, ValidAddressesAreSavedAndEmptyEmailIsEmptyText)
{
    // A dot before the @ is enough: \"a.b@host\" passes here, while \"abc@host\" is refused in the
    // test above. Letters outside ASCII are accepted, and so is no address at all.
    for (const std::string email : { "a.b@c.d", "a.b@host", "名字@例子.中国", "" }) {
        ui::Toast::reset();
        open();
        form->nameTextField->setText("小林");
        form->emailTextField->setText(email);
        leave();
        EXPECT_TRUE(toasts().empty()) << email;
        auto values = stored();
        ASSERT_TRUE(values) << email;
        // All seven keys are written even when untouched: the birthday as empty text and the sex
        // as 0, not left out.
        EXPECT_EQ(values->size(), 7u);
        EXPECT_EQ(values->at("email").string(), email);
        EXPECT_EQ(values->at("birthday").string(), "");
        EXPECT_EQ(values->at("sex").integerValue(), 0);
    }
    struct stat info {};
    ASSERT_EQ(::stat(Form::personalInfoPath().c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. Only the owner may read or
    // write the file, and only the owner may enter its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(std::filesystem::path(Form::personalInfoPath()).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PersonalInfoTest, AddressIsSplitAndPresetsTheCityPicker)
{
    struct Case {
        std::string address, province, city;
    };
    // Covers the endings that close the first part: 省, 市, 自治区 and 特别行政区. The rest becomes the city
    // and needs no ending of its own, as 九龙 shows.
    const Case cases[] = {
        { "广东省广州市", "广东省", "广州市" },
        { "北京市朝阳区", "北京市", "朝阳区" },
        { "新疆维吾尔自治区乌鲁木齐市", "新疆维吾尔自治区", "乌鲁木齐市" },
        { "香港特别行政区九龙", "香港特别行政区", "九龙" },
    };
    for (const Case& c : cases) {
        auto parts = CitySelectView::splitPlace(c.address);
        ASSERT_TRUE(parts) << c.address;
        EXPECT_EQ(parts->first, c.province);
        EXPECT_EQ(parts->second, c.city);
    }
    EXPECT_FALSE(CitySelectView::splitPlace("火星"));

    open();
    form->positionTextField->setText("广东省广州市");
    // The field declines the focus and the city picker opens in its place, so false is the
    // expected answer here. The birthday and occupation rows behave alike.
    EXPECT_FALSE(form->positionTextField->becomeFirstResponder());
    ASSERT_TRUE(form->m_cityview);
    EXPECT_EQ(form->m_cityview->province(), "广东省");
    EXPECT_EQ(form->m_cityview->city(), "广州市");
    ASSERT_TRUE(form->m_backBgView);
    form->m_cityview->cancelButtonAction(nullptr);
    EXPECT_FALSE(form->m_backBgView);

    // An address the picker does not list leaves no stale parts behind.
    const std::string before = form->m_cityview->province();
    form->positionTextField->setText("火星基地");
    form->positionTextField->becomeFirstResponder();
    EXPECT_FALSE(form->location);
    EXPECT_EQ(form->m_cityview->province(), before);
    // Done joins province and city without a separator and replaces the unlisted text. The result
    // has the form that splitPlace takes apart the next time.
    form->m_cityview->doneButtonAction(nullptr);
    EXPECT_EQ(form->positionTextField->text(), form->m_cityview->province() + form->m_cityview->city());
}

TEST_F(PersonalInfoTest, DatePickerEndsNowAndDoneWritesTheDate)
{
    open();
    form->birthdayTextField->setText("1990-05-06");
    EXPECT_FALSE(form->birthdayTextField->becomeFirstResponder());
    ASSERT_TRUE(form->timePickerView);
    ASSERT_TRUE(form->timePickerView->maximumDate());
    // The upper bound was set when the picker opened and the clock has moved on since, so the
    // comparison is less-or-equal and not equality.
    EXPECT_LE(form->timePickerView->maximumDate()->secondsSinceEpoch, platform::Clock::now());
    EXPECT_EQ(Utility::stringFromDate(form->timePickerView->date().secondsSinceEpoch), "1990-05-06");
    // Turning the wheels does not write the row; rightBtnDone does that, unlike the occupation
    // picker, which writes on selection.
    form->timePickerView->setDate(platform::Date { *Utility::dateFromString("2001-02-03") });
    form->timeInputView->rightBtnDone();
    EXPECT_EQ(form->birthdayTextField->text(), "2001-02-03");
}

TEST_F(PersonalInfoTest, OccupationWheelWritesAtOnceAndCancelKeepsIt)
{
    open();
    form->occupationTextField->setText("学生");
    EXPECT_FALSE(form->occupationTextField->becomeFirstResponder());
    ASSERT_TRUE(form->occupationPickerView);
    EXPECT_EQ(form->occupationPickerView->selectedRowInComponent(0), 3);
    form->occupationPickerView->selectRow(1, 0);
    // Called by hand to report the new row to the form, and this is the call that writes the text.
    // Cancelling later closes nothing back: the row keeps 管理人员 and does not return to 学生.
    form->pickerViewDidSelectRowInComponent(*form->occupationPickerView, 1, 0);
    EXPECT_EQ(form->occupationTextField->text(), "管理人员");
    form->timeInputView->leftCancel();
    EXPECT_EQ(form->occupationTextField->text(), "管理人员");
}

TEST_F(PersonalInfoTest, PickedPhotoIsScaledWhenItsPngIsLarge)
{
    struct Case {
        std::size_t bytes;
        double factor;
    };
    // The factor is 100000 divided by the size, capped at 1: 400000 bytes give 0.25, exactly
    // 100000 stay as they are, and a tiny picture is not enlarged.
    for (const Case& c : { Case { 400000, 0.25 }, Case { 100000, 1.0 }, Case { 100001, 100000.0 / 100001 },
                           Case { 10, 1.0 } })
        EXPECT_DOUBLE_EQ(Form::photoScale(c.bytes), c.factor) << c.bytes;

    // A picture of noise encodes far above the limit.
    auto context = gfx::DrawingContext::createBitmap({ 300, 300 });
    // A fixed seed gives the same noise in every run. The unsigned arithmetic wraps by definition,
    // and the shift by 8 leaves 24 bits for the colour.
    std::uint32_t seed = 7;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            seed = seed * 1103515245u + 12345u;
            context->fillRect({ double(x), double(y), 1, 1 }, ui::Color::fromHex(seed >> 8));
        }
    auto noise = gfx::DrawingContext::finishImage(std::move(context));
    const std::size_t length = noise->pngData().size();
    // Below the limit no scaling would take place, and the size checks at the end would prove
    // nothing about it.
    ASSERT_GT(length, Form::kPhotoBytesLimit);
    std::filesystem::create_directories(platform::PhotoLibrary::folder());
    ASSERT_TRUE(noise->writePNG(platform::PhotoLibrary::folder() + "/IMG_0001.png"));

    writePhoto();
    writeInfo(fullInfo());
    open();
    form->emailTextField->setText("new@corvela.cn");
    ui::ScreenDriver::tapRow(*form->personalInforTableView, { 0, 0 });
    ASSERT_TRUE(ui::ScreenDriver::presentedSheet());
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    ui::ScreenDriver::settle();
    ASSERT_TRUE(form->imagePicker);
    EXPECT_TRUE(form->imagePicker->allowsEditing());
    // The picker covering the form saves the other values.
    EXPECT_EQ(stored()->at("email").string(), "new@corvela.cn");
    // Copied because the form clears its imagePicker once the picture is taken, while the wait
    // below still asks the picker about pending decodes.
    const auto picker = form->imagePicker;
    ASSERT_TRUE(picker->pickLibraryPicture(0));
    // Decoded on a worker.
    ASSERT_TRUE(test::pumpUntil([&] { return picker->decodesPending() == 0; }));
    ui::ScreenDriver::settle();
    EXPECT_FALSE(form->imagePicker);
    auto saved = ui::Image::fromFile(Form::personalImg());
    // The factor applies to each side, not to the area. A file of 200000 bytes would give 0.5 and
    // a side of 150 pixels. One pixel of tolerance allows for rounding.
    const int side = int(300 * Form::photoScale(length));
    EXPECT_NEAR(saved->pixelWidth(), side, 1);
    EXPECT_NEAR(saved->pixelHeight(), side, 1);
}

TEST_F(PersonalInfoTest, UnavailableCameraChangesNothing)
{
    writePhoto();
    const auto before = platform::Files::read(Form::personalImg());
    open();
    platform::PhotoLibrary::shared().setSourceAvailable(platform::ImageSource::Camera, false);
    form->showPhotoChoice();
    // Button 1 of the sheet is the camera and button 0 the library. With the camera switched off,
    // no picker may be made or presented.
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(1));
    ui::ScreenDriver::settle();
    EXPECT_FALSE(form->imagePicker);
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*form), nullptr);
    EXPECT_EQ(platform::Files::read(Form::personalImg()), before);
}

TEST_F(PersonalInfoTest, FilesLieUnderTheChosenFolderAndAreRemoved)
{
    auto& defaults = platform::UserDefaults::standard();
    struct Case {
        std::string phone, user, folder;
    };
    // The phone number comes first, then the user id, then \"default\". A value that is empty or
    // would act as a path, such as \"../x\", \"..\" or \"a/b\", is passed over, since the name
    // becomes part of a path.
    for (const Case& c : { Case { "13800000001", "u1", "13800000001" }, Case { "", "u1", "u1" },
                           Case { "../x", "u1", "u1" }, Case { "", "", "default" }, Case { "..", "a/b", "default" } }) {
        defaults.setObjectForKey(platform::Value(c.phone), "kPhoneNo");
        defaults.setObjectForKey(platform::Value(c.user), "kUserID");
        EXPECT_EQ(Form::folderName(), c.folder) << c.phone << " " << c.user;
    }
    // The loop ended with values that lead to \"default\", so the phone number is set again for
    // the paths below.
    defaults.setObjectForKey(platform::Value("13800000001"), "kPhoneNo");
    // The marker's existence makes isJailbroken() true. The two documents directories then differ,
    // which shows that the photo lies under the one from DeviceRoot and the property list under
    // the one from Utility.
    std::filesystem::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
    ASSERT_TRUE(Utility::isJailbroken());
    EXPECT_EQ(Form::personalImg(), platform::DeviceRoot::documentsDirectory() + "/13800000001/Personalimage.png");
    EXPECT_EQ(Form::personalInfoPath(), Utility::getDocumentsDirectory() + "/13800000001/个人资料.xml");
    EXPECT_NE(platform::DeviceRoot::documentsDirectory(), Utility::getDocumentsDirectory());

    writePhoto();
    writeInfo(fullInfo());
    Form::removePersonalInfor();
    EXPECT_FALSE(std::filesystem::exists(Form::personalImg()));
    EXPECT_FALSE(std::filesystem::exists(Form::personalInfoPath()));
    Form::removePersonalInfor(); // missing files are skipped
}

// Other senders use the same notification name. A payload whose name sits inside \"person\" must
// change nothing, while a top-level \"name\" fills that row and leaves the others.
TEST_F(PersonalInfoTest, NotificationTakesOnlyTheFormsKeys)
{
    writePhoto();
    writeInfo(fullInfo());
    open();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The account's person-detail answer.
    center.post(Form::kNotification,
                platform::Dictionary { { "code", platform::Value(std::int64_t(0)) },
                                       { "person", platform::Dictionary { { "name", "张三" } } } });
    EXPECT_EQ(form->nameString, "小林");
    EXPECT_EQ(form->sex, 1);
    EXPECT_EQ(form->emailString, "lin@corvela.cn");
    center.post(Form::kNotification, platform::Dictionary { { "name", "阿林" } });
    EXPECT_EQ(form->nameTextField->text(), "阿林");
    EXPECT_EQ(form->emailTextField->text(), "lin@corvela.cn");
}

TEST_F(PersonalInfoTest, RenderedFormShowsTheTickedFemaleBox)
{
    // The checked images have colours of their own, green and yellow, and both unchecked ones are
    // blue, so one pixel tells which box is ticked.
    writeSkinImage("userinfo_gender_female_checkbox_checked.png", ui::Color::green(), { 18, 18 });
    writeSkinImage("userinfo_gender_female_checkbox.png", ui::Color::blue(), { 18, 18 });
    writeSkinImage("userinfo_gender_male_checkbox_checked.png", ui::Color::yellow(), { 18, 18 });
    writeSkinImage("userinfo_gender_male_checkbox.png", ui::Color::blue(), { 18, 18 });
    writePhoto();
    writeInfo(fullInfo());
    open();
    auto picture = render(*window, "personal-info.png");
    const double scale = picture->pixelWidth() / window->bounds().width();
    // Converts a point inside a view to window coordinates and then to picture pixels by the
    // scale. The point (9, 9) used below is the middle of an 18 by 18 box.
    auto at = [&](ui::View& view, double x, double y) {
        const ui::Rect r = view.convertRectToView(view.bounds(), nullptr);
        return picture->pixelAt(int((r.origin.x + x) * scale), int((r.origin.y + y) * scale));
    };
    EXPECT_EQ(at(*form->girlButton, 9, 9), ui::Color::green());
    EXPECT_EQ(at(*form->boyButton, 9, 9), ui::Color::blue());
}

} // namespace
