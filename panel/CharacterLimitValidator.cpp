#include "panel/CharacterLimitValidator.h"

namespace veldrin {

namespace {

bool IsLineBreak(QChar unit) {
    switch (unit.unicode()) {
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

// The number of UTF-16 units of the character that ends just before index.
qsizetype UnitsOfCharacterBefore(const QString& text, qsizetype index) {
    if (index >= 2 && text.at(index - 1).isLowSurrogate() && text.at(index - 2).isHighSurrogate()) {
        return 2;
    }
    return 1;
}

} // namespace

CharacterLimitValidator::CharacterLimitValidator(int maximumCharacters, QObject* parent)
    : QValidator(parent), maximumCharacters_(maximumCharacters) {}

int CharacterLimitValidator::CharacterCount(QStringView text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

QValidator::State CharacterLimitValidator::validate(QString& input, int& position) const {
    for (qsizetype i = input.size(); i-- > 0;) {
        if (IsLineBreak(input.at(i))) {
            input.remove(i, 1);
            if (i < position) {
                --position;
            }
        }
    }

    int excess = CharacterCount(input) - maximumCharacters_;
    // The characters just inserted stand right before the cursor: drop them
    // from the cursor backwards, whole characters at a time.
    while (excess > 0 && position > 0) {
        const auto units = UnitsOfCharacterBefore(input, position);
        input.remove(position - units, units);
        position -= static_cast<int>(units);
        --excess;
    }
    // Only when the cursor stood at the start (text set from outside): drop
    // from the end.
    while (excess > 0) {
        input.chop(UnitsOfCharacterBefore(input, input.size()));
        --excess;
    }
    return Acceptable;
}

} // namespace veldrin
