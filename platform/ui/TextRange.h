#pragma once
// A range of text counted in UTF-16 units, as the phone's text delegates see
// it, and the edits on UTF-8 strings that such ranges describe. Any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

struct TextRange {
    std::size_t location { 0 };
    std::size_t length { 0 };

    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// UTF-16 units of a UTF-8 text (a character outside the BMP counts two).
std::size_t utf16Length(std::string_view utf8);
// Replaces `range` of `text`; false (and no change) when the range is past
// the end. A boundary inside a character widens to the whole character.
bool replaceTextRange(std::string& text, TextRange range, std::string_view replacement);
// The range of the last character, empty at the end of an empty text.
TextRange lastCharacterRange(std::string_view utf8);
// The characters (code points) of a text, each as UTF-8.
std::size_t characterCount(std::string_view utf8);

} // namespace ui
