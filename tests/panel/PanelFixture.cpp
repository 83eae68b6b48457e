#include "tests/panel/PanelFixture.h"

namespace veldrin::testing {

ReferenceDriver::ReferenceDriver() {
    std::int64_t frequency = 0;
    counter.QueryPerformanceFrequency(&frequency);
    driver.CounterFrequency = frequency;
    driver.StrobeDelayUs = 40;
    driver.SettleDelayUs = 1640;
    driver.PowerUpDelayUs = 25000;
    driver.InitializeDisplay();
    initialisation = port.Writes();
    port.Clear();
}

QStringList Trace(const std::vector<PortWrite>& writes, Ticks ticks) {
    QStringList trace;
    for (const auto& write : writes) {
        const char* name = write.port == DataPort      ? "data"
                           : write.port == ControlPort ? "control"
                                                       : "other";
        QString line = QStringLiteral("%1 0x%2").arg(
            QLatin1String(name),
            QStringLiteral("%1").arg(write.value, 2, 16, QLatin1Char('0')).toUpper());
        if (ticks == Ticks::Shown) {
            line += QStringLiteral(" @%1").arg(write.tick);
        }
        trace << line;
    }
    return trace;
}

QStringList InstructionWrites(std::uint8_t instruction) {
    return Trace({{DataPort, instruction},
                  {ControlPort, ControlInstructionRest},
                  {ControlPort, ControlInstructionPulse},
                  {ControlPort, ControlInstructionRest}});
}

QStringList CharacterWrites(const QByteArray& characters) {
    std::vector<PortWrite> writes;
    for (const char character : characters) {
        writes.push_back({DataPort, static_cast<std::uint8_t>(character)});
        writes.push_back({ControlPort, ControlDataRest});
        writes.push_back({ControlPort, ControlDataPulse});
        writes.push_back({ControlPort, ControlDataRest});
    }
    return Trace(writes);
}

} // namespace veldrin::testing
