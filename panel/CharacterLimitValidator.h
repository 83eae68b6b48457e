#pragma once

#include <QValidator>

namespace veldrin {

// Keeps a single-line text box to a number of characters, counted as Unicode
// code points rather than UTF-16 units, so a character outside the Basic
// Multilingual Plane counts once and is never cut in half. It sees every edit:
// typing, pasting, dropping, input methods and setText.
//
// Characters that would go beyond the limit are refused: those just before
// the cursor, which are the ones the edit has just inserted, so a paste keeps
// its first characters up to the limit and a 33rd typed character leaves the
// text as it was. Line breaks (CR, LF, VT, FF, NEL, U+2028, U+2029) never
// enter: a single-line box would only show them as blanks while the display
// would receive them as control codes.
class CharacterLimitValidator : public QValidator {
    Q_OBJECT
public:
    CharacterLimitValidator(int maximumCharacters, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

    // The number of characters in the text: a surrogate pair counts once.
    [[nodiscard]] static int CharacterCount(QStringView text);

private:
    int maximumCharacters_;
};

} // namespace veldrin
