/*
 * Builds a keypad in fixed 320 by 300 coordinates and keeps the typed number in the label tagged
 * kDisplayTag; the key handlers read or change that text through display(). viewDidLoad creates
 * the label and the keys and ties each key to its handler: digits, star and hash end in append(),
 * while dialling and adding start from phoneValue(). Showing and hiding move the whole view
 * between restingFrame() and a place one panel height above it, and m_putAway remembers across
 * appearances that the pad was hidden.
 */
#include "app/callhistory/Custom_keyBorad.h"

#include "app/shell/SkinManager.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"

namespace custom_keyborad {

const gfx::Color kPanelColour = gfx::Color::fromRGB255(24, 31, 41);
const gfx::Color kLineColour = gfx::Color::fromRGB255(53, 53, 53);
const gfx::Color kStripColour = gfx::Color::fromRGB255(44, 51, 61);
constexpr double kStripHeight = 50;
constexpr double kKeyPitch = 106;
constexpr double kRowPitch = 50;
constexpr const char* kDigitDown = "call_no_button_down.png";

// A null normal image marks a key drawn with a title instead of a picture.
struct KeyLook {
    const char* normal;
    const char* highlighted;
};

// The look of the keys that are pictures rather than titles, by grid index.
KeyLook pictureKey(int index)
{
    // The ten digits and hash fall to the default: no normal image, and one shared image while
    // pressed.
    switch (index) {
    case Custom_keyBorad::StarKey: return { "call_*_button@2.png", "call_*_button_down@2.png" };
    case Custom_keyBorad::AddKey: return { "call_add_button.png", "call_add_button_down.png" };
    case Custom_keyBorad::CallKey: return { "call_callbutton.png", "call_callbutton_down.png" };
    case Custom_keyBorad::DeleteKey: return { "call_delete_button.png", "call_delete_button_down.png" };
    default: return { nullptr, kDigitDown };
    }
}

std::shared_ptr<ui::View> line(const ui::Rect& frame)
{
    auto view = std::make_shared<ui::View>(frame);
    view->setBackgroundColor(kLineColour);
    return view;
}

} // namespace custom_keyborad

using namespace custom_keyborad;

std::shared_ptr<Custom_keyBorad> Custom_keyBorad::init()
{
    return std::make_shared<Custom_keyBorad>();
}

Custom_keyBorad::~Custom_keyBorad()
{
    m_pVC = nullptr;
    m_delegate = nullptr;
}

// The height is the top edge less the navigation bar. With a 480 point screen and a 20 point
// status bar, top is 480 - 20 - 49 = 411 and the height 411 - 44 = 367.
ui::Rect Custom_keyBorad::restingFrame()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double statusBar = ui::Application::shared().statusBarFrame().height();
    const double top = screen.height() - statusBar - kTabBarHeight;
    return { 0, top, screen.width(), top - kNavigationBarHeight };
}

void Custom_keyBorad::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(kPanelColour);
    m_bg = std::make_shared<ui::View>(ui::Rect(0, 0, kPanelWidth, kPanelHeight));
    m_bg->setBackgroundColor(kPanelColour);

    // The strip goes in before the number label because later subviews draw above earlier ones and
    // the two share the same area.
    auto strip = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, kPanelWidth, kStripHeight));
    strip->setBackgroundColor(kStripColour);
    m_bg->addSubview(strip);

    // With m_hiddenButton set, m_hideButton stays null and so does the result of hideButton().
    if (!m_hiddenButton) {
        m_hideButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(280, 10, 30, 30));
        m_hideButton->setBackgroundColor(ui::Color::clear());
        m_hideButton->setBackgroundImage(SkinManager::getImageWithName("Corvela_assistant_Drop_press.png"));
        m_hideButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { keyBoraddisappear(); });
        strip->addSubview(m_hideButton);
    }

    auto number = std::make_shared<ui::Label>(ui::Rect(5, 15, 270, 20));
    // display() finds the label by this tag. The digit keys carry tags 0 to 9 in the same view
    // tree, so the display's tag has to stay outside that range.
    number->setTag(kDisplayTag);
    number->setBackgroundColor(ui::Color::clear());
    number->setTextColor(ui::Color::white());
    number->setFont(ui::Font::system(20));
    m_bg->addSubview(number);

    // Lines between the columns at x 106 and 212, then between the five key rows, which start at y
    // 50 and lie 50 apart.
    m_bg->addSubview(line({ kKeyPitch, kStripHeight, 1, 270 }));
    m_bg->addSubview(line({ 2 * kKeyPitch, kStripHeight, 1, 270 }));
    for (double y : { 100.0, 150.0, 200.0, 250.0 })
        m_bg->addSubview(line({ 0, y, kPanelWidth, 1 }));

    for (int i = 0; i < KeyCount; ++i) {
        // Index 13, the call key, gives column 1 and row 4: x 106, y 50 + 200 = 250.
        const int column = i % 3;
        const int row = i / 3;
        // Keys are slightly larger than the pitch and are added after the lines, so a pressed
        // image covers the line beside it. The last column starts at 212 and its 108 points end at
        // the panel's 320; the last row's 50 points end at its 300.
        const double width = i == CallKey ? 107 : 108;
        const double height = i < 9 ? 51 : 50;
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom,
            ui::Rect(kKeyPitch * column, kStripHeight + kRowPitch * row, width, height));
        button->setBackgroundColor(ui::Color::clear());
        button->setTitleColor(ui::Color::white());
        button->titleLabel().setFont(ui::Font::system(36));
        const KeyLook look = pictureKey(i);
        if (look.normal)
            button->setBackgroundImage(SkinManager::getImageWithName(look.normal));
        button->setBackgroundImage(SkinManager::getImageWithName(look.highlighted), ui::Highlighted);
        if (i < 9 || i == ZeroKey) {
            // Indexes 0 to 8 carry the digits 1 to 9, and zero sits at index 10. KeyBoradBtnClick
            // types the tag, not the title, so the two must agree.
            const int digit = i == ZeroKey ? 0 : i + 1;
            button->setTitle(std::to_string(digit));
            button->setTag(digit);
            button->addTarget(this, ui::TouchUpInside,
                [this](ui::Control& sender, ui::ControlEvent) { KeyBoradBtnClick(static_cast<ui::Button&>(sender)); });
        } else if (i == HashKey) {
            button->setTitle("#");
            button->titleLabel().setFont(ui::Font::boldSystem(36));
            button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { chooseY(); });
        } else if (i == StarKey) {
            button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { choosex(); });
        } else if (i == AddKey) {
            button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { addToAddressBook(); });
        } else if (i == CallKey) {
            button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { phoneCall(); });
        } else {
            // DeleteKey alone reaches this branch: a tap drops one character, a hold clears the
            // whole number.
            button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { delPhoneValue(); });
            auto hold = std::make_shared<ui::LongPressGestureRecognizer>();
            hold->setMinimumPressDuration(kLongPressDuration);
            hold->addTarget(this, [this](ui::GestureRecognizer& recognizer) {
                // Began comes while the finger is still down; ignoring the hold's other states
                // keeps it to one clearing per hold.
                if (recognizer.state() == ui::GestureState::Began)
                    delAllPhoneValue();
            });
            button->addGestureRecognizer(hold);
        }
        m_keys[i] = button;
        m_bg->addSubview(button);
    }
    view()->addSubview(m_bg);
}

