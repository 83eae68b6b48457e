#include "panel/qt/PanelIcon.h"

#include <QPixmap>

namespace veldrin {

namespace {
// The drawing, kept as an XPM so that it is plain text in the source tree;
// packaging/icons/make-icons turns the same file into the installed PNGs.
#include "panel/icon/veldrin.xpm"
} // namespace

QIcon PanelIcon() {
    return QIcon(QPixmap(veldrin_xpm));
}

} // namespace veldrin
