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

// Which states of the module's text the echo prints: those at the end of
// each display operation of the panel, or every one, as a program's writes
// make them (many may come in one batch of its link).
enum class EchoPace : bool { EachOperation, EachChange };

// Prints the echo (EchoReport) once each display operation has finished: the
// visible lines to `lines` (at EchoPace::EachChange every text the module
// showed since), the new reports to `diagnostics`.
class VisibleTextEcho : public QObject {
    Q_OBJECT

public:
    VisibleTextEcho(const module::EmulatedModule& module, const ModuleChanges& changes,
                    std::ostream& lines, std::ostream& diagnostics,
                    EchoPace pace = EchoPace::EachOperation, QObject* parent = nullptr);

private:
    void Report();

    const module::EmulatedModule& module_;
    std::ostream& lines_;
    std::ostream& diagnostics_;
    EchoReport report_;
};

} // namespace veldrin::sim
