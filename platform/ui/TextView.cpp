#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/DrawingContext.h"

namespace ui {
namespace {

void post(const char* name, const TextView* sender)
{
    platform::NotificationCenter::defaultCenter().post(name, {}, sender);
}

} // namespace

TextView::TextView(const Rect& frame)
    : ScrollView(frame)
{
    setBackgroundColor(Color::white());
    updateContentSize();
}

TextView::~TextView()
{
    if (isFirstResponder())
        Keyboard::textInputDestroyed();
}

void TextView::setText(std::string text)
{
    m_text = std::move(text);
    updateContentSize();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    updateContentSize();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable && isFirstResponder())
        Responder::forceResign(*this);
}

void TextView::setDelegate(TextViewDelegate* delegate)
{
    m_delegate = delegate;
    ScrollView::setDelegate(delegate);
}

void TextView::updateContentSize()
{
    double width = std::max(0.0, bounds().width() - 2 * kTextInset);
    Size text = gfx::TextLayout::measure(m_text, m_font, { width, 0 });
    setContentSize({ bounds().width(), text.height + 2 * kTextInset });
}

void TextView::layoutSubviews()
{
    updateContentSize();
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (m_delegate && !m_delegate->textViewShouldBeginEditing(*this))
        return false;
    auto keep = weak_from_this().lock();
    if (!Responder::becomeFirstResponder())
        return false;
    m_editing = true;
    if (m_delegate)
        m_delegate->textViewDidBeginEditing(*this);
    post(kDidBeginEditingNotification, this);
    if (isFirstResponder())
        Keyboard::textInputDidBegin();
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    if (!Responder::isResignForced() && m_delegate && !m_delegate->textViewShouldEndEditing(*this))
        return false;
    auto keep = weak_from_this().lock();
    if (!Responder::resignFirstResponder())
        return false;
    m_editing = false;
    if (m_delegate)
        m_delegate->textViewDidEndEditing(*this);
    post(kDidEndEditingNotification, this);
    Keyboard::textInputDidEnd();
    return true;
}

bool TextView::replaceCharacters(TextRange range, std::string_view replacement)
{
    if (!m_editing)
        return false;
    std::string changed = m_text;
    if (!replaceTextRange(changed, range, replacement))
        return false;
    if (m_delegate
        && !m_delegate->textViewShouldChangeTextInRangeReplacementText(*this, range, std::string(replacement)))
        return false;
    auto keep = weak_from_this().lock();
    m_text = std::move(changed);
    updateContentSize();
    if (m_delegate)
        m_delegate->textViewDidChange(*this);
    post(kDidChangeNotification, this);
    return true;
}

bool TextView::insertText(std::string_view text)
{
    return replaceCharacters({ utf16Length(m_text), 0 }, text);
}

bool TextView::deleteBackward()
{
    if (m_text.empty())
        return false;
    return replaceCharacters(lastCharacterRange(m_text), "");
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (m_editable)
        becomeFirstResponder();
    else
        ScrollView::touchesEnded(touches, event);
}

void TextView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    if (m_text.empty())
        return;
    double width = std::max(0.0, bounds().width() - 2 * kTextInset);
    gfx::TextLayout layout(m_text, m_font, { width, 0 });
    layout.draw(context, { kTextInset, kTextInset, width, layout.size().height }, m_textColor, m_alignment);
}

} // namespace ui
