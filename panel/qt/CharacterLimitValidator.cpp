/*
 * Trims the text box's content in place instead of rejecting it: a UTF-16 copy and the cursor go
 * through LimitTextBox and are written back only if something was taken out.
 */
#include "panel/qt/CharacterLimitValidator.h"

#include "panel/core/TextBoxLimit.h"

#include <string>

namespace veldrin {

CharacterLimitValidator::CharacterLimitValidator(int maximumCharacters, QObject* parent)
    : QValidator(parent), maximumCharacters_(maximumCharacters) {}

QValidator::State CharacterLimitValidator::validate(QString& input, int& position) const {
    // The rule is the one both windows share; QString is UTF-16 as it expects.
    std::u16string text(reinterpret_cast<const char16_t*>(input.utf16()),
                        static_cast<std::size_t>(input.size()));
    // A negative position would wrap to a huge index.
    std::size_t caret = position < 0 ? 0 : static_cast<std::size_t>(position);
    if (panel::LimitTextBox(text, caret, maximumCharacters_)) {
        input = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        position = static_cast<int>(caret);
    }
    // The excess is already gone, so no input is refused.
    return Acceptable;
}

} // namespace veldrin
