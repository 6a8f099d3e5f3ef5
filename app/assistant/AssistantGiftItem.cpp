#include "app/assistant/AssistantGiftItem.h"
#include "app/shell/SqlDabase.h"

#include <cstdlib>

void AssistantGiftItem::reloadItemByDataArray(const std::vector<std::string>& row)
{
    auto value = [&row](std::size_t index) { return SqlDabase::columnText(row, index); };
    m_giftName = value(1);
    m_giftCode = value(2);
    m_imagePath = value(3);
    m_price = std::strtod(value(4).c_str(), nullptr);
    m_number = static_cast<int>(std::strtol(value(5).c_str(), nullptr, 10));
    m_giftNote = value(7);
    m_images.clear();
    const long frames = std::strtol(value(6).c_str(), nullptr, 10);
    for (long frame = 1; frame <= frames; ++frame)
        m_images.push_back(m_giftCode + std::to_string(frame) + ".png");
}
