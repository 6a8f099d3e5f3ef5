#pragma once
// A scrolling, wrapped, many-line text; editable unless told otherwise. Typing
// goes through the delegate's checks; becoming first responder brings up the
// keyboard. Its content size follows the text. Posts
// "UITextViewTextDidBeginEditingNotification",
// "UITextViewTextDidChangeNotification" and
// "UITextViewTextDidEndEditingNotification" with the view as sender.
// The delegate is not owned. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "platform/graphics/TextLayout.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextRange.h"

namespace ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) { }
    virtual bool textViewShouldChangeTextInRangeReplacementText(TextView&, TextRange, const std::string&)
    {
        return true;
    }
    virtual void textViewDidChange(TextView&) { }
};

class TextView : public ScrollView {
public:
    // What a non-editable view finds and marks in its text.
    enum DataDetectorTypes : unsigned {
        DataDetectorNone = 0,
        DataDetectorPhoneNumber = 1u << 0,
        DataDetectorLink = 1u << 1,
        DataDetectorAll = ~0u,
    };
    // A found range (UTF-8 byte offsets into the text) and the address a tap
    // on it goes to ("tel:..." for a phone number).
    struct DetectedLink {
        std::size_t begin { 0 };
        std::size_t end { 0 };
        std::string url;
    };
    // The one application-wide answer to a tapped link; while one is set, a
    // tap calls it and nothing is opened by the view itself.
    using LinkPolicy = std::function<void(TextView&, const std::string& url)>;
    static void setLinkPolicy(LinkPolicy policy);
    static bool hasLinkPolicy();

    static constexpr const char* kDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
    static constexpr const char* kDidChangeNotification = "UITextViewTextDidChangeNotification";
    static constexpr const char* kDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";
    // Space between the bounds and the text.
    static constexpr double kTextInset = 8;

    explicit TextView(const Rect& frame = {});
    ~TextView() override;

    // Setting the text in code asks no delegate and sends no notification.
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; }
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType type) { m_keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }
    // Shown above the keyboard on the phone; kept for the screens that set it.
    const std::shared_ptr<View>& inputAccessoryView() const { return m_accessory; }
    void setInputAccessoryView(std::shared_ptr<View> view) { m_accessory = std::move(view); }

    unsigned dataDetectorTypes() const { return m_detectorTypes; }
    void setDataDetectorTypes(unsigned types) { m_detectorTypes = types; }
    // The links found in the text, in order; none while editable.
    std::vector<DetectedLink> detectedLinks() const;
    // A tap on detected link `index`: the link policy when there is one,
    // else the application opens the address. False for no such link.
    bool openDetectedLink(std::size_t index);

    TextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate* delegate);
    bool isEditing() const { return m_editing; }

    // What the keyboard does, each asking the delegate first; false when the
    // change was refused or the view is not being edited. "\n" is a new line.
    bool insertText(std::string_view text);
    bool deleteBackward();
    bool replaceCharacters(TextRange range, std::string_view replacement);

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool wantsKeyboard() const override { return m_editable; }

    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void layoutSubviews() override;
    void drawRect(gfx::DrawingContext& context, const Rect& dirty) override;

protected:
    // After every change of the text, typed or set in code.
    virtual void textDidChange() { }

private:
    void updateContentSize();
    // The height of every line: the font's, rounded up to whole points.
    double linePitch() const;
    // The text laid out within the insets, one line every linePitch().
    gfx::TextLayout textLayout() const;

    std::string m_text;
    Font m_font { Font::system(12) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
    bool m_editable { true };
    KeyboardType m_keyboardType { KeyboardType::Default };
    ReturnKeyType m_returnKeyType { ReturnKeyType::Default };
    std::shared_ptr<View> m_accessory;
    TextViewDelegate* m_delegate { nullptr };
    bool m_editing { false };
    unsigned m_detectorTypes { DataDetectorNone };
};

} // namespace ui
