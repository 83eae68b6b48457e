#include "panel/core/TextBoxLimit.h"

namespace veldrin::panel {
namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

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

// The UTF-16 units of the character that ends just before index.
std::size_t UnitsOfCharacterBefore(std::u16string_view text, std::size_t index) {
    if (index >= 2 && IsLowSurrogate(text[index - 1]) && IsHighSurrogate(text[index - 2])) {
        return 2;
    }
    return 1;
}

} // namespace

int CharacterCount(std::u16string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
        }
        ++count;
    }
    return count;
}

bool LimitTextBox(std::u16string& text, std::size_t& caret, int maximumCharacters) {
    bool changed = false;
    caret = caret > text.size() ? text.size() : caret;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (IsLineBreak(text[i])) {
            text.erase(i, 1);
            caret -= i < caret ? 1 : 0;
            changed = true;
        }
    }
    int excess = CharacterCount(text) - maximumCharacters;
    while (excess > 0 && caret > 0) {
        const std::size_t units = UnitsOfCharacterBefore(text, caret);
        text.erase(caret - units, units);
        caret -= units;
        --excess;
        changed = true;
    }
    while (excess > 0) {
        text.erase(text.size() - UnitsOfCharacterBefore(text, text.size()));
        --excess;
        changed = true;
    }
    caret = caret > text.size() ? text.size() : caret;
    return changed;
}

} // namespace veldrin::panel
