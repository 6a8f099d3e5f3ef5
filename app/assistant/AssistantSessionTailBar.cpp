// The conversation's tail bar: the text button, the talk button that
// records a voice message while held, and the call to the assistant
// service; and the playback of voice messages.

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/device/AudioSession.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Runs the bar under the conversation, and voice messages from press to playback. Holding the talk
// button calls recordON, which shows the overlay and schedules recording() for half a second after
// the press; the first press also warms up the audio session through prepareToRecord1. Letting go
// calls recordOFF, which stops the recorder, and the recorder's finish callback builds the item
// and hands it to storeShowAndSend. The delayed steps rely on m_held and recordDate to tell
// whether their press still counts. Recording and playback share avdioName and switch the same
// audio session between categories.
constexpr double kTailHeight = 80;
constexpr double kWarmUpDelay = 0.1;
// In seconds. A press let go before this starts no recording and so sends nothing.
constexpr double kShortestPress = 0.5;
// Dates far from the epoch carry less than a microsecond of precision.
constexpr double kClockSlack = 1e-3;
constexpr const char* kWaitText = "请稍后……";
constexpr const char* kStartingText = "正在启动您的录音设备，请稍后……";
constexpr const char* kRecordingText = "正在录音，放开将停止";
constexpr const char* kCannotCallText = "当前设备不支持拨号或号码有误";
constexpr const char* kVoiceText = "[音频]";

double tailBarBottom()
{
    // Frames here are in the screen view's points, which leave out the status bar: a 480-point
    // screen with a 20-point status bar gives 460.
    const double status = ui::Application::shared().statusBarFrame().height();
    return ui::Screen::main().bounds().height() - status;
}

double tailBarWidth()
{
    return ui::Screen::main().bounds().width();
}

std::shared_ptr<ui::Button> tailButton(const ui::Rect& frame, int tag, const char* image)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setTag(tag);
    button->setImage(SkinManager::getImageWithName(image), ui::Normal);
    return button;
}

bool hasFrames(const std::string& path)
{
    // Opening the file as a player is the test: a file that can't be opened gives null, and one
    // without sound a duration of 0.
    const auto player = platform::AudioPlayer::initWithContentsOfURLError(path);
    return player && player->duration() > 0;
}

} // namespace

std::string AssistantSessionViewController::serviceTelephoneNumber()
{
    // A stored setting wins over the environment variable. With neither, the result is empty,
    // which phoneToAssistant takes as a call that can't be made.
    const std::string stored = platform::UserDefaults::standard().stringForKey(kServiceNumberKey);
    if (!stored.empty())
        return stored;
    const char* variable = std::getenv(kServiceNumberVariable);
    return variable ? std::string(variable) : std::string();
}

std::string AssistantSessionViewController::voiceFileName(double date, const std::string& folder)
{
    // ASCII month and AM/PM whatever the phone's language; the calendar year.
    const std::string stem = platform::text::formatDate(date, "ddMMMyy_hhmmssa", "en_US_POSIX");
    std::string name = stem + ".aiff";
    // The stem is exact to the second, so two recordings within one second would share a name; the
    // second becomes stem_1.aiff, the next stem_2.aiff. With the error code a failed lookup reads
    // as "not there" and ends the loop instead of throwing.
    std::error_code error;
    for (int n = 1; std::filesystem::exists(folder + "/" + name, error); ++n)
        name = stem + "_" + std::to_string(n) + ".aiff";
    return name;
}

void AssistantSessionViewController::buildRecordOverlay()
{
    m_overlay = std::make_shared<ui::ImageView>(ui::Rect { 77.5, 100, 165, 165 });
    m_overlay->setImage(SkinManager::getImageWithName("Corvela_assistant_Horn_bg.png"));
    m_overlayAnimation = std::make_shared<ui::ImageView>(ui::Rect { 44, 40, 76, 62 });
    m_overlayAnimation->setImage(SkinManager::getImageWithName("Corvela_assistant_Horn_00.png"));
    // A picture missing from the skin is left out, so the list may be shorter or even empty.
    std::vector<std::shared_ptr<gfx::Image>> frames;
    for (const char* name : { "Corvela_assistant_Horn_00.png", "Corvela_assistant_Horn_01.png",
                              "Corvela_assistant_Horn_02.png", "Corvela_assistant_Horn_03.png" })
        if (auto image = SkinManager::getImageWithName(name))
            frames.push_back(std::move(image));
    m_overlayAnimation->setAnimationImages(std::move(frames));
    m_overlayAnimation->setAnimationDuration(1.0);
    m_overlay->addSubview(m_overlayAnimation);
    m_overlayLabel = std::make_shared<ui::Label>(ui::Rect { 0, 102, 165, 40 });
    m_overlayLabel->setBackgroundColor(ui::Color::clear());
    m_overlayLabel->setTextColor(ui::Color::white());
    m_overlayLabel->setFont(ui::Font::system(14));
    m_overlayLabel->setTextAlignment(ui::TextAlignment::Center);
    m_overlayLabel->setNumberOfLines(0);
    m_overlayLabel->setText(kWaitText);
    m_overlay->addSubview(m_overlayLabel);
}

