#include "panel/PanelIcon.h"

#include <QPixmap>

namespace veldrin {

namespace {
// The drawing, kept as an XPM so that it is plain text in the source tree;
// icon/make-png turns the same file into the PNG that is installed.
#include "icon/veldrin.xpm"
} // namespace

QIcon PanelIcon() {
    return QIcon(QPixmap(veldrin_xpm));
}

} // namespace veldrin
