#include "platform/ui/MenuController.h"

#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace ui {

MenuController& MenuController::sharedMenuController()
{
    static MenuController menu;
    return menu;
}

void MenuController::setTargetRectInView(const Rect& rect, const std::shared_ptr<View>& view)
{
    m_targetRect = rect;
    m_targetView = view;
}

std::vector<const MenuItem*> MenuController::offered() const
{
    std::vector<const MenuItem*> out;
    const Responder* responder = Responder::firstResponder();
    if (!responder)
        return out;
    for (const MenuItem& item : m_items)
        if (responder->canPerformAction(item.action))
            out.push_back(&item);
    return out;
}

void MenuController::setMenuVisible(bool visible, bool animated)
{
    m_animated = animated;
    m_visible = visible && !m_targetView.expired() && !offered().empty();
}

std::vector<std::string> MenuController::offeredTitles() const
{
    std::vector<std::string> titles;
    for (const MenuItem* item : offered())
        titles.push_back(item->title);
    return titles;
}

bool MenuController::chooseItem(int index)
{
    if (!m_visible)
        return false;
    const auto items = offered();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return false;
    // The handler may set new items: keep it alive past that.
    const std::function<void()> handler = items[index]->handler;
    m_visible = false;
    if (handler)
        handler();
    return true;
}

void MenuController::reset()
{
    m_items.clear();
    m_targetRect = {};
    m_targetView.reset();
    m_arrow = MenuArrowDirection::Default;
    m_visible = false;
    m_animated = false;
}

} // namespace ui
