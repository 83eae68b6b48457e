#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veldrin::panel {

// The text box's limit, as a window applies it after every edit (typing,
// pasting, dropping, an input method): counted in characters, Unicode code
// points, so a character outside the Basic Multilingual Plane counts once and
// is never cut in half. Works on UTF-16, the text of both toolkits.
//
// Line breaks (CR, LF, VT, FF, NEL, U+2028, U+2029) are taken out first: a
// single-line box shows them as blanks while the display would get control
// codes. Then the characters beyond the limit go: those just before the
// caret, which the edit has just inserted, so a paste keeps its first
// characters up to the limit and a character typed at the limit leaves the
// text as it was; only what remains beyond it, from the end.
//
// `caret` is a UTF-16 index into `text` and moves with what is taken out
// before it. Returns whether anything was taken out.
bool LimitTextBox(std::u16string& text, std::size_t& caret, int maximumCharacters);

// The number of characters in the text: a surrogate pair counts once.
[[nodiscard]] int CharacterCount(std::u16string_view text);

} // namespace veldrin::panel
