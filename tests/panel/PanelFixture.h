#pragma once

#include "tests/support/TestRig.h"

#include "panel/qt/frmMain.h"

#include <QStringList>

#include <vector>

namespace veldrin::testing {

// The panel on a test rig; an error that would end the program is recorded
// instead of shown in a modal box.
struct PanelUnderTest : TestRig {
    QStringList reported;
    frmMain window{port, counter, {Clock(), Windows1252()}, [this](const QString& message) {
                       reported << message;
                   }};

    // The load as the program runs it, its writes then forgotten.
    void Load() {
        window.Form_Load();
        port.Clear();
    }

    template <typename Control = QWidget> Control* Find(const QString& name) {
        return window.findChild<Control*>(name, Qt::FindDirectChildrenOnly);
    }
};

// QCOMPARE shows the writes it compares, through the one PortWrite printer.
char* toString(const std::vector<PortWrite>& writes);

} // namespace veldrin::testing
