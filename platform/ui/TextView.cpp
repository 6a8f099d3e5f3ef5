/*
 * Keeps a text, its wrapped layout and the scrollable content size in step, and runs either
 * editing or link tapping over it. Typed changes funnel through replaceCharacters, which works
 * only between becoming and resigning first responder. When the view is not editable, links are
 * searched afresh for drawing and for taps, and both use the same layout, so the marked text is
 * the text that reacts. The link policy is one slot shared by all text views.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/NotificationCenter.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Regex.h"
#include "platform/ui/Application.h"
#include "platform/graphics/DrawingContext.h"

namespace ui {
namespace {

TextView::LinkPolicy& linkPolicySlot()
{
    static TextView::LinkPolicy policy;
    return policy;
}

const platform::text::Regex& linkPattern()
{
    static const platform::text::Regex pattern = *platform::text::Regex::compile(
        "(?:[a-z][a-z0-9+.-]*://|www\\.)[^\\s<>\"]+", platform::text::Regex::CaseInsensitive);
    return pattern;
}

// A match has at least five characters: a digit, three or more digits, spaces or hyphens, and a
// closing digit. So "12345" is found and "1234" is not, and digits that touch a letter are left
// out.
const platform::text::Regex& phonePattern()
{
    static const platform::text::Regex pattern
        = *platform::text::Regex::compile("(?<![0-9A-Za-z])\\+?[0-9](?:[0-9 -]{3,}[0-9])(?![0-9A-Za-z])");
    return pattern;
}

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

// The content size is renewed before the hook runs, so an override of textDidChange sees the size
// that belongs to the new text.
void TextView::setText(std::string text)
{
    m_text = std::move(text);
    updateContentSize();
    textDidChange();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    updateContentSize();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    // A view that stops being editable must not stay first responder; a forced resign skips the
    // delegate's should-end question, so it cannot be refused.
    if (!editable && isFirstResponder())
        Responder::forceResign(*this);
}

// The scroll view keeps its own pointer for scroll events, so both must be set together; setting
// one alone would leave the other pointing at the former delegate.
void TextView::setDelegate(TextViewDelegate* delegate)
{
    m_delegate = delegate;
    ScrollView::setDelegate(delegate);
}

double TextView::linePitch() const
{
    return std::ceil(m_font.lineHeight());
}

gfx::TextLayout TextView::textLayout() const
{
    // Bounds narrower than the two insets give a width of zero rather than a negative one.
    const double width = std::max(0.0, bounds().width() - 2 * kTextInset);
    return gfx::TextLayout(m_text, m_font, { width, 0 }, gfx::LineBreakMode::WordWrap, 0, linePitch());
}

void TextView::updateContentSize()
{
    // Whole lines of the font's height, rounded up, as drawing lays them, so
    // scrolling ends at the last line; an empty text still has the caret's
    // line, as the phone's text view does.
    const gfx::TextLayout layout = textLayout();
    // With a line pitch of 15, an empty text counts as 15 high, and the two insets of 8 make the
    // content 31 high.
    const double textHeight = layout.lineCount() > 0 ? layout.size().height : linePitch();
    setContentSize({ bounds().width(), textHeight + 2 * kTextInset });
}

void TextView::layoutSubviews()
{
    // A new width wraps the text differently, so the height has to be worked out again.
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
    // The delegate and the observers called below may drop the last outside reference to this
    // view; holding one here keeps it alive until the method returns.
    auto keep = weak_from_this().lock();
    if (!Responder::becomeFirstResponder())
        return false;
    // Set before the callbacks, because replaceCharacters refuses edits while this is false and a
    // delegate may want to edit from did-begin.
    m_editing = true;
    if (m_delegate)
        m_delegate->textViewDidBeginEditing(*this);
    post(kDidBeginEditingNotification, this);
    // A callback may already have resigned the view, and then the keyboard must not come up for
    // it. The result is still true, since editing did begin.
    if (isFirstResponder())
        Keyboard::textInputDidBegin(*this, m_keyboardType, m_returnKeyType);
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    // A refusal here leaves the view first responder and still editing, with no callback or
    // notification sent.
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
    // The edit is tried on a copy, so a range past the end is turned down before the delegate is
    // asked, and a refusal leaves the text untouched.
    std::string changed = m_text;
    if (!replaceTextRange(changed, range, replacement))
        return false;
    if (m_delegate
        && !m_delegate->textViewShouldChangeTextInRangeReplacementText(*this, range, std::string(replacement)))
        return false;
    auto keep = weak_from_this().lock();
    // From here the order is text, content size, subclass hook, delegate, notification, so whoever
    // is told finds the text and size already renewed.
    m_text = std::move(changed);
    updateContentSize();
    textDidChange();
    if (m_delegate)
        m_delegate->textViewDidChange(*this);
    post(kDidChangeNotification, this);
    return true;
}

bool TextView::insertText(std::string_view text)
{
    // An empty range at the end: there is no caret position, so typed text is appended.
    return replaceCharacters({ utf16Length(m_text), 0 }, text);
}

bool TextView::deleteBackward()
{
    if (m_text.empty())
        return false;
    // The range spans the whole last character, two units for one outside the BMP, so deleting
    // never leaves half of it behind.
    return replaceCharacters(lastCharacterRange(m_text), "");
}

void TextView::setLinkPolicy(LinkPolicy policy) { linkPolicySlot() = std::move(policy); }

bool TextView::hasLinkPolicy() { return static_cast<bool>(linkPolicySlot()); }

std::vector<TextView::DetectedLink> TextView::detectedLinks() const
{
    std::vector<DetectedLink> links;
    if (m_editable || m_detectorTypes == DataDetectorNone)
        return links;
    if (m_detectorTypes & DataDetectorLink) {
        for (const auto& match : linkPattern().findAll(m_text)) {
            std::string url = match.text();
            // Only the address gets the scheme; begin and end still cover the text as written,
            // which is what gets marked and hit.
            if (platform::text::startsWithIgnoringAsciiCase(url, "www."))
                url = "http://" + url;
            links.push_back({ match.bytes().begin, match.bytes().end, std::move(url) });
        }
    }
    // Runs after the address search because it drops numbers that overlap a link already found.
    if (m_detectorTypes & DataDetectorPhoneNumber) {
        for (const auto& match : phonePattern().findAll(m_text)) {
            auto inside = [&](const DetectedLink& link) {
                return match.bytes().begin < link.end && link.begin < match.bytes().end;
            };
            // Digits that are part of an address stay the address's.
            if (std::any_of(links.begin(), links.end(), inside))
                continue;
            // Spaces and hyphens go, a leading plus stays: "+12 34-5" becomes "tel:+12345".
            std::string digits;
            for (char c : match.text())
                if (c != ' ' && c != '-')
                    digits += c;
            links.push_back({ match.bytes().begin, match.bytes().end, "tel:" + digits });
        }
    }
    // Numbers were appended behind the addresses; sorting by start restores text order, which the
    // indexes given to openDetectedLink follow.
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.begin < b.begin; });
    return links;
}

bool TextView::openDetectedLink(std::size_t index)
{
    // The search is repeated here, so an index counts against the text and settings of this
    // moment.
    auto links = detectedLinks();
    if (index >= links.size())
        return false;
    if (const LinkPolicy& policy = linkPolicySlot()) {
        // A copy: the policy may replace itself.
        LinkPolicy call = policy;
        call(*this, links[index].url);
    } else {
        Application::shared().openURL(links[index].url);
    }
    return true;
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (m_editable) {
        becomeFirstResponder();
        return;
    }
    if (!touches.empty()) {
        auto links = detectedLinks();
        if (!links.empty()) {
            Point point = touches.front()->locationInView(this);
            const gfx::TextLayout layout = textLayout();
            // The layout starts at the inset, so the inset is taken off the point first. Without
            // an index for the point the loop does not run and the scroll view handles the touch.
            auto at = layout.characterIndexAtPoint({ point.x - kTextInset, point.y - kTextInset });
            for (std::size_t i = 0; at && i < links.size(); ++i) {
                if (*at >= links[i].begin && *at < links[i].end) {
                    openDetectedLink(i);
                    return;
                }
            }
        }
    }
    ScrollView::touchesEnded(touches, event);
}

void TextView::drawRect(gfx::DrawingContext& context, const Rect&)
{
    if (m_text.empty())
        return;
    const double width = std::max(0.0, bounds().width() - 2 * kTextInset);
    gfx::TextLayout layout = textLayout();
    // Detected links show as links: a tap on one runs the link policy.
    for (const DetectedLink& link : detectedLinks())
        layout.markRange(link.begin, link.end, Color::blue());
    layout.draw(context, { kTextInset, kTextInset, width, layout.size().height }, m_textColor, m_alignment);
}

} // namespace ui
