#pragma once
// A one-line text input. Typing goes through the delegate's checks before the
// text changes; becoming first responder brings up the keyboard. Posts
// "UITextFieldTextDidBeginEditingNotification",
// "UITextFieldTextDidChangeNotification" and
// "UITextFieldTextDidEndEditingNotification" with the field as sender.
// The delegate is not owned. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextRange.h"

namespace ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) { }
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextRange, const std::string&)
    {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
// When the clear button or a side view shows.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control {
public:
    static constexpr const char* kDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
    static constexpr const char* kDidChangeNotification = "UITextFieldTextDidChangeNotification";
    static constexpr const char* kDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

    explicit TextField(const Rect& frame = {});
    ~TextField() override;

    // Setting the text in code asks no delegate and sends no event.
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder) { m_placeholder = std::move(placeholder); }
    const Font& font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; }
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; }
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style);
    const std::shared_ptr<Image>& background() const { return m_background; }
    void setBackground(std::shared_ptr<Image> image) { m_background = std::move(image); }
    const std::shared_ptr<Image>& disabledBackground() const { return m_disabledBackground; }
    void setDisabledBackground(std::shared_ptr<Image> image) { m_disabledBackground = std::move(image); }

    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool clears) { m_clearsOnBeginEditing = clears; }
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    const std::shared_ptr<View>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool secure) { m_secure = secure; }
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }

    TextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }
    bool isEditing() const { return m_editing; }

    // What the keyboard does, each asking the delegate first; false when the
    // change was refused or the field is not being edited. A "\n" is the
    // return key.
    bool insertText(std::string_view text);
    bool deleteBackward();
    bool replaceCharacters(TextRange range, std::string_view replacement);
    // The return key: asks should-return; when it agrees, sends
    // EditingDidEndOnExit and resigns if that event has actions.
    bool pressReturn();
    // The clear button: asks should-clear, then empties the text.
    bool pressClearButton();
    bool isClearButtonShown() const;
    // What the field shows: the text (dots for secure entry) or, when empty,
    // the placeholder.
    std::string displayedText() const;

    virtual Rect borderRectForBounds(const Rect& bounds) const;
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const;
    virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;

    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool wantsKeyboard() const override { return true; }

    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    void endTracking(const Touch& touch, const Event& event) override;

private:
    bool modeShows(TextFieldViewMode mode) const;
    void textDidChange();
    void updateSideViews();

    std::string m_text;
    std::string m_placeholder;
    Font m_font { Font::system(12) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
    TextBorderStyle m_borderStyle { TextBorderStyle::None };
    std::shared_ptr<Image> m_background;
    std::shared_ptr<Image> m_disabledBackground;
    TextFieldViewMode m_clearButtonMode { TextFieldViewMode::Never };
    bool m_clearsOnBeginEditing { false };
    std::shared_ptr<View> m_leftView;
    TextFieldViewMode m_leftViewMode { TextFieldViewMode::Never };
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_rightViewMode { TextFieldViewMode::Never };
    bool m_secure { false };
    KeyboardType m_keyboardType { KeyboardType::Default };
    ReturnKeyType m_returnKeyType { ReturnKeyType::Default };
    TextFieldDelegate* m_delegate { nullptr };
    bool m_editing { false };
};

} // namespace ui
