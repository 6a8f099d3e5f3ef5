/*
 * Builds a tab's data from its title, image and tag.
 */
#include "platform/ui/TabBarItem.h"

namespace ui {

TabBarItem::TabBarItem(std::string title, std::shared_ptr<Image> image, int tag)
    : m_title(std::move(title))
    , m_image(std::move(image))
    , m_tag(tag)
{
}

} // namespace ui
