/*
 * Keeps a table row's views and state, lays them out and paints what is not a view. The labels and
 * the image view hang in the content view, while the background views, the accessory view and the
 * delete button are direct children of the cell. Setters store state, then either ask for layout
 * or go through refreshLabels. layoutSubviews works out the frames, taking the room lost at the
 * right from accessoryWidth. drawRect paints the group shape, selection, separator, accessory mark
 * and editing control, so its fixed offsets have to fit the room that layout leaves free.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {
namespace {

constexpr double kPadding = 10;
constexpr double kCornerRadius = 8;
constexpr double kDeleteButtonHeight = 30;
const Color kBlueSelection = Color::fromRGB255(4, 110, 229);
const Color kGraySelection = Color::fromWhite(0.75);

// The clear background lets the selection painted by the cell show through the label, and the
// white highlighted colour keeps the text readable on it once refreshLabels lights the label.
std::shared_ptr<Label> makeLabel(const Font& font, const Color& color, TextAlignment alignment)
{
    auto label = std::make_shared<Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setHighlightedTextColor(Color::white());
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Color::clear());
    return label;
}

} // namespace

// The content view starts one point shorter than the cell, 43 of 44, which matches what
// layoutSubviews computes while a separator is on.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View({ 0, 0, 320, kDefaultHeight })
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
    , m_contentView(std::make_shared<View>(Rect { 0, 0, 320, kDefaultHeight - 1 }))
{
    setBackgroundColor(Color::white());
    m_contentView->setBackgroundColor(Color::clear());
    addSubview(m_contentView);
}

TableViewCell::~TableViewCell() = default;

Label& TableViewCell::textLabel()
{
    if (!m_textLabel) {
        switch (m_style) {
        case TableViewCellStyle::Default:
            m_textLabel = makeLabel(Font::boldSystem(20), Color::black(), TextAlignment::Left);
            break;
        case TableViewCellStyle::Subtitle:
            m_textLabel = makeLabel(Font::boldSystem(18), Color::black(), TextAlignment::Left);
            break;
        case TableViewCellStyle::Value1:
            m_textLabel = makeLabel(Font::boldSystem(17), Color::black(), TextAlignment::Left);
            break;
        case TableViewCellStyle::Value2:
            m_textLabel = makeLabel(Font::boldSystem(12), Color::fromRGB255(82, 102, 145), TextAlignment::Right);
            break;
        }
        m_contentView->addSubview(m_textLabel);
        // A label first asked for while the cell is already selected must take the highlighted
        // look now, since no setter may run again for it.
        refreshLabels();
        setNeedsLayout();
    }
    return *m_textLabel;
}

Label* TableViewCell::detailTextLabel()
{
    // Callers must test for null. This early return also means the default case below is reached
    // for Value2 alone.
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailLabel) {
        switch (m_style) {
        case TableViewCellStyle::Subtitle:
            m_detailLabel = makeLabel(Font::system(14), Color::fromWhite(0.5), TextAlignment::Left);
            break;
        case TableViewCellStyle::Value1:
            m_detailLabel = makeLabel(Font::system(17), Color::fromRGB255(56, 84, 135), TextAlignment::Right);
            break;
        default:
            m_detailLabel = makeLabel(Font::boldSystem(15), Color::black(), TextAlignment::Left);
            break;
        }
        m_contentView->addSubview(m_detailLabel);
        refreshLabels();
        setNeedsLayout();
    }
    return m_detailLabel.get();
}

ImageView& TableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        // Index 0 puts the image under the labels whichever was made first. The view takes no room
        // in layoutSubviews until it holds an image with a size.
        m_contentView->insertSubview(m_imageView, 0);
        setNeedsLayout();
    }
    return *m_imageView;
}

// The mark is painted by drawRect and is no view. Layout is still needed, because accessoryWidth
// narrows the content: a disclosure indicator leaves 290 of 320 points.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType type)
{
    m_accessoryType = type;
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view)
{
    // The old view may have been given to another parent in the meantime, and removing it then
    // would take it away from there.
    if (m_accessoryView && m_accessoryView->superview() == this)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(view);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

// Inserts directly below the content view, so a view added later covers those added earlier: the
// selected background lies over the plain one. The frame is set here so that it fits before the
// next layout pass.
void TableViewCell::addBehindContent(const std::shared_ptr<View>& view)
{
    insertSubviewBelow(view, m_contentView.get());
    view->setFrame(bounds());
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view)
{
    if (m_backgroundView && m_backgroundView->superview() == this)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        if (backgroundColor() == Color::white())
            setBackgroundColor(Color::clear());
        addBehindContent(m_backgroundView);
        // If the selected background is showing, addBehindContent has just put the new view above
        // it; sending it to the back restores the order.
        sendSubviewToBack(m_backgroundView.get());
    }
}

// The view is only stored here. refreshLabels attaches it at once if the cell is lit, otherwise
// when it next becomes lit.
void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view)
{
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview() == this)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = std::move(view);
    refreshLabels();
}

void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    refreshLabels();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    m_highlighted = highlighted;
    refreshLabels();
}

// Brings the labels and the selected background in line with the two flags. Either flag lights the
// cell, so ending a highlight on a selected cell changes nothing, and selection style None keeps
// it unlit whatever the flags say.
void TableViewCell::refreshLabels()
{
    bool lit = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None;
    for (auto* label : { m_textLabel.get(), m_detailLabel.get() }) {
        if (label)
            label->setHighlighted(lit);
    }
    if (m_selectedBackgroundView) {
        // The superview tells whether the view is attached, so repeated calls neither add it twice
        // nor remove it from another parent.
        bool shown = m_selectedBackgroundView->superview() == this;
        if (lit && !shown)
            addBehindContent(m_selectedBackgroundView);
        else if (!lit && shown)
            m_selectedBackgroundView->removeFromSuperview();
    }
}

void TableViewCell::setEditing(bool editing, bool)
{
    m_editing = editing;
    if (!editing)
        hideDeleteConfirmation();
    // The content moves over for the editing control at once, as the delete
    // button does, so the frames read right straight after the change.
    setNeedsLayout();
    layoutIfNeeded();
}

// Resets through the virtual setters, so overrides in subclasses see the change too. Text, image,
// accessory and editing state stay as they were, and whoever fills the cell again has to set them.
void TableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
    hideDeleteConfirmation();
}

void TableViewCell::configure(bool grouped, GroupPosition position, TableViewCellSeparatorStyle separator,
    const Color& separatorColor, TableViewCellEditingStyle editingStyle)
{
    m_grouped = grouped;
    m_position = position;
    m_separatorStyle = separator;
    m_separatorColor = separatorColor;
    m_editingStyle = editingStyle;
    // A grouped cell paints only its part of the group.
    if (grouped && !backgroundColor().isClear()) {
        // The colour moves into m_groupFill, because a background filling the whole cell would
        // show outside the rounded corners. When configure runs again the background is already
        // clear, so the stored colour is kept.
        m_groupFill = backgroundColor();
        setBackgroundColor(Color::clear());
    }
    setNeedsLayout();
}

// Any earlier button goes first, so at most one is attached. Layout runs directly to give the new
// button its frame and narrow the content before this returns.
void TableViewCell::showDeleteConfirmation(std::shared_ptr<Button> button)
{
    hideDeleteConfirmation();
    m_deleteButton = std::move(button);
    addSubview(m_deleteButton);
    layoutSubviews();
}

void TableViewCell::hideDeleteConfirmation()
{
    if (!m_deleteButton)
        return;
    // The local pointer keeps the button alive during its removal, while the member is already
    // empty, so code that runs meanwhile sees no confirmation showing.
    auto button = std::move(m_deleteButton);
    m_deleteButton.reset();
    button->removeFromSuperview();
    setNeedsLayout();
}

// Gives the points at the right edge that the content must leave free. The delete button outranks
// the accessory view, which outranks the mark.
double TableViewCell::accessoryWidth() const
{
    // Reads the button's frame, so layoutSubviews has to place the button before it calls this. A
    // button 63 wide in a cell of 320 starts at 247 and takes 73 points.
    if (m_deleteButton)
        return bounds().width() - m_deleteButton->frame().minX();
    if (m_accessoryView)
        return m_accessoryView->frame().width() + kPadding;
    switch (m_accessoryType) {
    case TableViewCellAccessoryType::None:
        return 0;
    case TableViewCellAccessoryType::DetailDisclosureButton:
        // drawRect starts the circle 32 points from the right edge; the other marks reach at most
        // 26 points in and fit the 30 below.
        return 33;
    default:
        break;
    }
    return 30;
}

void TableViewCell::layoutSubviews()
{
    Rect b = bounds();
    for (auto* view : { m_backgroundView.get(), m_selectedBackgroundView.get() }) {
        if (view && view->superview() == this)
            view->setFrame(b);
    }
    if (m_deleteButton) {
        // Title width plus 20, but at least 63: a title of 40 points gives 63, one of 80 gives
        // 100.
        double width = std::max(63.0, gfx::TextLayout::measure(m_deleteButton->currentTitle(),
                                          m_deleteButton->titleLabel().font())
                                              .width
                + 20);
        m_deleteButton->setFrame({ b.width() - width - kPadding, std::round((b.height() - kDeleteButtonHeight) / 2),
            width, kDeleteButtonHeight });
    }
    if (m_accessoryView) {
        Rect f = m_accessoryView->frame();
        m_accessoryView->setFrame(
            { b.width() - kPadding - f.width(), std::round((b.height() - f.height()) / 2), f.width(), f.height() });
        // The button takes the accessory view's place. The layout requested by
        // hideDeleteConfirmation shows the view again.
        m_accessoryView->setHidden(m_deleteButton != nullptr);
    }
    double left = m_editing ? kEditingIndent : 0;
    double separator = m_separatorStyle == TableViewCellSeparatorStyle::None ? 0 : 1;
    // An editing cell 320 wide with a disclosure indicator keeps 320 - 32 - 30 = 258 points. The
    // lower bound of zero covers cells too narrow for their accessories.
    double contentWidth = std::max(0.0, b.width() - left - accessoryWidth());
    double height = std::max(0.0, b.height() - separator);
    m_contentView->setFrame({ left, 0, contentWidth, height });

    double x = kPadding;
    if (m_imageView && m_imageView->image() && !m_imageView->image()->size().isEmpty()) {
        Size s = m_imageView->image()->size();
        // Shrinks a tall image to the content height but never enlarges a small one. An 86 by 86
        // image in 43 points is halved, and the text then starts at 10 + 43 + 10 = 63. The
        // empty-size test above guards the division.
        double scale = std::min(1.0, height / s.height);
        Size shown { s.width * scale, s.height * scale };
        m_imageView->setFrame({ kPadding, std::round((height - shown.height) / 2), shown.width, shown.height });
        x = m_imageView->frame().maxX() + kPadding;
    } else if (m_imageView) {
        m_imageView->setFrame({});
    }
    double width = std::max(0.0, contentWidth - x - kPadding);
    Label* text = m_textLabel.get();
    Label* detail = m_detailLabel.get();
    switch (m_style) {
    case TableViewCellStyle::Default:
        if (text)
            text->setFrame({ x, 0, width, height });
        break;
    case TableViewCellStyle::Subtitle: {
        // A missing or empty label counts as zero height, so the other line is centred alone. With
        // heights of 22 and 18 in 43 points, the title starts at 2 and the detail at 24.
        double th = text && !text->text().empty() ? text->sizeThatFits({ width, 0 }).height : 0;
        double dh = detail && !detail->text().empty() ? detail->sizeThatFits({ width, 0 }).height : 0;
        double top = std::round((height - th - dh) / 2);
        if (text)
            text->setFrame({ x, top, width, th });
        if (detail)
            detail->setFrame({ x, top + th, width, dh });
        break;
    }
    case TableViewCellStyle::Value1: {
        // The detail takes its natural width first and the title gets the rest less a gap. Of 270
        // points, a detail of 80 leaves the title 180.
        double dw = detail ? std::min(width, detail->sizeThatFits({ 0, 0 }).width) : 0;
        if (detail)
            detail->setFrame({ x + width - dw, 0, dw, height });
        if (text)
            text->setFrame({ x, 0, std::max(0.0, width - dw - (dw > 0 ? kPadding : 0)), height });
        break;
    }
    case TableViewCellStyle::Value2: {
        // The columns are fixed and ignore the image's width. The right-aligned title ends at 77
        // and the left-aligned detail starts at 83.
        constexpr double kTitleColumn = 67;
        if (text)
            text->setFrame({ kPadding, 0, kTitleColumn, height });
        double dx = kPadding + kTitleColumn + 6;
        if (detail)
            detail->setFrame({ dx, 0, std::max(0.0, contentWidth - dx - kPadding), height });
        break;
    }
    }
}

void TableViewCell::fillShape(gfx::DrawingContext& context, const Color& color) const
{
    Rect b = bounds();
    if (!m_grouped) {
        context.fillRect(b, color);
        return;
    }
    // The straight edges of a part lie outside the cell, where drawing is clipped.
    switch (m_position) {
    case GroupPosition::Single:
        context.fillRoundedRect(b, kCornerRadius, color);
        break;
    case GroupPosition::Top:
        // A cell 44 high is filled as if it were 52, so the lower rounded corners fall below its
        // edge and the part meets the next row squarely. Bottom does the same upwards.
        context.fillRoundedRect({ b.x(), b.y(), b.width(), b.height() + kCornerRadius }, kCornerRadius, color);
        break;
    case GroupPosition::Bottom:
        context.fillRoundedRect({ b.x(), b.y() - kCornerRadius, b.width(), b.height() + kCornerRadius },
            kCornerRadius, color);
        break;
    case GroupPosition::Middle:
        context.fillRect(b, color);
        break;
    }
}

void TableViewCell::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    // Unlike in refreshLabels, a selected background view turns this off: that view shows the
    // selection, so no fill is painted over it and the marks keep their normal colours.
    bool lit = (m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None
        && !m_selectedBackgroundView;
    if (m_grouped && !m_backgroundView)
        fillShape(context, m_groupFill);
    if (lit)
        fillShape(context, m_selectionStyle == TableViewCellSelectionStyle::Gray ? kGraySelection : kBlueSelection);

    bool separated = m_separatorStyle != TableViewCellSeparatorStyle::None;
    // Bottom and Single rows need no separator, as the group outline closes them. The line uses
    // the last point of the height, which layoutSubviews keeps free of content.
    if (separated && (!m_grouped || m_position == GroupPosition::Top || m_position == GroupPosition::Middle))
        context.fillRect({ m_grouped ? 0 : b.x(), b.height() - 1, b.width(), 1 }, m_separatorColor);
    if (separated && m_grouped && !m_backgroundView) {
        // The outline runs past each edge shared with a neighbour, so only the straight sides show
        // there. A Middle row 44 high gets an outline from -8 to 52.
        Rect outline = b;
        if (m_position == GroupPosition::Top || m_position == GroupPosition::Middle)
            outline.size.height += kCornerRadius;
        if (m_position == GroupPosition::Bottom || m_position == GroupPosition::Middle) {
            outline.origin.y -= kCornerRadius;
            outline.size.height += kCornerRadius;
        }
        context.strokeRect(outline, kCornerRadius, 1, Color::fromWhite(0.67));
    }

    double midY = b.height() / 2;
    if (!m_accessoryView && !m_deleteButton) {
        double right = b.width();
        switch (m_accessoryType) {
        case TableViewCellAccessoryType::DisclosureIndicator: {
            Color c = lit ? Color::white() : Color::fromWhite(0.5);
            context.strokeLine({ right - 20, midY - 5 }, { right - 15, midY }, 2.5, c);
            context.strokeLine({ right - 15, midY }, { right - 20, midY + 5 }, 2.5, c);
            break;
        }
        case TableViewCellAccessoryType::Checkmark: {
            Color c = lit ? Color::white() : Color::fromRGB255(50, 79, 133);
            context.strokeLine({ right - 26, midY }, { right - 21, midY + 5 }, 2.5, c);
            context.strokeLine({ right - 21, midY + 5 }, { right - 12, midY - 6 }, 2.5, c);
            break;
        }
        case TableViewCellAccessoryType::DetailDisclosureButton: {
            // Spans from 32 to 10 points off the right edge. Its arrow stays white in both states,
            // as it lies on the circle's own blue.
            Rect circle { right - 32, midY - 11, 22, 22 };
            context.fillEllipse(circle, Color::fromRGB255(36, 112, 216));
            context.strokeLine({ circle.midX() - 2, midY - 5 }, { circle.midX() + 3, midY }, 2.5, Color::white());
            context.strokeLine({ circle.midX() + 3, midY }, { circle.midX() - 2, midY + 5 }, 2.5, Color::white());
            break;
        }
        case TableViewCellAccessoryType::None:
            break;
        }
    }
    if (m_editing && m_editingStyle != TableViewCellEditingStyle::None) {
        // Covers 6 to 26 points from the left, inside the 32 that layoutSubviews frees while
        // editing. The bar makes a minus, and Insert adds the upright that turns it into a plus.
        Rect circle { 6, midY - 10, 20, 20 };
        bool insert = m_editingStyle == TableViewCellEditingStyle::Insert;
        context.fillEllipse(circle, insert ? Color::fromRGB255(30, 160, 40) : Color::fromRGB255(210, 30, 30));
        context.fillRect({ circle.x() + 4, midY - 1.5, 12, 3 }, Color::white());
        if (insert)
            context.fillRect({ circle.midX() - 1.5, circle.y() + 4, 3, 12 }, Color::white());
    }
}

} // namespace ui
