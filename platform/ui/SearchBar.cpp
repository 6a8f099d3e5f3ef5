/*
 * Joins a text field and a cancel button into one bar and passes what happens in them on to a
 * single delegate. The bar is the field's own delegate, so the yes or no questions about editing
 * go through it and are answered yes while no delegate is set. Text changes and cancel taps arrive
 * as control actions instead, and their callbacks hold a bare pointer to the bar until the
 * destructor removes them. The start and end of editing also switch the cancel button on and off.
 */
#include "platform/ui/SearchBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Button.h"

namespace ui {
namespace {

constexpr double kSearchMargin = 6;
constexpr double kFieldHeight = 30;
constexpr double kMagnifierWidth = 26;

// The magnifying glass before the field's text: a ring and its handle.
class MagnifierView : public View {
public:
    MagnifierView()
        : View({ 0, 0, kMagnifierWidth, 20 })
    {
        setUserInteractionEnabled(false);
    }

    void drawRect(gfx::DrawingContext& context, const Rect&) override
    {
        const Rect b = bounds();
        // At the initial height of 20 the ring covers x 9 to 19 and y 3 to 13. The handle runs
        // from (17, 11), just inside the circle, to (22, 16), so the two strokes join.
        const Rect ring { 9, b.midY() - 7, 10, 10 };
        context.strokeRect(ring, ring.width() / 2, 1.6, SearchBar::kMagnifierColor);
        context.strokeLine({ ring.maxX() - 2, ring.maxY() - 2 }, { ring.maxX() + 3, ring.maxY() + 3 }, 2.2,
            SearchBar::kMagnifierColor);
    }
};

} // namespace

SearchBar::SearchBar(const Rect& frame)
    : View(frame)
    , m_field(std::make_shared<TextField>())
    , m_cancel(std::make_shared<Button>(ButtonType::Custom))
{
    setAutoresizingMask(FlexibleWidth);
    m_field->setBorderStyle(TextBorderStyle::RoundedRect);
    m_field->setFont(Font::system(14));
    m_field->setBackgroundColor(Color::white());
    // Half the height, 15 of 30, makes both ends of the field full half circles.
    m_field->setCornerRadius(kFieldHeight / 2);
    m_field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_field->setReturnKeyType(ReturnKeyType::Search);
    // As on the phone: the text and placeholder sit in the middle of the
    // field, after the magnifying glass.
    m_field->setContentVerticalAlignment(ContentVerticalAlignment::Center);
    m_field->setLeftView(std::make_shared<MagnifierView>());
    m_field->setLeftViewMode(TextFieldViewMode::Always);
    m_field->setDelegate(this);
    // Passing the bar as the target lets the destructor remove this action by the same key.
    m_field->addTarget(this, EditingChanged, [this](Control&, ControlEvent) {
        if (m_delegate)
            m_delegate->searchBarTextDidChange(*this, m_field->text());
    });
    addSubview(m_field);

    m_cancel->setTitle(kDefaultCancelTitle);
    m_cancel->titleLabel().setFont(Font::boldSystem(12));
    m_cancel->setBackgroundColor(Color::fromRGB255(120, 135, 150));
    m_cancel->setCornerRadius(5);
    m_cancel->setEnabled(false);
    m_cancel->addTarget(this, TouchUpInside, [this](Control&, ControlEvent) {
        // The delegate may drop the last shared reference to the bar from its callback, so this
        // one holds it until the lambda returns.
        auto keep = weak_from_this().lock();
        if (m_delegate)
            m_delegate->searchBarCancelButtonClicked(*this);
    });
}

SearchBar::~SearchBar()
{
    // The field and button are shared and can outlive the bar, so nothing in them may keep
    // pointing to it.
    m_field->setDelegate(nullptr);
    m_field->removeTarget(this);
    m_cancel->removeTarget(this);
}

void SearchBar::setShowsCancelButton(bool shows, bool)
{
    if (shows == m_showsCancel)
        return;
    // The flag must change before the layout below, which reads it to decide whether to leave room
    // for the button.
    m_showsCancel = shows;
    if (shows)
        addSubview(m_cancel);
    else
        m_cancel->removeFromSuperview();
    layoutSubviews();
}

void SearchBar::setCancelButtonTitle(std::string title)
{
    m_cancel->setTitle(std::move(title));
    // The button's width is measured from its title, so a new title moves both the button and the
    // field's right edge.
    layoutSubviews();
}

void SearchBar::layoutSubviews()
{
    Rect b = bounds();
    double right = b.width() - kSearchMargin;
    if (m_showsCancel) {
        // In a bar 320 wide, a title 24 wide gives a button of 44 at x 270, and the field then
        // gets 258 points; without the button it gets 308.
        double width = gfx::TextLayout::measure(m_cancel->currentTitle(), m_cancel->titleLabel().font()).width + 20;
        m_cancel->setFrame({ right - width, std::round((b.height() - kFieldHeight) / 2), width, kFieldHeight });
        right = m_cancel->frame().minX() - kSearchMargin;
    }
    m_field->setFrame({ kSearchMargin, std::round((b.height() - kFieldHeight) / 2), std::max(0.0, right - kSearchMargin),
        kFieldHeight });
}

void SearchBar::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    // An image without size counts as no image, and the tinted background is drawn instead.
    if (m_backgroundImage && !m_backgroundImage->size().isEmpty()) {
        context.drawImage(*m_backgroundImage, b);
        return;
    }
    context.fillRect(b, m_tintColor);
    context.fillRect({ 0, 0, b.width(), b.height() / 2 }, Color::fromWhite(1, 0.15));
    context.fillRect({ 0, b.height() - 1, b.width(), 1 }, Color::fromWhite(0, 0.3));
}

bool SearchBar::textFieldShouldBeginEditing(TextField&)
{
    return !m_delegate || m_delegate->searchBarShouldBeginEditing(*this);
}

void SearchBar::textFieldDidBeginEditing(TextField&)
{
    // The button changes before the delegate is told, so a delegate that sets its state has the
    // last word. The same order holds when editing ends.
    m_cancel->setEnabled(true);
    if (m_delegate)
        m_delegate->searchBarTextDidBeginEditing(*this);
}

bool SearchBar::textFieldShouldEndEditing(TextField&)
{
    return !m_delegate || m_delegate->searchBarShouldEndEditing(*this);
}

void SearchBar::textFieldDidEndEditing(TextField&)
{
    m_cancel->setEnabled(false);
    if (m_delegate)
        m_delegate->searchBarTextDidEndEditing(*this);
}

bool SearchBar::textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextRange range,
    const std::string& text)
{
    return !m_delegate || m_delegate->searchBarShouldChangeTextInRangeReplacementText(*this, range, text);
}

bool SearchBar::textFieldShouldReturn(TextField&)
{
    auto keep = weak_from_this().lock();
    if (m_delegate)
        m_delegate->searchBarSearchButtonClicked(*this);
    return true;
}

} // namespace ui
