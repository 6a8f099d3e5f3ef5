/*
 * Builds the input panel and its dimming layer by hand, adds both to the window and takes them
 * away again. Each showWithFrame starts from new views; resetFrame then moves the existing panel.
 * The two buttons lead to leftCancel, which closes the panel before telling the delegate, and
 * rightBtnDone, which leaves closing to the delegate. The hidden flag records the intent and is
 * kept apart from where the panel really is.
 */
#include "app/widgets/InputBgViewHandle.h"

#include "app/shell/SkinManager.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kButtonInset = 4.5;
constexpr double kButtonTop = 9;
constexpr double kButtonWidth = 68;
constexpr double kButtonHeight = 36;
constexpr double kTitleWidth = 200;
constexpr double kPushDuration = 0.2;
constexpr double kFadeDuration = 0.5;
constexpr double kDimmingAlpha = 0.5;
// The frame removeInputBgViewNoAnimation leaves the panel with.
constexpr double kParkedHeight = 160;

// The application delegate's window; the key window when there is none.
ui::Window* applicationWindow()
{
    if (auto* delegate = ui::Application::shared().delegate(); delegate && delegate->window())
        return delegate->window().get();
    return ui::Window::keyWindow();
}

} // namespace

InputBgViewHandle::InputBgViewHandle() = default;

// The window holds the panel and the dimming layer too, so dropping the pointers here would leave
// them on screen, with buttons whose actions point at a destroyed handle.
InputBgViewHandle::~InputBgViewHandle()
{
    if (m_myButtomView)
        m_myButtomView->removeFromSuperview();
    if (m_aBgView)
        m_aBgView->removeFromSuperview();
}

// Changes only the y origin, and only for that one pixel size: with bounds 568 points high, a
// panel 260 high is moved to y = 308. On other screens the caller's frame is used as it is.
ui::Rect InputBgViewHandle::panelFrame(const ui::Rect& frame)
{
    const ui::Screen& screen = ui::Screen::main();
    const ui::Size pixels = screen.pixelSize();
    ui::Rect placed = frame;
    if (pixels.width == 640 && pixels.height == 1136)
        placed.origin.y = screen.bounds().height() - frame.height();
    return placed;
}

std::shared_ptr<ui::Button> InputBgViewHandle::makeButton(const ui::Rect& frame, const char* titleKey)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setBackgroundImage(SkinManager::getImageWithName(kButtonImage));
    const std::string title = platform::Bundle::localizedString(titleKey);
    button->setTitle(title, ui::Normal);
    button->setTitle(title, ui::Selected);
    button->setTitleColor(ui::Color::black());
    return button;
}

