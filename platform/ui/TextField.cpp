/*
 * Edits, lays out and paints a single line of text. Typed text and deletions meet in
 * replaceCharacters, which asks the delegate before storing the result and reporting it through
 * textDidChange. m_editing is set on taking focus and cleared on giving it up; it decides whether
 * edits are accepted and, with the view modes, which side views and clear button show. The rect
 * methods serve layout, painting and touch handling alike, so what is drawn and what can be tapped
 * stay in step.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/DrawingContext.h"

namespace ui {
namespace {

constexpr double kClearButtonSize = 19;

double horizontalPadding(TextBorderStyle style)
{
    switch (style) {
    case TextBorderStyle::None:
        return 0;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        return 2;
    case TextBorderStyle::RoundedRect:
        return 7;
    }
    return 0;
}

void post(const char* name, const TextField* sender)
{
    platform::NotificationCenter::defaultCenter().post(name, {}, sender);
}

} // namespace

TextField::TextField(const Rect& frame)
    : Control(frame)
{
    setContentVerticalAlignment(ContentVerticalAlignment::Top);
    setOpaque(false);
}

TextField::~TextField()
{
    // A field destroyed while it has focus never passes through resignFirstResponder, so the
    // keyboard has to be told here.
    if (isFirstResponder())
        Keyboard::textInputDestroyed();
}

// Sets the text without asking the delegate or sending a change event or notification; those
// belong to edits that go through textDidChange. The side views are refreshed all the same.
void TextField::setText(std::string text)
{
    m_text = std::move(text);
    updateSideViews();
}

void TextField::setBorderStyle(TextBorderStyle style)
{
    m_borderStyle = style;
    setNeedsLayout();
}

void TextField::setClearButtonMode(TextFieldViewMode mode)
{
    m_clearButtonMode = mode;
    updateSideViews();
}

void TextField::setLeftView(std::shared_ptr<View> view)
{
    if (m_leftView && m_leftView->superview() == this)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    updateSideViews();
}

void TextField::setLeftViewMode(TextFieldViewMode mode)
{
    m_leftViewMode = mode;
    updateSideViews();
}

void TextField::setRightView(std::shared_ptr<View> view)
{
    if (m_rightView && m_rightView->superview() == this)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    updateSideViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode)
{
    m_rightViewMode = mode;
    updateSideViews();
}

bool TextField::modeShows(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never:
        return false;
    case TextFieldViewMode::WhileEditing:
        return m_editing;
    case TextFieldViewMode::UnlessEditing:
        return !m_editing;
    case TextFieldViewMode::Always:
        return true;
    }
    return false;
}

bool TextField::isClearButtonShown() const
{
    return !m_text.empty() && modeShows(m_clearButtonMode);
}

// The placeholder is shown in clear even for a secure field. Otherwise a secure text becomes one
// dot for each character that characterCount finds.
std::string TextField::displayedText() const
{
    if (m_text.empty())
        return m_placeholder;
    if (!m_secure)
        return m_text;
    std::string dots;
    for (std::size_t i = characterCount(m_text); i > 0; --i)
        dots += "\u25CF";
    return dots;
}

void TextField::updateSideViews()
{
    // Views are attached and detached instead of hidden. The superview tests avoid adding a view
    // twice and leave alone one that has moved to another parent.
    auto place = [&](const std::shared_ptr<View>& view, TextFieldViewMode mode, const Rect& rect) {
        if (!view)
            return;
        if (modeShows(mode)) {
            if (view->superview() != this)
                addSubview(view);
            view->setFrame(rect);
        } else if (view->superview() == this) {
            view->removeFromSuperview();
        }
    };
    place(m_leftView, m_leftViewMode, leftViewRectForBounds(bounds()));
    place(m_rightView, m_rightViewMode, rightViewRectForBounds(bounds()));
}

void TextField::layoutSubviews()
{
    updateSideViews();
}

Rect TextField::borderRectForBounds(const Rect& bounds) const
{
    return bounds;
}

Rect TextField::leftViewRectForBounds(const Rect& bounds) const
{
    // updateSideViews computes this rect before it tests the view for null, so null has to be
    // handled here.
    if (!m_leftView)
        return {};
    Size size = m_leftView->frame().size;
    return { bounds.minX(), bounds.midY() - size.height / 2, size.width, size.height };
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const
{
    if (!m_rightView)
        return {};
    Size size = m_rightView->frame().size;
    return { bounds.maxX() - size.width, bounds.midY() - size.height / 2, size.width, size.height };
}

// The button is painted, not a view, so this rect is also its touch area. In a RoundedRect field
// 200 wide it starts at 200 - 7 - 19 - 4 = 170; a right view 30 wide, when showing, moves it to
// 147.
Rect TextField::clearButtonRectForBounds(const Rect& bounds) const
{
    double right = bounds.maxX() - horizontalPadding(m_borderStyle);
    if (m_rightView && modeShows(m_rightViewMode))
        right = rightViewRectForBounds(bounds).minX();
    return { right - kClearButtonSize - 4, bounds.midY() - kClearButtonSize / 2, kClearButtonSize, kClearButtonSize };
}

// A side view replaces the padding where it reaches further in, and is not added to it. A
// RoundedRect field 200 wide with just the clear button showing has text from 7 to 170. If the
// side views meet, the width stops at zero.
Rect TextField::textRectForBounds(const Rect& bounds) const
{
    double pad = horizontalPadding(m_borderStyle);
    double left = bounds.minX() + pad;
    double right = bounds.maxX() - pad;
    if (m_leftView && modeShows(m_leftViewMode))
        left = std::max(left, leftViewRectForBounds(bounds).maxX());
    if (m_rightView && modeShows(m_rightViewMode))
        right = std::min(right, rightViewRectForBounds(bounds).minX());
    if (isClearButtonShown())
        right = std::min(right, clearButtonRectForBounds(bounds).minX());
    return { left, bounds.minY(), std::max(0.0, right - left), bounds.height() };
}

Rect TextField::placeholderRectForBounds(const Rect& bounds) const
{
    return textRectForBounds(bounds);
}

Rect TextField::editingRectForBounds(const Rect& bounds) const
{
    return textRectForBounds(bounds);
}

bool TextField::canBecomeFirstResponder() const
{
    return isEnabled();
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (m_delegate && !m_delegate->textFieldShouldBeginEditing(*this))
        return false;
    // The delegate, actions and observers called below may drop the last outside reference to the
    // field; this one keeps it alive until the method returns.
    auto keep = weak_from_this().lock();
    if (!Responder::becomeFirstResponder())
        return false;
    // Has to be set before updateSideViews, which reads it to decide which views show while
    // editing.
    m_editing = true;
    if (m_clearsOnBeginEditing)
        m_text.clear();
    updateSideViews();
    sendActionsForControlEvents(EditingDidBegin);
    if (m_delegate)
        m_delegate->textFieldDidBeginEditing(*this);
    post(kDidBeginEditingNotification, this);
    // One of the handlers above may already have moved the focus elsewhere, and the keyboard must
    // not open for a field that lost it.
    if (isFirstResponder())
        Keyboard::textInputDidBegin(*this, m_keyboardType, m_returnKeyType);
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    // A forced resign does not ask the delegate at all, so it cannot be refused here.
    if (!Responder::isResignForced() && m_delegate && !m_delegate->textFieldShouldEndEditing(*this))
        return false;
    auto keep = weak_from_this().lock();
    if (!Responder::resignFirstResponder())
        return false;
    m_editing = false;
    updateSideViews();
    sendActionsForControlEvents(EditingDidEnd);
    if (m_delegate)
        m_delegate->textFieldDidEndEditing(*this);
    post(kDidEndEditingNotification, this);
    Keyboard::textInputDidEnd();
    return true;
}

void TextField::textDidChange()
{
    updateSideViews();
    sendActionsForControlEvents(EditingChanged);
    post(kDidChangeNotification, this);
}

bool TextField::replaceCharacters(TextRange range, std::string_view replacement)
{
    if (!m_editing)
        return false;
    // The edit is tried on a copy, so a range that cannot be replaced or a refusal by the delegate
    // leaves m_text untouched. The delegate is asked only about ranges that work.
    std::string changed = m_text;
    if (!replaceTextRange(changed, range, replacement))
        return false;
    if (m_delegate
        && !m_delegate->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, std::string(replacement)))
        return false;
    auto keep = weak_from_this().lock();
    m_text = std::move(changed);
    textDidChange();
    return true;
}

bool TextField::insertText(std::string_view text)
{
    if (text == "\n")
        return pressReturn();
    // There is no insertion point: text goes to the end, as an empty range. Ranges count UTF-16
    // units, not bytes, so an accented letter stored in two bytes can count as one.
    return replaceCharacters({ utf16Length(m_text), 0 }, text);
}

bool TextField::deleteBackward()
{
    if (m_text.empty())
        return false;
    return replaceCharacters(lastCharacterRange(m_text), "");
}

bool TextField::pressReturn()
{
    if (!m_editing)
        return false;
    auto keep = weak_from_this().lock();
    if (m_delegate && !m_delegate->textFieldShouldReturn(*this))
        return false;
    // Return gives up focus here only if something listens for this event. The result is true even
    // when the delegate then refuses to end editing.
    if (allControlEvents() & EditingDidEndOnExit) {
        sendActionsForControlEvents(EditingDidEndOnExit);
        resignFirstResponder();
    }
    return true;
}

bool TextField::pressClearButton()
{
    auto keep = weak_from_this().lock();
    if (m_delegate && !m_delegate->textFieldShouldClear(*this))
        return false;
    // Clearing an unfocused field starts editing first, and if focus is refused the text stays.
    if (!m_editing && !becomeFirstResponder())
        return false;
    m_text.clear();
    textDidChange();
    return true;
}

void TextField::endTracking(const Touch& touch, const Event&)
{
    // A finger that slid off the field before lifting does nothing.
    if (!isTouchInside() || !bounds().contains(touch.locationInView(this)))
        return;
    if (isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(touch.locationInView(this)))
        pressClearButton();
    else
        becomeFirstResponder();
}

void TextField::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    // A disabled field without its own disabled background falls back to the normal one. Either
    // image replaces the drawn border.
    const auto& background = !isEnabled() && m_disabledBackground ? m_disabledBackground : m_background;
    if (background) {
        background->draw(context, borderRectForBounds(b));
    } else {
        switch (m_borderStyle) {
        case TextBorderStyle::None:
            break;
        case TextBorderStyle::Line:
            context.strokeRect(b, 0, 1, Color::black());
            break;
        case TextBorderStyle::Bezel:
            context.strokeRect(b, 0, 1, Color::fromWhite(0.45));
            break;
        case TextBorderStyle::RoundedRect:
            context.fillRoundedRect(b, 7, Color::white());
            context.strokeRect(b, 7, 1, Color::fromWhite(0.6));
            break;
        }
    }

    bool placeholder = m_text.empty();
    std::string shown = displayedText();
    if (!shown.empty()) {
        Rect rect = placeholder ? placeholderRectForBounds(b)
            : m_editing         ? editingRectForBounds(b)
                                : textRectForBounds(b);
        // Laid out as one clipped line, whose height then places it: centred, a line of 18 points
        // in a field of 30 starts at 6.
        gfx::TextLayout layout(shown, m_font, { rect.width(), 0 }, LineBreakMode::Clip, 1);
        double height = layout.size().height;
        double y = rect.minY();
        if (contentVerticalAlignment() == ContentVerticalAlignment::Center)
            y = rect.midY() - height / 2;
        else if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom)
            y = rect.maxY() - height;
        // While editing a text longer than the field, its end stays in view.
        TextAlignment alignment = m_editing && layout.isTruncated() ? TextAlignment::Right : m_alignment;
        layout.draw(context, { rect.x(), y, rect.width(), height }, placeholder ? Color::fromWhite(0.7) : m_textColor,
            alignment);
    }

    if (isClearButtonShown()) {
        Rect c = clearButtonRectForBounds(b);
        context.fillEllipse(c, Color::fromWhite(0.7));
        // Insetting the 19 point circle by 6 on each side leaves 7 points for the cross.
        Rect x = c.insetBy(6, 6);
        context.strokeLine(x.origin, { x.maxX(), x.maxY() }, 1.5, Color::white());
        context.strokeLine({ x.maxX(), x.minY() }, { x.minX(), x.maxY() }, 1.5, Color::white());
    }
}

} // namespace ui