void AssistantSessionViewController::initTailView()
{
    const double width = tailBarWidth();
    // On a 460-point area the bar starts at 380 and reaches the bottom edge. The talk button's
    // frame is taller than the bar by 5 points.
    m_tail = std::make_shared<ui::View>(ui::Rect { 0, tailBarBottom() - kTailHeight, width, kTailHeight });
    m_tail->setBackgroundColor(ui::Color::clear());
    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 46, width, 34 });
    background->setImage(SkinManager::getImageWithName("sound_bg.png"));
    m_tail->addSubview(background);

    auto text = tailButton({ 45, 25, 44, 39 }, kTextButtonTag, "message_icon.png");
    text->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) { tailButtonItemClick(sender); });
    m_tail->addSubview(text);
    auto talk = tailButton({ 113, 0, 90, 85 }, kTalkButtonTag, "sound_icon.png");
    talk->addTarget(this, ui::TouchDown, [this](ui::Control&, ui::ControlEvent) { recordON(); });
    // Both kinds of release are wired, so a finger that slid off the button before lifting still
    // ends the recording.
    talk->addTarget(this, ui::TouchUpInside | ui::TouchUpOutside, [this](ui::Control&, ui::ControlEvent) { recordOFF(); });
    m_tail->addSubview(talk);
    // Mirrors the text button: on a 320-point screen it spans 231 to 275, which leaves the same 45
    // points at the right that the text button has at the left.
    auto call = tailButton({ width - 89, 25, 44, 39 }, kCallButtonTag, "call_icon.png");
    call->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { phoneToAssistant(); });
    m_tail->addSubview(call);
    addShareButton();
    addGiftButton();
    view()->addSubview(m_tail);

    // Never shown: loading a telephone address into it asks to place the call.
    m_callView = std::make_shared<ui::WebView>(ui::Rect {});
}

void AssistantSessionViewController::theDefaultTailViewStatus()
{
    const double width = tailBarWidth();
    if (m_tail)
        m_tail->setFrame({ 0, tailBarBottom() - m_tail->frame().height(), width, m_tail->frame().height() });
    // The text bar rests with its top on the bottom edge, just out of sight, while the tail bar
    // stands fully above that edge. Both jump there without animation.
    if (m_sendBar)
        m_sendBar->setFrame({ 0, tailBarBottom(), width, textViewHight });
    placeGiftPanelAtRest();
    if (m_textView)
        m_textView->resignFirstResponder();
}

void AssistantSessionViewController::hiddenTailView()
{
    if (!m_tail)
        return;
    ui::Animation::begin("begin");
    ui::Animation::setCurve(ui::AnimationCurve::EaseIn);
    ui::Animation::setDuration(timeOfAction);
    // Keeps its height and moves its top to the bottom edge, so showTailView can bring it back by
    // subtracting that height again.
    m_tail->setFrame({ 0, tailBarBottom(), tailBarWidth(), m_tail->frame().height() });
    ui::Animation::commit();
}

void AssistantSessionViewController::showTailView()
{
    if (m_textView) {
        m_textView->setContentOffset({ 0, 0 });
        m_textView->setContentSize(m_textView->frame().size);
    }
    // The text bar's growth is counted from contentSizeH, so it goes back to one line together
    // with the text view's scroll position.
    contentSizeH = kLineHeight;
    if (!m_tail)
        return;
    ui::Animation::begin("begin");
    ui::Animation::setCurve(ui::AnimationCurve::EaseIn);
    ui::Animation::setDuration(timeOfAction);
    m_tail->setFrame({ 0, tailBarBottom() - m_tail->frame().height(), tailBarWidth(), m_tail->frame().height() });
    ui::Animation::commit();
}

void AssistantSessionViewController::tailButtonItemClick(ui::Control& sender)
{
    if (m_textView)
        m_textView->resignFirstResponder();
    switch (sender.tag()) {
    case kTextButtonTag:
        hiddenTailView();
        // The text bar comes in when the tail bar's slide has ended, as both use the same strip of
        // the screen.
        later(timeOfAction, &AssistantSessionViewController::showSendMessageView);
        break;
    case kCallButtonTag:
        phoneToAssistant();
        break;
    default:
        break;
    }
}