void Custom_keyBorad::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // m_putAway starts false, so the first appearance slides the pad in without a call from the
    // host.
    if (!m_putAway)
        keyBoradappear(true);
}

void Custom_keyBorad::keyBoradappear(bool animated)
{
    m_putAway = false;
    const ui::Rect resting = restingFrame();
    // Set before the animation begins, so the slide starts at the edge wherever the view was. On
    // the 480 point screen it then runs from y 411 to 111.
    view()->setFrame(resting);
    if (animated) {
        ui::Animation::begin("keyBoradappear");
        ui::Animation::setDuration(kSlideDuration);
    }
    view()->setFrame({ resting.x(), resting.y() - kPanelHeight, resting.width(), resting.height() });
    if (animated)
        ui::Animation::commit();
}

void Custom_keyBorad::keyBoraddisappear()
{
    // Keeps viewWillAppear from bringing the pad back until keyBoradappear clears it.
    m_putAway = true;
    ui::Animation::begin("keyBoraddisappear");
    ui::Animation::setDuration(kSlideDuration);
    view()->setFrame(restingFrame());
    ui::Animation::commit();
    if (ui::Label* number = display())
        number->setText({});
    // Observers find the display already empty, so a host that wants the number must read it
    // before the pad is hidden. The post does not wait for the slide to finish.
    platform::NotificationCenter::defaultCenter().post(kHiddenNotification);
}

// Null when no label carries the tag, which callers check for. It goes through view(), so asking
// for the number also asks for the view.
ui::Label* Custom_keyBorad::display()
{
    return dynamic_cast<ui::Label*>(view()->viewWithTag(kDisplayTag));
}

std::string Custom_keyBorad::phoneValue()
{
    ui::Label* number = display();
    return number ? number->text() : std::string();
}

// Null for an index outside 0 to 14, and also before viewDidLoad has filled m_keys. The pad keeps
// ownership of the key.
ui::Button* Custom_keyBorad::key(int index) const
{
    return index >= 0 && index < KeyCount ? m_keys[index].get() : nullptr;
}

// Typing goes at the end and has no length limit here: 1, 0 and star in turn give "10*".
void Custom_keyBorad::append(const std::string& text)
{
    if (ui::Label* number = display())
        number->setText(number->text() + text);
}

void Custom_keyBorad::KeyBoradBtnClick(ui::Button& sender)
{
    append(std::to_string(sender.tag()));
}

void Custom_keyBorad::choosex()
{
    append("*");
}

void Custom_keyBorad::chooseY()
{
    append("#");
}

void Custom_keyBorad::delPhoneValue()
{
    ui::Label* number = display();
    // pop_back on an empty string is undefined, so an empty display has to return first.
    if (!number || number->text().empty())
        return;
    std::string text = number->text();
    text.pop_back(); // only digits, "*" and "#" are typed: one byte each
    number->setText(text);
}

void Custom_keyBorad::delAllPhoneValue()
{
    if (ui::Label* number = display())
        number->setText({});
}

std::string Custom_keyBorad::telAddress(std::string_view number)
{
    return "tel://" + Utility::telAddressNumber(number);
}

void Custom_keyBorad::phoneCall()
{
    const std::string number = phoneValue();
    if (number.empty())
        return;
    ui::Application& application = ui::Application::shared();
    // The probe has the scheme but no number: it asks whether the device can call at all, not
    // whether this number is valid.
    if (application.canOpenURL("tel://")) {
        application.openURL(telAddress(number));
        return;
    }
    ui::AlertView::initWithTitle(kCannotCallText, {}, nullptr, platform::Bundle::localizedString("CVOK"))->show();
}

void Custom_keyBorad::addToAddressBook()
{
    const std::string number = phoneValue();
    // Where phoneCall ignores an empty display silently, this shows a toast. The delegate
    // therefore gets non-empty text, but its form is not checked here.
    if (number.empty()) {
        ui::Toast::show(kNoNumberText, ui::ToastPosition::Top, 70, 1.5);
        return;
    }
    if (m_delegate)
        m_delegate->addToAddressBook(number);
}
