#pragma once

#include <QObject>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace veldrin::sim {

class EmulatedModule;
class ModuleChanges;

// Prints the text of the module's visible lines (the characters in the DDRAM
// viewport, or blanks while the display is switched off, as the glass is
// dark then) in UTF-8, each between '|' characters and as many characters
// wide as the module, whenever it differs from the last printout once a
// display operation has finished; for scripts and runs without a screen. New
// timing violations and requests the module does not emulate go to the
// diagnostics stream, one line each, as they would otherwise only show in the
// module window's status line.
class VisibleTextEcho : public QObject {
    Q_OBJECT

public:
    VisibleTextEcho(const EmulatedModule& module, const ModuleChanges& changes, std::ostream& lines,
                    std::ostream& diagnostics, QObject* parent = nullptr);

private:
    void Report();

    const EmulatedModule& module_;
    std::ostream& lines_;
    std::ostream& diagnostics_;
    std::optional<std::string> lastPrinted_;
    std::size_t violationsReported_ = 0;
    std::size_t unsupportedReported_ = 0;
};

} // namespace veldrin::sim
