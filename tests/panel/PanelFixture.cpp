/*
 * Renders a list of port writes one per line, as a heap copy that QtTest frees.
 */
#include "tests/panel/PanelFixture.h"

#include <QtTest/qtestcase.h>

#include <sstream>

namespace veldrin::testing {

char* toString(const std::vector<PortWrite>& writes) {
    std::ostringstream text;
    for (const PortWrite& write : writes) {
        text << "\n    " << write;
    }
    return qstrdup(text.str().c_str());
}

} // namespace veldrin::testing
