// The conversation's tail bar: the service call, voice messages recorded
// while the talk button is held (stored, shown and uploaded to the loopback
// server), their file names, and playback.

#include "app/assistant/AssistantShowTableViewCell.h"
#include "app/assistant/SessionDataHandle.h"
#include "platform/device/AudioInput.h"
#include "platform/device/AudioSession.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/WebView.h"
#include "tests/app/assistant/TailBarFixture.h"
#include "tests/server/Codec.h"
#include "tests/server/HttpMessage.h"

#include <filesystem>
#include <set>

namespace {

using tailbar_test::Session;
using tailbar_test::TailBarTest;
namespace fs = std::filesystem;

// Opens the folder with the error_code form, so a folder that no recording has created yet gives
// an empty set instead of an exception. The tests count files before the first press and rely on
// that zero.
std::set<std::string> voiceFiles()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(AssistantGetSessionData::audioFolder(), error))
        names.insert(entry.path().filename().string());
    return names;
}

// Channels and sample rate from an AIFF-C file's COMM chunk, and its
// compression type.
struct AiffFacts {
    bool aifc { false };
    int channels { 0 };
    bool rate44100 { false };
    std::string compression;
};

// Reads fields at fixed distances from the COMM id: id and size take 8 bytes, then 2 for channels,
// 4 for the frame count, 2 for the sample size and 10 for the rate. That puts channels at 8, the
// rate at 16 and the compression type at 26.
AiffFacts aiffFacts(const std::string& bytes)
{
    AiffFacts facts;
    // The length is tested first because compare throws when its start lies past the end of the
    // string. An empty or cut file therefore yields false here.
    facts.aifc = bytes.size() > 12 && bytes.compare(0, 4, "FORM") == 0 && bytes.compare(8, 4, "AIFC") == 0;
    const std::size_t comm = bytes.find("COMM");
    // The compression type ends at 26 + 4 = 30 bytes from the id. A chunk shorter than that
    // returns the defaults, with no channels and no compression, so the caller's expectations fail
    // without a read past the end.
    if (comm == std::string::npos || comm + 30 > bytes.size())
        return facts;
    // Plain char may be signed, and then a byte such as 0xAC would be negative and never equal the
    // constant it is compared with.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[comm + at]); };
    // AIFF numbers are big-endian, so the first byte is the high one: 00 01 gives 0 << 8 | 1 = 1,
    // mono.
    facts.channels = byte(8) << 8 | byte(9);
    // 44100 as an 80-bit extended number: 0x400E AC44 0000 ...
    facts.rate44100 = byte(16) == 0x40 && byte(17) == 0x0E && byte(18) == 0xAC && byte(19) == 0x44;
    facts.compression = bytes.substr(comm + 26, 4);
    return facts;
}

class TailBarVoiceTest : public TailBarTest {
public:
    void SetUp() override
    {
        TailBarTest::SetUp();
        platform::AudioInput::shared().useTone();
    }

    void press(Session& screen) { ui::Driver::sendControlEvent(button(screen, Session::kTalkButtonTag), ui::TouchDown); }
    // Sends the event that ends the press, then runs the loop once. Because of that run, callers
    // can check rows, files and the overlay directly after this returns.
    void release(Session& screen, ui::ControlEvent how = ui::TouchUpInside)
    {
        ui::Driver::sendControlEvent(button(screen, Session::kTalkButtonTag), how);
        loop().poll(); // the recorder's report
    }
    // A whole press: held `seconds` on the virtual clock.
    void hold(Session& screen, double seconds, ui::ControlEvent how = ui::TouchUpInside)
    {
        press(screen);
        // Time moves in small steps, so timers due during the hold fire along the way. The 1e-9
        // absorbs rounding in the repeated sum of 0.05: one second is meant to be twenty steps,
        // and a sum a hair below 1 would otherwise add another.
        for (double at = 0; at < seconds - 1e-9; at += 0.05)
            pass(0.05);
        release(screen, how);
    }
    // The overlay counts as shown while it is attached to a parent view. The view object itself
    // stays available between presses, so a null check on it would not tell the two states apart.
    static bool overlayShown(Session& screen) { return screen.m_recordView()->superview() != nullptr; }
};

