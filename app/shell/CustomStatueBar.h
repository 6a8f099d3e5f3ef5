#pragma once
// A small window over the status bar that shows a one-line message for about
// two seconds with a short sound: it opens from its left edge, the text
// scrolls in, then it fades out and hides. The sound plays at most once in
// three seconds. One instance per process: allocation hands out an object
// only while none exists. Main thread, except that the sound may be asked
// for from any thread.

#include "platform/core/RunLoop.h"
#include "platform/device/SystemSound.h"
#include "platform/ui/Window.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CycleLabel;

class CustomStatueBar : public ui::Window {
public:
    static constexpr double kShowDelay = 0.1;
    static constexpr double kOpenDuration = 0.5;
    static constexpr double kHideDelay = 2.0;
    static constexpr double kFadeDuration = 0.5;
    static constexpr double kFullDuration = 1.0;
    static constexpr double kSoundGap = 3.0;
    static constexpr double kStatusBarLevel = 2000;
    static constexpr const char* kDefaultText = "default label text";

    // The one instance, made on first use with the status bar's frame.
    static std::shared_ptr<CustomStatueBar> shareCustomStatueBar();
    // A new object only while no instance exists (it then becomes the
    // instance); null otherwise.
    static std::shared_ptr<CustomStatueBar> alloc(const ui::Rect& frame);
    // Drops the instance.
    static void atemptToDealloc();

    ~CustomStatueBar() override;

    void showStatusMessage(const std::string& text);
    void hide();
    // Replaces the text with the transition and plays the sound.
    void changeMessge(const std::string& text);
    // Toggles between the status bar's frame and a small box at its right end.
    void fullStatueBar();
    // Has no effect.
    void showStatusAndHideWithMessage(const std::string& text);

    // The sound gate: plays "message.wav" of the bundle unless it played in
    // the last three seconds. Any thread.
    void playSound();
    void startSoundTimer();
    void changeSoundState();

    std::optional<std::string> soundFileURLRef() const;
    void setSoundFileURLRef(std::optional<std::string> path);
    platform::SystemSoundID soundID() const { return m_soundID.load(); }

    CycleLabel& defaultLabel() const { return *m_defaultLabel; }
    bool isFull() const { return m_isFull; }

private:
    struct Passkey {};

public:
    CustomStatueBar(Passkey, const ui::Rect& frame);

private:
    void doAnimate(const std::string& text);
    std::weak_ptr<CustomStatueBar> weakSelf();

    std::shared_ptr<CycleLabel> m_defaultLabel;
    std::atomic<bool> m_bSoundCanPlay { true };
    std::atomic<platform::SystemSoundID> m_soundID { platform::kInvalidSystemSoundID };
    bool m_isFull { false };
    mutable std::mutex m_soundMutex;
    std::optional<std::string> m_soundFileURLRef; // guarded by m_soundMutex
    platform::TimerId m_delayTimer { 0 };
    platform::TimerId m_pendingHide { 0 };
};
