/*
 * Selects the widget style by name; QApplication creates and owns the style object.
 */
#include "panel/qt/PanelStyle.h"

#include <QApplication>

namespace veldrin {

void UsePanelStyle() {
    QApplication::setStyle(QStringLiteral("Fusion"));
}

} // namespace veldrin