TEST_F(TailBarVoiceTest, TheCallButtonLoadsTheServiceNumberOrSaysItCannotCall)
{
    struct Case {
        const char* number;
        bool canCall;
        const char* loaded; // null: the alert instead
    };
    // Escaping works on the raw text and does not recognise input that is already escaped.
    // "95588#1" becomes "95588%231", while "95588%231" has its own "%" turned into "%25" and
    // becomes "95588%25231".
    const Case cases[] = {
        { "4008001234", true, "tel:4008001234" },
        // "#" would end the address before it; "%" would escape what follows.
        { "95588#1", true, "tel:95588%231" },
        { "95588%231", true, "tel:95588%25231" },
        { "4008001234", false, nullptr },
        { "", true, nullptr }, // no built-in number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.number) + (c.canCall ? "" : " cannot call"));
        // The number and the phone capability are put in place before the screen opens, so a case
        // holds whether they are read on opening or on the tap.
        platform::UserDefaults::standard().setObjectForKey(c.number, Session::kServiceNumberKey);
        ui::Application::shared().setCanOpenScheme("tel", c.canCall);
        auto screen = open();
        // The list of opened addresses belongs to the shared application object and grows over the
        // cases, so each case compares against its own starting size.
        const std::size_t before = ui::Application::shared().openedURLs().size();
        ui::Driver::sendControlEvent(button(*screen, Session::kCallButtonTag), ui::TouchUpInside);
        loop().poll();
        // The web view hands a telephone address to the phone, which asks
        // before it calls.
        const auto& opened = ui::Application::shared().openedURLs();
        if (c.loaded) {
            ASSERT_EQ(opened.size(), before + 1);
            EXPECT_EQ(opened.back(), c.loaded);
            EXPECT_FALSE(ui::ScreenDriver::presentedAlert());
            continue;
        }
        // A device that cannot call and an empty number end the same way: no address is opened and
        // one common message appears.
        EXPECT_EQ(opened.size(), before);
        auto* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), "当前设备不支持拨号或号码有误");
        // The alert has to be dismissed here. It would otherwise still be presented when a later
        // case checks that none is.
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
        EXPECT_FALSE(ui::ScreenDriver::presentedAlert());
    }
    // The environment names it when the user defaults do not.
    platform::UserDefaults::standard().removeObjectForKey(Session::kServiceNumberKey);
    test::ScopedEnv number { Session::kServiceNumberVariable, "95588" };
    EXPECT_EQ(Session::serviceTelephoneNumber(), "95588");
}

