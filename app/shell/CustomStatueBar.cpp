/*
 * Drives a message bar window through delayed calls on the main run loop and view animations. A
 * message first unhides the bar and asks for the sound, then a short timer opens the bar from zero
 * width and the label text follows, while a second timer fades and hides it. The callbacks hold
 * weak references, so a dropped instance is not kept alive by a waiting timer. The instance
 * pointer and the sound path each have their own mutex, and an atomic flag limits the sound.
 */
#include "app/shell/CustomStatueBar.h"

#include "app/shell/CycleLabel.h"
#include "app/shell/NSLogEx.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"

namespace {

std::mutex g_instanceMutex;
std::shared_ptr<CustomStatueBar> g_instance; // guarded by g_instanceMutex

const ui::Rect kCreationFrame { 0, 0, 320, 20 };
const ui::Rect kLabelFrame { 200, -1, 120, 20 };
const ui::Rect kFullFrame { 280, 0, 40, 20 };

} // namespace

// The object is built while the mutex is held, so the constructor must not ask for the shared
// instance: std::mutex is not recursive and the call would deadlock.
std::shared_ptr<CustomStatueBar> CustomStatueBar::alloc(const ui::Rect& frame)
{
    std::lock_guard lock(g_instanceMutex);
    if (g_instance)
        return nullptr;
    g_instance = std::make_shared<CustomStatueBar>(Passkey {}, frame);
    return g_instance;
}

std::shared_ptr<CustomStatueBar> CustomStatueBar::shareCustomStatueBar()
{
    {
        // The inner scope releases the lock before alloc takes the same mutex.
        std::lock_guard lock(g_instanceMutex);
        if (g_instance)
            return g_instance;
    }
    if (auto made = alloc(kCreationFrame))
        return made;
    // alloc gave null, so another thread made the instance in between; that one is returned.
    std::lock_guard lock(g_instanceMutex);
    return g_instance;
}

void CustomStatueBar::atemptToDealloc()
{
    // Declared before the lock, so it is destroyed after the lock is released. If this was the
    // last owner, the destructor runs outside the mutex.
    std::shared_ptr<CustomStatueBar> old;
    std::lock_guard lock(g_instanceMutex);
    old.swap(g_instance);
}

CustomStatueBar::CustomStatueBar(Passkey, const ui::Rect& frame)
    : Window(frame)
{
    setWindowLevel(kStatusBarLevel + 1);
    // The status bar's frame replaces the frame handed to the base class, whatever the caller of
    // alloc passed.
    setFrame(ui::Application::shared().statusBarFrame());
    setBackgroundColor(ui::Color::clear());
    setHidden(true);

    m_defaultLabel = std::make_shared<CycleLabel>(kLabelFrame);
    m_defaultLabel->setBackgroundColor(ui::Color::black());
    m_defaultLabel->setTextColor(ui::Color::white());
    m_defaultLabel->setFont(ui::Font::system(12));
    m_defaultLabel->setTextAlignment(ui::TextAlignment::Left);
    m_defaultLabel->setClipsToBounds(true);
    m_defaultLabel->setTransitionType(ui::ViewTransition::PushFromBottom);
    m_defaultLabel->setTransitionDuration(0.75);
    m_defaultLabel->setText(kDefaultText, false);
    addSubview(m_defaultLabel);
}

CustomStatueBar::~CustomStatueBar()
{
    auto& loop = platform::RunLoop::main();
    // An id of 0 means that no timer is waiting.
    loop.cancel(m_delayTimer);
    loop.cancel(m_pendingHide);
    const platform::SystemSoundID sound = m_soundID.load();
    if (sound != platform::kInvalidSystemSoundID)
        platform::SystemSound::disposeSystemSoundID(sound);
}

// Works once a shared_ptr owns the object, so the constructor must not call it.
std::weak_ptr<CustomStatueBar> CustomStatueBar::weakSelf()
{
    return std::static_pointer_cast<CustomStatueBar>(shared_from_this());
}

void CustomStatueBar::showStatusMessage(const std::string& text)
{
    setHidden(false);
    setAlpha(1);
    m_defaultLabel->setText("", false);
    playSound();

    auto& loop = platform::RunLoop::main();
    std::weak_ptr<CustomStatueBar> weak = weakSelf();
    // With the constants used here, the bar starts to open at 0.1 s, the text enters at about 0.6
    // s, the fade starts at 2.0 s and the bar is hidden at about 2.5 s.
    loop.performAfterDelay(kShowDelay, [weak, text] {
        if (auto self = weak.lock())
            self->doAnimate(text);
    });
    // A newer message moves the hide: one shown 1.5 s after the first hides at 3.5 s, not at 2.0
    // s.
    loop.cancel(m_pendingHide);
    m_pendingHide = loop.performAfterDelay(kHideDelay, [weak] {
        if (auto self = weak.lock()) {
            // The timer has fired, so its id is forgotten before a later message could cancel it.
            self->m_pendingHide = 0;
            self->hide();
        }
    });
}

