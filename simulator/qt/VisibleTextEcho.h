#pragma once

#include "simulator/core/EchoReport.h"

#include <QObject>

#include <ostream>
#include <string>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

class ModuleChanges;

// Prints the echo (EchoReport) once each display operation has finished: the
// visible lines to `lines`, the new timing violations and requests not
// emulated to `diagnostics`.
class VisibleTextEcho : public QObject {
    Q_OBJECT

public:
    VisibleTextEcho(const module::EmulatedModule& module, const ModuleChanges& changes,
                    std::ostream& lines, std::ostream& diagnostics, QObject* parent = nullptr);

private:
    void Report();

    const module::EmulatedModule& module_;
    std::ostream& lines_;
    std::ostream& diagnostics_;
    EchoReport report_;
};

} // namespace veldrin::sim
