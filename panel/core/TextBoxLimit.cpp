#include "panel/core/TextBoxLimit.h"

#include "driver/Utf16.h"

#include <algorithm>

namespace veldrin::panel {
namespace {

bool IsLineBreak(char16_t unit) {
    switch (unit) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// The UTF-16 units of the last `characters` characters of the text.
std::size_t UnitsOfLastCharacters(std::u16string_view text, int characters) {
    std::size_t end = text.size();
    for (; characters > 0 && end > 0; --characters) {
        end -= end >= 2 && utf16::IsPairAt(text, end - 2) ? 2 : 1;
    }
    return text.size() - end;
}

} // namespace

int CharacterCount(std::u16string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        i += utf16::IsPairAt(text, i) ? 1 : 0;
        ++count;
    }
    return count;
}

bool LimitTextBox(std::u16string& text, std::size_t& caret, int maximumCharacters) {
    caret = std::min(caret, text.size());
    // One pass over the text, whatever its length (a long paste): the line
    // breaks go, and the caret keeps its place among what stays.
    std::u16string kept;
    kept.reserve(text.size());
    std::size_t keptCaret = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        keptCaret = i == caret ? kept.size() : keptCaret;
        if (!IsLineBreak(text[i])) {
            kept.push_back(text[i]);
        }
    }
    keptCaret = caret == text.size() ? kept.size() : keptCaret;

    // The characters beyond the limit: first those just before the caret,
    // then what remains of them from the end.
    const std::u16string_view before = std::u16string_view(kept).substr(0, keptCaret);
    const std::u16string_view after = std::u16string_view(kept).substr(keptCaret);
    const int charactersBefore = CharacterCount(before);
    const int excess = std::max(charactersBefore + CharacterCount(after) - maximumCharacters, 0);
    const int fromBefore = std::min(excess, charactersBefore);
    const std::size_t beforeKept = before.size() - UnitsOfLastCharacters(before, fromBefore);
    const std::size_t afterKept = after.size() - UnitsOfLastCharacters(after, excess - fromBefore);

    std::u16string limited;
    limited.reserve(beforeKept + afterKept);
    limited.append(before.substr(0, beforeKept)).append(after.substr(0, afterKept));
    const bool changed = limited.size() != text.size();
    text = std::move(limited);
    caret = beforeKept;
    return changed;
}

} // namespace veldrin::panel
