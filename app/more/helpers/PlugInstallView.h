#pragma once
// The page that covers a little helper's screen until the helper is
// installed: the helper's large icon, its description and an install button
// whose press goes to the delegate. Main thread only.

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class TextView;
}

class PlugInstallView;

// The operation is optional; the default does nothing.
class PlugInstallViewDelegate {
public:
    virtual ~PlugInstallViewDelegate() = default;
    virtual void installButtonOnTouch(PlugInstallView&) { }
};

class PlugInstallView : public ui::View {
public:
    static constexpr double kIconWidth = 125;
    static constexpr double kIconHeight = 116;
    static constexpr double kIconTop = 40;
    static constexpr double kTextGap = 40;
    static constexpr double kTextHeight = 100;
    static constexpr double kButtonGap = 20;
    static constexpr double kButtonWidth = 295;
    static constexpr double kButtonHeight = 40;
    static constexpr const char* kIndent = "     ";
    static constexpr const char* kButtonTitle = "安装";

    static std::shared_ptr<PlugInstallView> initWithFrame(const ui::Rect& frame, std::shared_ptr<ui::Image> icon,
                                                          const std::string& description);
    PlugInstallView(const ui::Rect& frame, std::shared_ptr<ui::Image> icon, const std::string& description);

    // Not owned.
    PlugInstallViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(PlugInstallViewDelegate* delegate) { m_delegate = delegate; }

    // The install button's action.
    void installButtonAction();

    ui::ImageView& iconView() { return *m_iconView; }
    ui::TextView& textView() { return *m_textView; }
    ui::Button& installButton() { return *m_installButton; }

private:
    PlugInstallViewDelegate* m_delegate { nullptr };
    std::shared_ptr<ui::ImageView> m_iconView;
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::Button> m_installButton;
};
