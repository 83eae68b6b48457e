#pragma once

#include <QPushButton>

namespace veldrin {

// A push button whose caption wraps onto further lines, centred, when it is
// wider than the button: QPushButton itself draws one line and cuts it off.
// text() keeps the caption as given, for accessibility and for tests.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    CaptionButton(const QString& caption, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veldrin