void InputBgViewHandle::showWithFrame(const ui::Rect& frame, std::shared_ptr<ui::View> view)
{
    // Both old views must leave the window before the pointers are reset, since afterwards nothing
    // here could reach them.
    if (m_myButtomView)
        m_myButtomView->removeFromSuperview();
    if (m_aBgView)
        m_aBgView->removeFromSuperview();
    m_myButtomView.reset();
    m_aBgView.reset();

    m_aPassView = std::move(view);
    m_hidden = false;

    const ui::Rect screen = ui::Screen::main().bounds();
    auto panel = std::make_shared<ui::View>(panelFrame(frame));
    panel->setBackgroundColor(ui::Color::clear());
    // The hosted view goes in first so that the bar, buttons and title lie above it. Its own frame
    // is not changed, so the caller has to leave the top 47 points free for the bar. A null view
    // gives a panel with just the bar.
    if (m_aPassView)
        panel->addSubview(m_aPassView);

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, frame.width(), kBarHeight });
    bar->setImage(SkinManager::getImageWithName(kBarImage));
    panel->addSubview(bar);

    auto cancel = makeButton({ kButtonInset, kButtonTop, kButtonWidth, kButtonHeight }, "CVCancel");
    cancel->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { leftCancel(); });
    panel->addSubview(cancel);

    // Mirrors the cancel button at the right edge: in a frame 320 wide it starts at 320 - 68 - 4.5
    // = 247.5.
    auto done = makeButton({ frame.width() - kButtonWidth - kButtonInset, kButtonTop, kButtonWidth, kButtonHeight },
                           "CVOK");
    done->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightBtnDone(); });
    panel->addSubview(done);

    // Centred by the screen's width, not the frame's: on a screen 320 wide it starts at x = 60.
    // The label is new on each show, so a title set earlier is gone.
    m_titleLabel = std::make_shared<ui::Label>(ui::Rect { (screen.width() - kTitleWidth) / 2, 15, kTitleWidth, 24 });
    m_titleLabel->setBackgroundColor(ui::Color::clear());
    m_titleLabel->setFont(ui::Font::system(16));
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setTextColor(ui::Color::black());
    panel->addSubview(m_titleLabel);

    // The block is empty because the panel already has its final frame; just the push effect is
    // wanted.
    ui::Animation::transition(*panel, kPushDuration, ui::ViewTransition::PushFromTop, [] { });

    m_aBgView = std::make_shared<ui::View>(screen);
    m_aBgView->setBackgroundColor(ui::Color::black());
    m_aBgView->setAlpha(kDimmingAlpha);
    m_myButtomView = panel;
    if (ui::Window* window = applicationWindow()) {
        // The dimming layer is added first so that the panel lies above it. Without a window both
        // views exist but are not shown.
        window->addSubview(m_aBgView);
        window->addSubview(panel);
    }
}

// Does nothing before the first showWithFrame. It can bring a panel that slid away back into
// place, but neither restores the dimming layer nor changes the hidden flag.
void InputBgViewHandle::resetFrame(const ui::Rect& frame, bool animated)
{
    if (!m_myButtomView)
        return;
    m_myButtomView->setFrame(panelFrame(frame));
    if (animated)
        ui::Animation::transition(*m_myButtomView, kFadeDuration, ui::ViewTransition::Fade, [] { });
}

void InputBgViewHandle::removeDimmingLayer()
{
    if (m_aBgView)
        m_aBgView->removeFromSuperview();
}

void InputBgViewHandle::slideDown()
{
    if (!m_myButtomView)
        return;
    const double screenHeight = ui::Screen::main().bounds().height();
    const ui::Rect frame = m_myButtomView->frame();
    ui::Animation::begin("View Flip");
    ui::Animation::setDuration(kSlideDuration);
    ui::Animation::setCurve(ui::AnimationCurve::EaseInOut);
    if (ui::Window* window = applicationWindow())
        ui::Animation::setTransition(ui::ViewTransition::None, *window);
    // The frame is set between begin and commit so that the move is animated. Position x and the
    // size are kept; only y goes to the screen's bottom edge.
    m_myButtomView->setFrame({ frame.x(), screenHeight, frame.width(), frame.height() });
    ui::Animation::commit();
}

void InputBgViewHandle::removeInputBgView()
{
    m_hidden = true;
    removeDimmingLayer();
    slideDown();
}

void InputBgViewHandle::removeInputBgViewNoAnimation()
{
    removeDimmingLayer();
    // The width becomes 0 here, unlike in slideDown, so the panel needs a full frame from
    // resetFrame or a new showWithFrame to be usable again.
    if (m_myButtomView)
        m_myButtomView->setFrame({ 0, ui::Screen::main().bounds().height(), 0, kParkedHeight });
}

void InputBgViewHandle::leftCancel()
{
    // Closing comes first, so the delegate already finds hidden() true and the dimming layer gone.
    removeInputBgView();
    if (m_delegate)
        m_delegate->onCancel(*this);
}

void InputBgViewHandle::rightBtnDone()
{
    m_hidden = true;
    removeDimmingLayer();
    // The panel stays: the delegate reads the hosted view and removes it.
    if (m_delegate)
        m_delegate->onDone(*this);
}
