/*
 * Builds an accessory bar with a background image and a button, and hands it to a text view. The
 * shared object remembers the latest bar and, weakly, the latest text view; a tap goes through a
 * weak reference to the object and from there to that text view.
 */
#include "app/shell/DisMissKeyboard.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

// Returns a reference, so instance() and attemptDealloc() change the same pointer.
std::shared_ptr<DisMissKeyboard>& shared()
{
    static std::shared_ptr<DisMissKeyboard> instance;
    return instance;
}

} // namespace

std::shared_ptr<DisMissKeyboard> DisMissKeyboard::instance()
{
    if (!shared())
        shared() = std::make_shared<DisMissKeyboard>();
    return shared();
}

void DisMissKeyboard::attemptDealloc()
{
    shared().reset();
}

DisMissKeyboard::~DisMissKeyboard()
{
    if (m_topView)
        m_topView->removeFromSuperview();
}

void DisMissKeyboard::dismissKeyBoard(const std::shared_ptr<ui::TextView>& textView)
{
    myTextView = textView;
    // The former bar leaves its superview before this object lets go of it.
    if (m_topView) {
        m_topView->removeFromSuperview();
        m_topView.reset();
    }

    const double width = ui::Screen::main().bounds().width();
    m_topView = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kBarHeight });

    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, width, kBarHeight });
    background->setImage(SkinManager::getImageWithName("remind_Already_Date_bg1.png"));
    m_topView->addSubview(background);

    // On a screen 320 wide the button spans x 240 to 315 and y 12 to 42, which leaves 5 at the
    // right and 5 below in the 47 high bar.
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - 80, 12, 75, 30 });
    button->titleLabel().setFont(ui::Font::system(13));
    button->setBackgroundImage(SkinManager::getImageWithName("remind_Already_Date_button1.png"), ui::Normal);
    button->setTitle(kButtonTitle, ui::Normal);
    button->setTitle(kButtonTitle, ui::Selected);
    button->setTitleColor(ui::Color::black(), ui::Normal);
    // Bars outlive the shared instance in their text views: a tap after
    // attemptDealloc does nothing.
    std::weak_ptr<DisMissKeyboard> weak = weak_from_this();
    button->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = weak.lock())
            self->dismissKeyBoard();
    });
    m_topView->addSubview(button);

    if (textView)
        textView->setInputAccessoryView(m_topView);
}

void DisMissKeyboard::dismissKeyBoard()
{
    // A text view that is already destroyed gives null here, and the tap does nothing.
    if (auto textView = myTextView.lock())
        textView->resignFirstResponder();
}
