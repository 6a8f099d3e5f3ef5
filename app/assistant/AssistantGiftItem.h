#pragma once
// One gift of the gift panel. Made from a server answer its frames are
// addresses; read from the gift table they are local file names. Main thread.

#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <vector>

class AssistantGiftItem : public platform::Object {
public:
    // An empty item.
    static std::shared_ptr<AssistantGiftItem> init() { return std::make_shared<AssistantGiftItem>(); }

    // One row of the gift table as texts: name (value 1), code (2), picture
    // address (3), price (4), number held (5), frame count (6), note (7); the
    // frames become "<code>1.png" up to "<code><count>.png".
    void reloadItemByDataArray(const std::vector<std::string>& row);

    std::string m_giftName;
    std::string m_giftCode;
    std::string m_imagePath;
    double m_price { 0 };
    int m_number { 0 };
    std::string m_giftNote;
    std::vector<std::string> m_images;
};
