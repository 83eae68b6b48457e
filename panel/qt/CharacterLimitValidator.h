#pragma once

#include <QValidator>

namespace veldrin {

// Keeps a single-line text box to a number of characters by the rule both
// windows share (panel::LimitTextBox: code points, line breaks out, the excess
// refused from before the cursor). As a validator it sees every edit: typing,
// pasting, dropping, input methods and setText.
class CharacterLimitValidator : public QValidator {
    Q_OBJECT
public:
    CharacterLimitValidator(int maximumCharacters, QObject* parent = nullptr);

    State validate(QString& input, int& position) const override;

private:
    int maximumCharacters_;
};

} // namespace veldrin