TEST_F(TailBarVoiceTest, AHeldTalkButtonRecordsStoresShowsAndUploadsAVoiceMessage)
{
    auto screen = open();
    press(*screen);
    ASSERT_TRUE(overlayShown(*screen));
    EXPECT_EQ(screen->m_recordLabel()->text(), "正在启动您的录音设备，请稍后……");
    // The warm-up file appears within 0.1 s of the press. At 0.1 + 0.35 = 0.45 s the picture is
    // still at rest, and at 0.51 s it animates, which places the start of the real recording
    // between those two moments.
    pass(0.1);
    EXPECT_TRUE(fs::exists(AssistantGetSessionData::audioFolder() + "/prepareToRecord.aiff"));
    // The mask keeps only the nine permission bits, which must equal 0700: the owner may do
    // everything, group and others nothing.
    EXPECT_EQ(fs::status(AssistantGetSessionData::audioFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    pass(0.35);
    EXPECT_FALSE(screen->m_recordActionView()->isAnimating());
    pass(0.06);
    EXPECT_TRUE(screen->m_recordActionView()->isAnimating());
    EXPECT_EQ(screen->m_recordLabel()->text(), "正在录音，放开将停止");
    // Copied while the recording runs, so the file, the row and its length can be checked later
    // against the name chosen at the start. The comparison follows before the clock moves on,
    // since the name contains the second.
    const std::string name = screen->avdioName;
    EXPECT_EQ(name, platform::text::formatDate(platform::Clock::now(), "ddMMMyy_hhmmssa", "en_US_POSIX") + ".aiff");
    // Forty steps of 0.05 s add two seconds of sound once recording has begun.
    for (int i = 0; i < 40; ++i)
        pass(0.05);
    release(*screen);
    EXPECT_FALSE(overlayShown(*screen));
    EXPECT_FALSE(screen->m_recordActionView()->isAnimating());

    const std::string path = AssistantGetSessionData::audioFolder() + "/" + name;
    const auto bytes = platform::Files::read(path);
    ASSERT_TRUE(bytes);
    const AiffFacts facts = aiffFacts(*bytes);
    EXPECT_TRUE(facts.aifc);
    EXPECT_EQ(facts.channels, 1);
    EXPECT_TRUE(facts.rate44100);
    EXPECT_EQ(facts.compression, "ima4");

    ASSERT_EQ(screen->m_sessionDataArray().size(), 1u);
    const auto& row = screen->m_sessionDataArray()[0];
    const auto item = rowItem(*screen, 0);
    EXPECT_EQ(item->cellType(), AssistantSessionItem::kAudioKind);
    EXPECT_EQ(item->tmessage(), "[音频]");
    EXPECT_EQ(item->filename(), name);
    // A positive id belongs to a record that went through the database, so the row shows the
    // stored message and not just an object built in memory.
    EXPECT_GT(item->session_id(), 0);
    EXPECT_EQ(row.at("audioTime").string(), Session::audioTime(name));
    // Two seconds at 44100 Hz are 88200 samples. ima4 packs 64 samples at a time, so 1379 packets
    // hold 88256 samples, slightly more than two seconds, and lengths round up to the next whole
    // second.
    EXPECT_EQ(row.at("audioTime").string(), "3"); // two seconds and the codec's last block

    // The upload travels over a real loopback connection, which the virtual clock does not drive,
    // so the test pumps the loop until the request has arrived.
    ASSERT_TRUE(test::pumpUntil([&] { return !sentTo(tailbar_test::kVoiceSendPath).empty(); }));
    const auto upload = sentTo(tailbar_test::kVoiceSendPath).back();
    const auto boundary = testserver::multipartBoundary(upload.header("Content-Type").value_or(""));
    ASSERT_TRUE(boundary);
    const auto parts = testserver::parseMultipart(upload.body, *boundary);
    ASSERT_TRUE(parts);
    const testserver::FormPart* file = testserver::findPart(*parts, "file_audio");
    ASSERT_TRUE(file);
    // The uploaded part must match the stored file byte for byte; the recording is sent as it lies
    // on disk.
    EXPECT_EQ(file->body, *bytes);
    const testserver::FormPart* id = testserver::findPart(*parts, "client_mess_id");
    ASSERT_TRUE(id);
    // The same client id stands on the upload and on the row, so an answer naming it can be
    // matched to this message.
    EXPECT_EQ(id->body, item->client_mess_id());
}

TEST_F(TailBarVoiceTest, WhatAPressLeavesBehindByHowItEnds)
{
    struct Case {
        const char* what;
        double seconds;
        ui::ControlEvent release;
        bool online;
        bool input;
        std::size_t messages;
        int tips;
    };
    // A 0.3 s press ends before recording starts at about half a second, so it leaves no message.
    // Letting go outside the button still sends. Being offline is the one case that raises the top
    // tip, and a missing microphone ends without message or tip.
    const Case cases[] = {
        { "a short press", 0.3, ui::TouchUpInside, true, true, 0, 0 },
        { "released outside", 1.5, ui::TouchUpOutside, true, true, 1, 0 },
        { "no network", 1.5, ui::TouchUpInside, false, true, 0, 1 },
        { "no microphone", 1.5, ui::TouchUpInside, true, false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = open();
        // The delegate outlives the cases, so its network state and tip counter are set again for
        // each one.
        delegate->online = c.online;
        delegate->topTips = 0;
        platform::AudioSession::sharedInstance().setInputAvailable(c.input);
        const std::size_t rows = screen->m_sessionDataArray().size();
        const std::size_t files = voiceFiles().size();
        press(*screen);
        // Offline, the press is refused at once: the overlay does not appear at all, rather than
        // appearing and then failing.
        EXPECT_EQ(overlayShown(*screen), c.online);
        for (double at = 0; at < c.seconds - 1e-9; at += 0.05) {
            pass(0.05);
            if (!c.input) {
                // The overlay waits for the release, still starting.
                ASSERT_TRUE(overlayShown(*screen));
            }
        }
        if (!c.input) {
            EXPECT_EQ(screen->m_recordLabel()->text(), "正在启动您的录音设备，请稍后……");
        }
        release(*screen, c.release);
        EXPECT_FALSE(overlayShown(*screen));
        EXPECT_EQ(screen->m_sessionDataArray().size(), rows + c.messages);
        EXPECT_EQ(delegate->topTips, c.tips);
        // A message's file, and the warm-up's on a first press that got that far.
        const std::size_t warmUp = c.online && c.input && files == 0 ? 1 : 0;
        // Starting from an empty folder, the short press leaves one file, from the warm-up. The
        // next case adds its recording, which makes two, and the last two cases add nothing.
        EXPECT_EQ(voiceFiles().size(), files + c.messages + warmUp);
        // Drops the navigation stack with this case's screen in it and runs the loop once, so work
        // queued by the teardown is done before the next screen opens.
        navigation.reset();
        loop().poll();
    }
}

TEST_F(TailBarVoiceTest, RecordingsInOneSecondKeepTheirOwnFilesAndMessages)
{
    auto screen = open();
    hold(*screen, 1); // the warm-up
    ASSERT_EQ(screen->m_sessionDataArray().size(), 1u);
    const std::string first = rowItem(*screen, 0)->filename();
    // The next recording would start within the same second's name.
    const double start = platform::Clock::now() + 0.5;
    // The name has to be asked for before the file below is written; afterwards the function would
    // already step past it. Half a second ahead is about when a press made now begins to record.
    const std::string taken = Session::voiceFileName(start, AssistantGetSessionData::audioFolder());
    ASSERT_TRUE(platform::Files::writeAtomically(AssistantGetSessionData::audioFolder() + "/" + taken, "earlier"));
    hold(*screen, 1);
    ASSERT_EQ(screen->m_sessionDataArray().size(), 2u);
    const std::string second = rowItem(*screen, 1)->filename();
    // Removing the five characters of ".aiff" leaves the stem, to which the suffix is added: a
    // taken "X.aiff" leads to "X_1.aiff".
    EXPECT_EQ(second, taken.substr(0, taken.size() - 5) + "_1.aiff");
    // The file that was there first must keep its content, so a clash of names neither overwrites
    // nor truncates an earlier recording.
    EXPECT_EQ(platform::Files::read(AssistantGetSessionData::audioFolder() + "/" + taken), "earlier");
    EXPECT_NE(first, second);
    EXPECT_TRUE(aiffFacts(*platform::Files::read(AssistantGetSessionData::audioFolder() + "/" + second)).aifc);
}

TEST_F(TailBarVoiceTest, VoiceFileNamesUseTheCalendarYearInPlainAsciiAndStepPastTakenNames)
{
    test::TempDir folder;
    const auto at = [](const char* local) {
        return *platform::text::parseDate(local, "yyyy-MM-dd HH:mm:ss");
    };
    // The last day of 2023 lies in the first week of 2024.
    EXPECT_EQ(Session::voiceFileName(at("2023-12-31 21:05:09"), folder.path()), "31Dec23_090509PM.aiff");
    EXPECT_EQ(Session::voiceFileName(at("2024-01-02 08:00:00"), folder.path()), "02Jan24_080000AM.aiff");
    // With the plain name and "_1" both present, the search has to go on counting, and the answer
    // is "_2".
    for (const char* taken : { "31Dec23_090509PM.aiff", "31Dec23_090509PM_1.aiff" })
        ASSERT_TRUE(platform::Files::writeAtomically(folder.file(taken), "x"));
    EXPECT_EQ(Session::voiceFileName(at("2023-12-31 21:05:09"), folder.path()), "31Dec23_090509PM_2.aiff");
}

TEST_F(TailBarVoiceTest, OnlyACompletedRecordingWithSoundBecomesAMessage)
{
    auto screen = open();
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
    // Makes a recording without the talk button: it records under the given name, lets virtual
    // time pass and stops. The recorder is returned so that the test can hand it to the screen's
    // finish callback with a flag of its choice.
    const auto recorded = [&](const std::string& name, double seconds) {
        auto recorder = platform::AudioRecorder::initWithURLSettingsError(
            AssistantGetSessionData::audioFolder() + "/" + name, {});
        EXPECT_TRUE(recorder && recorder->record());
        loop().advance(seconds);
        recorder->stop();
        return recorder;
    };
    struct Case {
        const char* name;
        double seconds;
        bool successfully;
        std::size_t messages;
    };
    // Both conditions are needed. One second of sound reported as failed gives no message, nor
    // does a success of zero length; only sound together with success adds a row.
    const Case cases[] = {
        { "failed.aiff", 1, false, 0 },
        { "empty.aiff", 0, true, 0 },
        { "fine.aiff", 1, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t rows = screen->m_sessionDataArray().size();
        auto recorder = recorded(c.name, c.seconds);
        screen->audioRecorderDidFinishRecordingSuccessfully(*recorder, c.successfully);
        EXPECT_EQ(screen->m_sessionDataArray().size(), rows + c.messages);
    }
    // Without an assistant nothing is recorded or sent.
    auto lost = Session::init();
    show(lost);
    auto recorder = recorded("nobody.aiff", 1);
    lost->audioRecorderDidFinishRecordingSuccessfully(*recorder, true);
    // Called directly, because the point is the method's own check: without an assistant it must
    // return before it attaches the overlay.
    lost->recordON();
    EXPECT_FALSE(lost->m_recordView()->superview());
    ui::Driver::typeText(*lost->m_sendMessageTextView(), "abc");
    lost->sendMessage();
    EXPECT_TRUE(lost->m_sessionDataArray().empty());
    // The text stays in the box when sending is refused, so the user does not lose what was typed.
    EXPECT_EQ(lost->m_sendMessageTextView()->text(), "abc");
}

TEST_F(TailBarVoiceTest, PlaybackSwitchesTheCategoryAndEndsBackInRecording)
{
    ASSERT_TRUE(platform::Files::makeDirectories(AssistantGetSessionData::audioFolder()));
    // 16000 samples last two seconds, the length the conversation screen's test expects for the
    // same count. The wait of 2.0 s further down therefore reaches the end of the sound.
    ASSERT_TRUE(test::writeWav(AssistantGetSessionData::audioFolder() + "/one.wav", 16000));
    auto voice = AssistantSessionItem::initSendAudioItem("one.wav", std::nullopt, *chief);
    // Stored before the screen opens, so that it arrives as row 0 with the loaded messages.
    SessionDataHandle::insertWithID(*voice);
    auto screen = open();
    ASSERT_EQ(screen->m_sessionDataArray().size(), 1u);
    auto& session = platform::AudioSession::sharedInstance();
    const ui::IndexPath row = ui::IndexPath::forRow(0, 0);

    // With the flag false and nothing playing, the call must neither create a player nor start
    // one.
    screen->playOrStopAudio(row, false);
    EXPECT_FALSE(screen->m_audioPlayer());
    EXPECT_TRUE(platform::AudioPlayer::plays().empty());

    // A row picture that animates while its message plays.
    auto cell = AssistantShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, "Cell");
    cell->m_cellPictureView = std::make_shared<ui::ImageView>();
    cell->m_cellPictureView->setAnimationImages({ SkinManager::getImageWithName("sound_icon.png"),
                                                  SkinManager::getImageWithName("call_icon.png") });
    cell->m_cellPictureView->startAnimating();

    screen->playOrStopAudio(row, true);
    ASSERT_TRUE(screen->m_audioPlayer());
    EXPECT_TRUE(screen->m_audioPlayer()->isPlaying());
    EXPECT_EQ(session.category(), platform::AudioSessionCategory::Playback);
    ASSERT_EQ(platform::AudioPlayer::plays().size(), 1u);
    EXPECT_EQ(platform::AudioPlayer::plays()[0].path, AssistantGetSessionData::audioFolder() + "/one.wav");
    // While the player runs, this call leaves the row's animation alone. The same call after the
    // sound has ended stops it, so the method depends on the player's state.
    screen->stopAudioAnimating(*cell);
    EXPECT_TRUE(cell->m_cellPictureView->isAnimating());
    pass(2.0);
    EXPECT_EQ(session.category(), platform::AudioSessionCategory::PlayAndRecord);
    EXPECT_FALSE(screen->m_audioPlayer());
    screen->stopAudioAnimating(*cell);
    EXPECT_FALSE(cell->m_cellPictureView->isAnimating());

    // A play that fails at its end keeps its player.
    platform::AudioPlayer::failNextPlay();
    // Even when playing fails, the category has to return to PlayAndRecord, or the next press of
    // the talk button would find the session set for playback only.
    screen->playOrStopAudio(row, true);
    pass(0.1);
    EXPECT_EQ(session.category(), platform::AudioSessionCategory::PlayAndRecord);
    EXPECT_TRUE(screen->m_audioPlayer());

    // The talk button stops a playing message and its row's animation.
    screen->playOrStopAudio(row, true);
    ASSERT_TRUE(screen->m_audioPlayer()->isPlaying());
    // The screen stops the animation of whatever picture view it remembers, so it is given the one
    // from the hand-built cell. Both pointers share one view, and the check through the cell sees
    // the change.
    screen->m_cellPictureView = cell->m_cellPictureView;
    cell->m_cellPictureView->startAnimating();
    press(*screen);
    EXPECT_FALSE(screen->m_audioPlayer()->isPlaying());
    EXPECT_FALSE(cell->m_cellPictureView->isAnimating());
    // Ends the press long before recording would start, so no hold is left running when the test
    // finishes.
    release(*screen);
}

} // namespace
