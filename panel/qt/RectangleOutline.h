#pragma once

#include <QWidget>

namespace veldrin {

// A drawing only: the outline of its own rectangle, a solid line of a given
// width laid along the inside of its edges, not filled, so whatever lies
// beneath shows through the middle. It takes no focus and lets every mouse
// event through to what lies under it.
class RectangleOutline : public QWidget {
    Q_OBJECT
public:
    RectangleOutline(int lineWidth, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int lineWidth_;
};

} // namespace veldrin
