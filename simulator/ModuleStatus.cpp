#include "simulator/ModuleStatus.h"

#include "sim/EmulatedModule.h"

#include <QStringList>

namespace veldrin::sim {

namespace {

QString ModeText(const EmulatedModule& module) {
    return QStringLiteral("%1, %2, %3")
        .arg(module.State().eightBitBus ? QStringLiteral("8-bit bus") : QStringLiteral("4-bit bus"),
             module.State().twoLines ? QStringLiteral("2 lines") : QStringLiteral("1 line"),
             module.State().largeFont ? QStringLiteral("5x10 dots") : QStringLiteral("5x8 dots"));
}

QString AddressText(const EmulatedModule& module) {
    const QString hex = QString::number(module.State().addressCounter, 16)
                            .toUpper()
                            .rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("%1 address 0x%2")
        .arg(module.State().addressingCgram ? QStringLiteral("CGRAM") : QStringLiteral("DDRAM"),
             hex);
}

QString TimingText(const EmulatedModule& module) {
    const auto& violations = module.Violations();
    if (violations.empty()) {
        return QStringLiteral("timing OK");
    }
    return QStringLiteral("%1 timing violation%2, last: %3")
        .arg(violations.size())
        .arg(violations.size() == 1 ? QString() : QStringLiteral("s"))
        .arg(QString::fromStdString(violations.back().Describe()));
}

// The cable and the clock, named where they differ from Veldrin's own module.
QString HardwareText(const EmulatedModule& module) {
    const ModuleOptions& options = module.Options();
    QStringList parts;
    if (options.wiring != VeldrinWiring()) {
        parts << QStringLiteral("wiring %1 (%2)")
                     .arg(QString::fromStdString(options.wiring.name),
                          QString::fromStdString(options.wiring.Map()));
    }
    if (options.oscillatorKhz != DefaultOscillatorKhz) {
        parts << QStringLiteral("oscillator %1 kHz").arg(options.oscillatorKhz);
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace

QString ModuleStatusText(const EmulatedModule& module) {
    QStringList parts{ModeText(module), AddressText(module), TimingText(module)};
    if (const QString hardware = HardwareText(module); !hardware.isEmpty()) {
        parts << hardware;
    }
    for (const std::string& request : module.Unsupported()) {
        parts << QStringLiteral("not emulated: %1").arg(QString::fromStdString(request));
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace veldrin::sim