void CustomStatueBar::doAnimate(const std::string& text)
{
    // The full size must be read before the width becomes 0, since the animation grows the bar
    // back to it.
    const ui::Rect shown = frame();
    setFrame({ shown.x(), shown.y(), 0, shown.height() });
    std::weak_ptr<CustomStatueBar> weak = weakSelf();
    ui::Animation::animate(
        kOpenDuration,
        [weak, shown] {
            if (auto self = weak.lock())
                self->setFrame({ self->frame().x(), self->frame().y(), shown.width(), shown.height() });
        },
        [weak, text](bool) {
            if (auto self = weak.lock())
                self->m_defaultLabel->setText(text, true);
        });
}

void CustomStatueBar::hide()
{
    setAlpha(1);
    std::weak_ptr<CustomStatueBar> weak = weakSelf();
    ui::Animation::animate(
        kFadeDuration,
        [weak] {
            if (auto self = weak.lock())
                self->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->m_defaultLabel->setText("", true);
                self->setHidden(true);
            }
        });
}

// Neither unhides the bar nor moves a waiting hide, so the new text lasts for what remains of the
// current showing.
void CustomStatueBar::changeMessge(const std::string& text)
{
    m_defaultLabel->setText(text, true);
    playSound();
}

void CustomStatueBar::fullStatueBar()
{
    // The flag flips at once, ahead of the animation. The first call shrinks the bar to 40 by 20
    // at x 280, the second returns it to the status bar's frame.
    m_isFull = !m_isFull;
    const ui::Rect target = m_isFull ? kFullFrame : ui::Application::shared().statusBarFrame();
    std::weak_ptr<CustomStatueBar> weak = weakSelf();
    ui::Animation::animate(kFullDuration, [weak, target] {
        if (auto self = weak.lock())
            self->setFrame(target);
    });
}

void CustomStatueBar::showStatusAndHideWithMessage(const std::string&)
{
}

std::optional<std::string> CustomStatueBar::soundFileURLRef() const
{
    std::lock_guard lock(m_soundMutex);
    return m_soundFileURLRef;
}

void CustomStatueBar::setSoundFileURLRef(std::optional<std::string> path)
{
    std::lock_guard lock(m_soundMutex);
    m_soundFileURLRef = std::move(path);
}

void CustomStatueBar::playSound()
{
    // The exchange tests and closes the gate in one step, so of several threads calling together
    // one gets through. startSoundTimer arranges the reopening.
    if (!m_bSoundCanPlay.exchange(false))
        return;
    {
        std::lock_guard lock(m_soundMutex);
        // Once the path is set, later calls reuse the loaded sound. Without the file in the bundle
        // the path stays unset and the next call looks again.
        if (!m_soundFileURLRef) {
            std::string path = platform::Bundle::mainBundle().pathForResourceOfType("message", "wav");
            if (!path.empty()) {
                m_soundFileURLRef = path;
                if (auto sound = platform::SystemSound::createSystemSoundID(path))
                    m_soundID = *sound;
            }
        }
    }
    const platform::SystemSoundID sound = m_soundID.load();
    if (sound == platform::kInvalidSystemSoundID)
        NSLOGEX("ERROR>>>>play Sound error..");
    else
        platform::SystemSound::playSystemSound(sound);

    std::weak_ptr<CustomStatueBar> weak = weakSelf();
    // The timer id is a plain field, so a call from another thread passes the timer work to the
    // main loop.
    platform::RunLoop::main().runOnMainSync([weak] {
        if (auto self = weak.lock())
            self->startSoundTimer();
    });
}

void CustomStatueBar::startSoundTimer()
{
    auto& loop = platform::RunLoop::main();
    loop.cancel(m_delayTimer);
    std::weak_ptr<CustomStatueBar> weak = weakSelf();
    m_delayTimer = loop.performAfterDelay(kSoundGap, [weak] {
        if (auto self = weak.lock())
            self->changeSoundState();
    });
}

void CustomStatueBar::changeSoundState()
{
    m_bSoundCanPlay = true;
    platform::RunLoop::main().cancel(m_delayTimer);
    m_delayTimer = 0;
}
