#pragma once
// A panel at the bottom of the screen that hosts the caller's input view (a
// date, time or list picker) under a bar with a title, a cancel and a done
// button, over a half-transparent layer that dims the rest of the screen.
// Panel and dimming layer go straight into the application's window, above
// navigation and tab bars. Main thread only.

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class InputBgViewHandle;

// Both operations are optional; the defaults do nothing.
class InputBgViewDelegate {
public:
    virtual ~InputBgViewDelegate() = default;
    virtual void onDone(InputBgViewHandle&) { }
    virtual void onCancel(InputBgViewHandle&) { }
};

class InputBgViewHandle {
public:
    static constexpr double kBarHeight = 47;
    static constexpr double kSlideDuration = 0.3;
    static constexpr const char* kBarImage = "remind_Already_Date_bg1.png";
    static constexpr const char* kButtonImage = "remind_Already_Date_button1.png";

    InputBgViewHandle();
    ~InputBgViewHandle();
    InputBgViewHandle(const InputBgViewHandle&) = delete;
    InputBgViewHandle& operator=(const InputBgViewHandle&) = delete;

    // Not owned.
    InputBgViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(InputBgViewDelegate* delegate) { m_delegate = delegate; }
    // The bar's title; the caller sets its text after showing the panel.
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::View>& myButtomView() const { return m_myButtomView; }
    const std::shared_ptr<ui::View>& aPassView() const { return m_aPassView; }
    const std::shared_ptr<ui::View>& aBgView() const { return m_aBgView; }
    // False while the panel is meant to be shown. Setting it moves nothing.
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    // Replaces any panel shown before with a new one hosting `view`.
    void showWithFrame(const ui::Rect& frame, std::shared_ptr<ui::View> view);
    void resetFrame(const ui::Rect& frame, bool animated);
    // Slides the panel below the screen (it stays in the window).
    void removeInputBgView();
    // Moves the panel off the screen at once; `hidden` is kept.
    void removeInputBgViewNoAnimation();

    // Actions of the two buttons.
    void leftCancel();
    void rightBtnDone();

    // Where a panel of `frame` is placed: on the tall 640 x 1136 pixel
    // screen it sits on the bottom edge.
    static ui::Rect panelFrame(const ui::Rect& frame);

private:
    std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, const char* titleKey);
    void removeDimmingLayer();
    void slideDown();

    InputBgViewDelegate* m_delegate { nullptr };
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::View> m_myButtomView;
    std::shared_ptr<ui::View> m_aPassView;
    std::shared_ptr<ui::View> m_aBgView;
    bool m_hidden { false };
};
