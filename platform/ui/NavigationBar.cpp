/*
 * Turns the top navigation item into views on the bar and paints the bar behind them. setItems
 * listens to the top item and the one below it; a change in either runs rebuild, which drops the
 * old views, makes new ones and ends in layoutSubviews. Buttons get their size when they are made,
 * and layout only places them, while a title label is sized by the room the buttons leave.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

namespace ui {
namespace {

// Used both between a button and the bar's edge and between a button and the title.
constexpr double kBarMargin = 5;
constexpr double kBarButtonHeight = 30;
constexpr double kButtonPadding = 10;
const Font kButtonFont = Font::boldSystem(12);

} // namespace

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame)
{
    setAutoresizingMask(FlexibleWidth);
}

NavigationBar::~NavigationBar()
{
    // Items are shared and may outlive the bar. Their handlers hold a raw pointer to it, so they
    // must be cleared here.
    for (auto& item : m_items)
        item->setChangeHandler({});
}

NavigationItem* NavigationBar::topItem() const
{
    return m_items.empty() ? nullptr : m_items.back().get();
}

NavigationItem* NavigationBar::backItem() const
{
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2].get();
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool)
{
    // Items that leave the bar must stop calling it, so every old handler goes before the new list
    // is stored. Nulls are erased before the top and back items are looked up, since both are
    // dereferenced later.
    for (auto& item : m_items)
        item->setChangeHandler({});
    m_items = std::move(items);
    std::erase(m_items, nullptr);
    // Only the top item and the one below it show.
    watch(topItem(), true);
    watch(backItem(), true);
    rebuild();
}

// Makes the bar the item's one listener, or clears the listener. Locking the weak pointer keeps a
// shared bar alive while rebuild runs, even if its last other owner lets go meanwhile.
void NavigationBar::watch(NavigationItem* item, bool on)
{
    if (!item)
        return;
    if (!on) {
        item->setChangeHandler({});
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    NavigationBar* self = this;
    item->setChangeHandler([weak, self] {
        // A bar not held by a shared_ptr has an empty weak pointer; the bar
        // clears the handlers of its items when it goes.
        auto keep = weak.lock();
        self->rebuild();
    });
}

std::shared_ptr<Button> NavigationBar::makeButton(const std::string& title, const std::shared_ptr<Image>& image,
    bool bordered, double width) const
{
    auto button = std::make_shared<Button>(ButtonType::Custom);
    button->titleLabel().setFont(kButtonFont);
    button->setTitle(title);
    button->setImage(image);
    // A width of zero or less means fit the content: an image 20 wide gives a button of 20 + 2 *
    // 10 = 40.
    if (width <= 0) {
        double content = image ? image->size().width : gfx::TextLayout::measure(title, kButtonFont).width;
        width = content + 2 * kButtonPadding;
    }
    // Only an unbordered image may make the button taller than 30, and never taller than the bar:
    // in a 44-point bar an image 40 high gives 40, one 60 high gives 44.
    double height = image && !bordered ? std::max(kBarButtonHeight, image->size().height) : kBarButtonHeight;
    button->setFrame({ 0, 0, width, std::min(height, bounds().height()) });
    if (bordered) {
        button->setCornerRadius(5);
        button->setBorderWidth(1);
        button->setBorderColor(Color::fromWhite(0, 0.35));
        Color tint = m_barStyle == BarStyle::Black ? Color::fromWhite(0.1) : m_tintColor;
        button->setBackgroundColor(Color(tint.r() * 0.85, tint.g() * 0.85, tint.b() * 0.85));
    } else {
        button->setBackgroundColor(Color::clear());
    }
    return button;
}

// A custom view is used as it is, with its own size and no press handler. Otherwise a button is
// made; only a Plain item with an image goes without a border, so a Plain item with just a title
// still gets one.
std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const
{
    if (item->customView())
        return item->customView();
    auto button = makeButton(item->title(), item->image(), item->style() != BarButtonItemStyle::Plain || !item->image(),
        item->width());
    // Must follow makeButton, which has already set a background from the bar's tint.
    if (item->style() == BarButtonItemStyle::Done)
        button->setBackgroundColor(Color::fromRGB255(34, 96, 221));
    button->setEnabled(item->isEnabled());
    button->setTag(item->tag());
    // Held weakly, so the button does not keep its item alive; a press after the item is gone does
    // nothing.
    std::weak_ptr<BarButtonItem> weak = item;
    button->addTarget(nullptr, TouchUpInside, [weak](Control&, ControlEvent) {
        if (auto it = weak.lock())
            it->press();
    });
    return button;
}

void NavigationBar::rebuild()
{
    // A custom view may have been moved to another parent since the last rebuild, so it is removed
    // only if it is still in this bar. The back button needs no entry of its own because m_left
    // holds the same view.
    for (auto* view : { m_left.get(), m_right.get(), m_title.get() }) {
        if (view && view->superview() == this)
            view->removeFromSuperview();
    }
    m_left.reset();
    m_backButton.reset();
    m_right.reset();
    m_title.reset();
    NavigationItem* top = topItem();
    if (!top)
        return;

    // A left item wins over the back button, which needs an item below and a top item that does
    // not hide it.
    if (top->leftBarButtonItem()) {
        m_left = viewForItem(top->leftBarButtonItem());
    } else if (NavigationItem* back = backItem(); back && !top->hidesBackButton()) {
        // A back item's title is taken even when empty, and then the default title is shown, not
        // the title of the item below.
        std::string title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
        if (title.empty())
            title = kDefaultBackTitle;
        m_backButton = makeButton(title, nullptr, true, 0);
        m_backButton->addTarget(nullptr, TouchUpInside, [this](Control&, ControlEvent) {
            if (m_backAction) {
                // Runs a copy, because the action may replace or clear m_backAction while it is
                // running.
                auto action = m_backAction;
                action();
            }
        });
        m_left = m_backButton;
    }
    if (top->rightBarButtonItem())
        m_right = viewForItem(top->rightBarButtonItem());
    if (top->titleView()) {
        m_title = top->titleView();
    } else {
        auto label = std::make_shared<Label>();
        label->setText(top->title());
        label->setFont(Font::boldSystem(20));
        label->setTextColor(Color::white());
        label->setShadowColor(Color::fromWhite(0, 0.5));
        label->setTextAlignment(TextAlignment::Center);
        label->setBackgroundColor(Color::clear());
        m_title = std::move(label);
    }
    for (auto* view : { &m_title, &m_left, &m_right }) {
        if (*view)
            addSubview(*view);
    }
    layoutSubviews();
}

// Places the buttons first, then fits the title to what is left. On a bar 320 wide, a left button
// of 60 gives leftEnd 70 and a right one of 50 gives rightStart 260. The larger side is 70, so a
// centred title has 320 - 2 * 70 = 180 points. Text 100 wide is centred at x 110; text of 180 or
// more gets the whole gap, from 70 to 260.
void NavigationBar::layoutSubviews()
{
    double width = bounds().width();
    double height = bounds().height();
    auto centreY = [&](View& v) { return std::round((height - v.bounds().height()) / 2); };
    double leftEnd = kBarMargin;
    double rightStart = width - kBarMargin;
    if (m_left) {
        Rect f = m_left->frame();
        m_left->setFrame({ kBarMargin, centreY(*m_left), f.width(), f.height() });
        leftEnd = m_left->frame().maxX() + kBarMargin;
    }
    if (m_right) {
        Rect f = m_right->frame();
        m_right->setFrame({ width - kBarMargin - f.width(), centreY(*m_right), f.width(), f.height() });
        rightStart = m_right->frame().minX() - kBarMargin;
    }
    if (!m_title)
        return;
    // Centred on the bar when the buttons leave room, else between them.
    double side = std::max(leftEnd, width - rightStart);
    // Goes by the view's type, so a Label set as the item's title view is resized here too.
    if (auto* label = dynamic_cast<Label*>(m_title.get())) {
        double room = std::max(0.0, width - 2 * side);
        double textWidth = std::min(room, label->sizeThatFits({ 0, 0 }).width);
        if (textWidth < room || room <= 0)
            label->setFrame({ std::round((width - textWidth) / 2), 0, textWidth, height });
        else
            label->setFrame({ leftEnd, 0, std::max(0.0, rightStart - leftEnd), height });
    } else {
        // Any other title view keeps its size and stays centred on the bar, whatever room the
        // buttons leave.
        Rect f = m_title->frame();
        m_title->setFrame({ std::round((width - f.width()) / 2), centreY(*m_title), f.width(), f.height() });
    }
}

void NavigationBar::drawRect(gfx::DrawingContext& context, const Rect&)
{
    Rect b = bounds();
    // An image with an empty size counts as none, and the tint is drawn instead.
    if (m_backgroundImage && !m_backgroundImage->size().isEmpty()) {
        context.drawImage(*m_backgroundImage, b);
        return;
    }
    Color tint = m_barStyle == BarStyle::Black ? Color::fromWhite(0.1) : m_tintColor;
    // A lighter upper half over the tint, and a dark line at the bottom.
    context.fillRect(b, tint);
    context.fillRect({ b.x(), b.y(), b.width(), b.height() / 2 }, Color::fromWhite(1, 0.12));
    context.fillRect({ b.x(), b.maxY() - 1, b.width(), 1 }, Color::fromWhite(0, 0.4));
}

} // namespace ui
