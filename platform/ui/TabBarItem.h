#pragma once
// What a tab shows in the tab bar: a title, an image (and one for the
// selected state) and a badge text. The tab bar reads it when it draws.
// Held by std::shared_ptr (the screen owns it); main thread only.

#include <memory>
#include <string>

#include "platform/ui/Types.h"

namespace ui {

class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, std::shared_ptr<Image> image, int tag = 0);
    TabBarItem(const TabBarItem&) = delete;
    TabBarItem& operator=(const TabBarItem&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    // Falls back to image() when unset.
    std::shared_ptr<Image> selectedImage() const { return m_selectedImage ? m_selectedImage : m_image; }
    void setSelectedImage(std::shared_ptr<Image> image) { m_selectedImage = std::move(image); }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // No badge while empty.
    const std::string& badgeValue() const { return m_badgeValue; }
    void setBadgeValue(std::string value) { m_badgeValue = std::move(value); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    std::string m_title;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_selectedImage;
    int m_tag { 0 };
    std::string m_badgeValue;
    bool m_enabled { true };
};

} // namespace ui
