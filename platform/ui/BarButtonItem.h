#pragma once
// A button of a navigation bar: a title or an image with a style, or a view
// of the screen's own, and the action a press sends. The bar draws it; the
// item only describes it. Held by std::shared_ptr; main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Types.h"

namespace ui {

class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };

class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem& sender)>;

    BarButtonItem(std::string title, BarButtonItemStyle style, Action action);
    BarButtonItem(std::shared_ptr<Image> image, BarButtonItemStyle style, Action action);
    explicit BarButtonItem(std::shared_ptr<View> customView);
    // A gap that a toolbar shares out among its flexible spaces.
    static std::shared_ptr<BarButtonItem> flexibleSpace();
    BarButtonItem(const BarButtonItem&) = delete;
    BarButtonItem& operator=(const BarButtonItem&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style) { m_style = style; }
    const std::shared_ptr<View>& customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<View> view) { m_customView = std::move(view); }
    void setAction(Action action) { m_action = std::move(action); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // 0 sizes the button to its content.
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }

    bool isFlexibleSpace() const { return m_flexible; }

    // What a tap on the item's button does: the action, when enabled.
    void press();

private:
    std::string m_title;
    std::shared_ptr<Image> m_image;
    BarButtonItemStyle m_style { BarButtonItemStyle::Plain };
    std::shared_ptr<View> m_customView;
    Action m_action;
    bool m_enabled { true };
    int m_tag { 0 };
    double m_width { 0 };
    bool m_flexible { false };
};

} // namespace ui
