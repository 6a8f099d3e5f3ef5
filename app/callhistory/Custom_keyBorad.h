#pragma once
// The application's own telephone keypad: a panel of fifteen keys and a
// number display that its host places in its own view and slides up from
// the tab bar's edge. It types, dials through the phone and checks a number
// before its delegate adds it to the address book. The display's text is
// its only state. Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class Custom_keyBoradDelegate {
public:
    virtual ~Custom_keyBoradDelegate() = default;
    // The add key was pressed with a number on the display.
    virtual void addToAddressBook(const std::string& number) = 0;
};

class Custom_keyBorad : public ui::ViewController {
public:
    static constexpr const char* kHiddenNotification = "CUSTOM_KEYBORADHIDDEN_NOTIFICATION";
    static constexpr int kDisplayTag = 1000;
    static constexpr double kPanelWidth = 320;
    static constexpr double kPanelHeight = 300;
    static constexpr double kTabBarHeight = 49;
    static constexpr double kNavigationBarHeight = 44;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kLongPressDuration = 0.5;
    static constexpr const char* kNoNumberText = "请先输入号码";
    static constexpr const char* kCannotCallText = "您的设备不支持通话";
    // The keys, in grid order (index = position in the 3-column grid).
    enum Key { StarKey = 9, ZeroKey = 10, HashKey = 11, AddKey = 12, CallKey = 13, DeleteKey = 14, KeyCount = 15 };

    static std::shared_ptr<Custom_keyBorad> init();
    // "tel://" and the number as typed, but "#" as "%23" (and "%" as "%25"):
    // a URL reader would take what follows "#" for a fragment and dial "*"
    // of "*#06#".
    static std::string telAddress(std::string_view number);
    Custom_keyBorad() = default;
    ~Custom_keyBorad() override;

    void setDelegate(Custom_keyBoradDelegate* delegate) { m_delegate = delegate; }
    Custom_keyBoradDelegate* delegate() const { return m_delegate; }
    // Read only while the view is built: set before the view is first asked for.
    void setHiddenButton(bool hidden) { m_hiddenButton = hidden; }
    bool hiddenButton() const { return m_hiddenButton; }
    void setParentVc(ui::ViewController* host) { m_pVC = host; }
    ui::ViewController* parentVc() const { return m_pVC; }

    void viewDidLoad() override;
    // Slides the pad in again, unless keyBoraddisappear put it away since it
    // was last shown: only its host brings a put-away pad back.
    void viewWillAppear(bool animated) override;

    // Puts the pad at the tab bar's edge, then moves it up by the panel's height.
    void keyBoradappear(bool animated);
    // Slides the pad down, empties the display and posts kHiddenNotification.
    void keyBoraddisappear();

    // Key actions.
    void KeyBoradBtnClick(ui::Button& sender);
    void choosex();
    void chooseY();
    void delPhoneValue();
    void delAllPhoneValue();
    void phoneCall();
    void addToAddressBook();

    // The display's text.
    std::string phoneValue();
    ui::Label* display();
    ui::View* bg() const { return m_bg.get(); }
    ui::Button* key(int index) const;
    ui::Button* hideButton() const { return m_hideButton.get(); }
    // Where the pad's view lies when it is down: at the tab bar's top edge.
    static ui::Rect restingFrame();

private:
    void append(const std::string& text);

    std::shared_ptr<ui::View> m_bg;
    std::shared_ptr<ui::Button> m_hideButton;
    std::shared_ptr<ui::Button> m_keys[KeyCount];
    bool m_hiddenButton { false };
    bool m_putAway { false };
    Custom_keyBoradDelegate* m_delegate { nullptr };
    ui::ViewController* m_pVC { nullptr };
};