void AssistantSessionViewController::phoneToAssistant()
{
    const std::string number = serviceTelephoneNumber();
    const std::string url = "tel:" + Utility::telAddressNumber(number);
    // The number is tested apart from the address, because url is never empty: without a number it
    // still holds "tel:".
    if (!number.empty() && ui::Application::shared().canOpenURL(url) && m_callView) {
        platform::UrlRequest request;
        request.url = url;
        m_callView->loadRequest(request);
        return;
    }
    ShowAlertEx(platform::Bundle::localizedString("CVNote"), kCannotCallText,
                platform::Bundle::localizedString("CVOK"), {});
}

void AssistantSessionViewController::recordON()
{
    // Playback ends before the checks below, so a press stops a playing voice even when no
    // recording follows.
    if (m_player)
        m_player->stop();
    if (m_cellPictureView)
        m_cellPictureView->stopAnimating();
    if (!m_assistant || !m_overlay)
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOKAndShowTipsAtTop())
        return;
    view()->addSubview(m_overlay);
    m_overlayLabel->setText(kWaitText);
    // The moment of the press; prepareToRecord1 and recording() measure the held time from it.
    recordDate = platform::Clock::now();
    m_held = true;
    if (!session) {
        m_overlayLabel->setText(kStartingText);
        // The short delay hands control back to the run loop, so the starting text can be drawn
        // before the session setup holds up the main thread.
        later(kWarmUpDelay, &AssistantSessionViewController::prepareToRecord1);
    } else {
        later(kShortestPress, &AssistantSessionViewController::recording);
    }
}

bool AssistantSessionViewController::startAudioSession()
{
    // session is set before anything can fail, so the next press takes the shorter way in
    // recordON. A failed setup is still tried again, because recording() calls this method itself.
    session = &platform::AudioSession::sharedInstance();
    std::string error;
    if (!session->setCategory(platform::AudioSessionCategory::PlayAndRecord, &error)) {
        RAVO_LOG_ERROR("Error: %s", error.c_str());
        return false;
    }
    if (!session->setActive(true, &error)) {
        RAVO_LOG_ERROR("Error: %s", error.c_str());
        return false;
    }
    return session->inputIsAvailable();
}

std::unique_ptr<platform::AudioRecorder> AssistantSessionViewController::startRecorder(const std::string& fileName)
{
    // The result is either a recorder already running or null with the reason logged; a recorder
    // that failed halfway is destroyed on return.
    const std::string folder = AssistantGetSessionData::audioFolder();
    // The voice folder holds the user's own recordings.
    if (!platform::Files::makePrivateDirectory(folder)) {
        RAVO_LOG_ERROR("Error: %s cannot be made", folder.c_str());
        return nullptr;
    }
    std::string error;
    auto made = platform::AudioRecorder::initWithURLSettingsError(folder + "/" + fileName, {}, &error);
    if (!made) {
        RAVO_LOG_ERROR("Error: %s", error.c_str());
        return nullptr;
    }
    if (!made->prepareToRecord()) {
        RAVO_LOG_ERROR("Error: Prepare to record failed");
        return nullptr;
    }
    if (!made->record()) {
        RAVO_LOG_ERROR("Error: Record failed");
        return nullptr;
    }
    return made;
}

void AssistantSessionViewController::prepareToRecord1()
{
    if (!startAudioSession())
        return;
    // A throwaway recording that gets the recorder going once. It has no delegate, so stopping it
    // doesn't reach audioRecorderDidFinishRecordingSuccessfully and no message is sent.
    m_recorder = startRecorder(kWarmUpFileName);
    if (m_recorder)
        m_recorder->stop();
    // The warm-up time counts towards the press: if 0.3 s have passed, recording() follows in 0.2
    // s; after 0.9 s the difference is negative and is raised to 0.
    const double passed = platform::Clock::now() - recordDate;
    later(std::max(0.0, kShortestPress - passed), &AssistantSessionViewController::recording);
}

void AssistantSessionViewController::recording()
{
    // Also weeds out steps left over from an earlier press. With presses at 0 and 0.3 s, the first
    // step runs at 0.5 s, finds only 0.2 s held and returns; the second runs at 0.8 s and records.
    // The slack lets a measured 0.4999 s pass.
    if (!startAudioSession() || !m_held || platform::Clock::now() - recordDate < kShortestPress - kClockSlack)
        return;
    recordDate = platform::Clock::now();
    m_overlayAnimation->startAnimating();
    m_overlayLabel->setText(kRecordingText);
    // The name is chosen before the recorder creates its file; afterwards the search for a free
    // name would find that very file taken.
    avdioName = voiceFileName(platform::Clock::now(), AssistantGetSessionData::audioFolder());
    m_recorder = startRecorder(avdioName);
    // The delegate is what turns the later stop into a message, so it is set just for a recorder
    // that really started.
    if (m_recorder)
        m_recorder->setDelegate(this);
}

