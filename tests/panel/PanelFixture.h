#pragma once

#include "panel/frmMain.h"
#include "tests/support/RecordingPortWriter.h"
#include "tests/support/VirtualCounter.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace veldrin::testing {

// 1 MHz with 1000 ticks a reading: every wait ends after a few readings.
inline constexpr std::int64_t CounterFrequency = 1'000'000;
inline constexpr std::int64_t CounterStep = 1000;

// The panel over a recording port and a virtual counter; an error that would
// end the program is recorded instead of shown in a modal box.
struct PanelUnderTest {
    VirtualCounter counter{CounterFrequency, CounterStep};
    RecordingPortWriter port{counter};
    QStringList reported;
    frmMain window{port, counter, [this](const QString& message) { reported << message; }};

    // The load as the program runs it, its writes then forgotten.
    void Load() {
        window.Form_Load();
        port.Clear();
    }

    template <typename Control = QWidget> Control* Find(const QString& name) {
        return window.findChild<Control*>(name, Qt::FindDirectChildrenOnly);
    }
};

// A driver set up and initialised as the panel's load does it, to tell what a
// display operation should write, waits included.
struct ReferenceDriver {
    ReferenceDriver();

    VirtualCounter counter{CounterFrequency, CounterStep};
    RecordingPortWriter port{counter};
    DisplayDriver driver{port, counter};
    std::vector<PortWrite> initialisation; // what the load wrote, then cleared from port
};

enum class Ticks { Shown, Hidden };

// Writes as text, "data 0x01 @1000": QCOMPARE then shows the first that differs.
QStringList Trace(const std::vector<PortWrite>& writes, Ticks ticks = Ticks::Hidden);

// What WriteInstruction and WriteDataByte put on the port, without the waits.
QStringList InstructionWrites(std::uint8_t instruction);
QStringList CharacterWrites(const QByteArray& characters);

} // namespace veldrin::testing
