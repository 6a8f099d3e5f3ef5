/*
 * Builds bar items from a title, an image or a custom view, and runs their action on a press. A
 * disabled item, or one without an action, ignores the press.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : m_title(std::move(title))
    , m_style(style)
    , m_action(std::move(action))
{
}

BarButtonItem::BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action)
    : m_image(std::move(image))
    , m_style(style)
    , m_action(std::move(action))
{
}

// Has no action until setAction() gives it one.
BarButtonItem::BarButtonItem(std::shared_ptr<View> customView)
    : m_customView(std::move(customView))
{
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace()
{
    // The explicit std::string() picks the title constructor; the empty action makes press() do
    // nothing.
    auto item = std::make_shared<BarButtonItem>(std::string(), BarButtonItemStyle::Plain, Action());
    item->m_flexible = true;
    return item;
}

void BarButtonItem::press()
{
    if (!m_enabled || !m_action)
        return;
    // The action may replace itself; run a copy.
    Action action = m_action;
    action(*this);
}

} // namespace ui
