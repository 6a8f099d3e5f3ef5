#pragma once
// A push button: per-state title, title colour, title shadow colour, image and
// background image (a state without its own value shows the normal state's),
// laid out as image then title within the content rectangle. The title label
// and image view are its first two subviews and take no touches, so views
// added later (a badge) lie above them. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { Custom, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, const Rect& frame = {});
    explicit Button(const Rect& frame)
        : Button(ButtonType::Custom, frame)
    {
    }

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::string title, unsigned state = Normal);
    std::string titleForState(unsigned state) const;
    void setTitleColor(const Color& color, unsigned state = Normal);
    Color titleColorForState(unsigned state) const;
    void setTitleShadowColor(const Color& color, unsigned state = Normal);
    Color titleShadowColorForState(unsigned state) const;
    void setImage(std::shared_ptr<Image> image, unsigned state = Normal);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = Normal);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    // For the state the button is in now.
    std::string currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Its font, lines and shadow offset are the button's to set.
    Label& titleLabel() { return *m_titleLabel; }
    ImageView& imageView() { return *m_imageView; }

    EdgeInsets contentEdgeInsets() const { return m_contentInsets; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return m_titleInsets; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return m_imageInsets; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    virtual Rect contentRectForBounds(const Rect& bounds) const;
    virtual Rect titleRectForContentRect(const Rect& content) const;
    virtual Rect imageRectForContentRect(const Rect& content) const;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    void stateDidChange() override;

private:
    template <class T> using PerState = std::map<unsigned, T>;

    template <class T> static T lookup(const PerState<T>& values, unsigned state, T fallback);
    void refresh();
    Size titleSize(double maxWidth) const;
    Size imageSize() const;
    // Image and title side by side in `content`, before their insets.
    void placePair(const Rect& content, Rect& image, Rect& title) const;

    ButtonType m_type;
    PerState<std::string> m_titles;
    PerState<Color> m_titleColors;
    PerState<Color> m_shadowColors;
    PerState<std::shared_ptr<Image>> m_images;
    PerState<std::shared_ptr<Image>> m_backgrounds;
    EdgeInsets m_contentInsets;
    EdgeInsets m_titleInsets;
    EdgeInsets m_imageInsets;
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<Label> m_titleLabel;
};

} // namespace ui