void AssistantSessionViewController::recordOFF()
{
    // A bundle without the overlay's frames cannot animate; the running
    // recorder still says a recording was started.
    const bool animating = m_overlayAnimation && m_overlayAnimation->isAnimating();
    if (animating || (m_recorder && m_recorder->isRecording())) {
        if (m_overlayAnimation)
            m_overlayAnimation->stopAnimating();
        if (m_recorder)
            m_recorder->stop();
    }
    if (m_overlay)
        m_overlay->removeFromSuperview();
    // A recording() step still waiting sees this and starts nothing, which is how a short tap ends
    // without a recording.
    m_held = false;
}

void AssistantSessionViewController::audioRecorderDidFinishRecordingSuccessfully(platform::AudioRecorder& recorder,
                                                                                 bool successfully)
{
    const std::string path = recorder.url();
    const std::string fileName = std::filesystem::path(path).filename().string();
    // A failed or empty recording is no message: it would be sent as sound
    // that is not there.
    if (!successfully || !hasFrames(path) || !m_assistant) {
        RAVO_LOG_WARN("recording %s dropped: %s", fileName.c_str(), successfully ? "no sound" : "not completed");
        return;
    }
    std::optional<AssistantSessionItem::ContactDicts> contacts;
    // No value means an ordinary message, while an invitation carries a list, even an empty one.
    // The contacts are copied now because storeShowAndSend clears the invite state.
    if (isInvite) {
        contacts.emplace();
        for (const platform::Value& contact : m_theContactsArray)
            if (contact.isDictionary())
                contacts->push_back(contact.dictionary());
    }
    auto item = AssistantSessionItem::initSendAudioItem(fileName, contacts, *m_assistant);
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    // The connection is asked for before the item is stored and sent.
    if (hooks && !hooks->messageServiceIsConnected())
        hooks->connectToHost();
    storeShowAndSend(item);
}

void AssistantSessionViewController::playOrStopAudio(const ui::IndexPath& path, bool isPlay)
{
    if (!isPlay)
        return;
    // A row inside the list gets a new player, which replaces the old one. A path outside it
    // leaves m_player as it was, and that player is started again below.
    if (path.row >= 0 && path.row < static_cast<int>(m_rows.size())) {
        const auto item = itemOf(m_rows[path.row]);
        avdioName = item ? item->filename() : std::string();
        std::unique_ptr<platform::AudioPlayer> player;
        // The name must be a single file component before it is joined to the voice folder.
        // Otherwise player stays null, the old player is dropped and nothing sounds.
        if (platform::isPlainFileComponent(avdioName))
            player = platform::AudioPlayer::initWithContentsOfURLError(AssistantGetSessionData::audioFolder() + "/"
                                                                       + avdioName);
        m_player = std::move(player);
        if (m_player)
            m_player->setDelegate(this);
    }
    if (!m_player)
        return;
    std::string error;
    // Recording leaves the session in PlayAndRecord; the category is changed before play(), and
    // without it the voice isn't started.
    if (!platform::AudioSession::sharedInstance().setCategory(platform::AudioSessionCategory::Playback, &error)) {
        RAVO_LOG_ERROR("Error: %s", error.c_str());
        return;
    }
    m_player->play();
}

void AssistantSessionViewController::audioPlayerDidFinishPlayingSuccessfully(platform::AudioPlayer& player,
                                                                             bool successfully)
{
    std::string error;
    // Goes back to the recording category whether or not the voice played to its end; the error
    // text is not looked at.
    platform::AudioSession::sharedInstance().setCategory(platform::AudioSessionCategory::PlayAndRecord, &error);
    if (!successfully) {
        RAVO_LOG_ERROR("Error: %s", "the voice message did not play to its end");
        return;
    }
    // A newer voice may have replaced this player, and that one must stay. After the reset the
    // player reference is dead and must not be used.
    if (&player == m_player.get())
        m_player.reset();
}

void AssistantSessionViewController::stopAudioAnimating(AssistantShowTableViewCell& cell)
{
    // Reached through toggleVoice's timer. While a player is still sounding the picture goes on
    // moving, even if the stated length has run out.
    if ((!m_player || !m_player->isPlaying()) && cell.m_cellPictureView)
        cell.m_cellPictureView->stopAnimating();
}
