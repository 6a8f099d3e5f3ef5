#pragma once
// A search field in a tinted bar, with an optional cancel button at the
// right. The field shows a magnifying glass before its text (its left view)
// and centres the text and placeholder vertically. Typing goes through the delegate's checks like a text field's; the
// return key is the search button. Setting the text in code tells no one.
// As on the phone, the cancel button is disabled while the field is not
// being edited; a host that wants it usable then enables it again. The
// delegate is not owned. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"

namespace ui {

class Button;
class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) { }
    virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar&) { }
    virtual bool searchBarShouldChangeTextInRangeReplacementText(SearchBar&, TextRange, const std::string&)
    {
        return true;
    }
    virtual void searchBarTextDidChange(SearchBar&, const std::string&) { }
    virtual void searchBarSearchButtonClicked(SearchBar&) { }
    virtual void searchBarCancelButtonClicked(SearchBar&) { }
};

class SearchBar : public View, private TextFieldDelegate {
public:
    static constexpr double kHeight = 44;
    static constexpr const char* kDefaultCancelTitle = "取消";
    // The glass drawn before the field's text.
    static inline const Color kMagnifierColor = Color::fromRGB255(142, 142, 147);

    explicit SearchBar(const Rect& frame = { 0, 0, 320, kHeight });
    ~SearchBar() override;

    const std::string& text() const { return m_field->text(); }
    void setText(std::string text) { m_field->setText(std::move(text)); }
    const std::string& placeholder() const { return m_field->placeholder(); }
    void setPlaceholder(std::string placeholder) { m_field->setPlaceholder(std::move(placeholder)); }
    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows, bool animated = false);
    void setCancelButtonTitle(std::string title);
    const Color& tintColor() const { return m_tintColor; }
    void setTintColor(const Color& color) { m_tintColor = color; }
    const std::shared_ptr<Image>& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(std::shared_ptr<Image> image) { m_backgroundImage = std::move(image); }

    SearchBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(SearchBarDelegate* delegate) { m_delegate = delegate; }

    // The field inside, for typing and keyboard settings.
    TextField& textField() { return *m_field; }
    // Null while the cancel button is not shown.
    Button* cancelButton() const { return m_showsCancel ? m_cancel.get() : nullptr; }
    // The bar's own buttons, shown or not, for hosts that restyle them.
    std::vector<Button*> buttons() const { return { m_cancel.get() }; }

    bool becomeFirstResponder() override { return m_field->becomeFirstResponder(); }
    bool resignFirstResponder() override { return m_field->resignFirstResponder(); }

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

private:
    bool textFieldShouldBeginEditing(TextField&) override;
    void textFieldDidBeginEditing(TextField&) override;
    bool textFieldShouldEndEditing(TextField&) override;
    void textFieldDidEndEditing(TextField&) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextRange, const std::string&) override;
    bool textFieldShouldReturn(TextField&) override;

    std::shared_ptr<TextField> m_field;
    std::shared_ptr<Button> m_cancel;
    bool m_showsCancel { false };
    Color m_tintColor { Color::fromRGB255(170, 180, 190) };
    std::shared_ptr<Image> m_backgroundImage;
    SearchBarDelegate* m_delegate { nullptr };
};

} // namespace ui
