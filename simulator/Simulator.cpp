#include "simulator/Simulator.h"

#include "panel/RunPanel.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace veldrin::sim {

Simulator::Simulator(const SimOptions& options)
    : options_(options), module_(counter_, options.module), changes_(module_),
      panel_(module_.Port(), counter_), moduleWindow_(module_, changes_),
      echo_(module_, changes_, std::cout, std::cerr) {
    moduleWindow_.ShowBelowOnFirstShow(panel_);
    // The trace reaches the file after each operation, so a run ended by a
    // signal still leaves every finished operation in it.
    QObject::connect(&changes_, &ModuleChanges::Changed, &changes_, [this] { trace_.flush(); });
}

int Simulator::Run() {
    if (options_.vcdPath) {
        // The trace starts before the load, so it holds the whole initialisation.
        trace_.open(*options_.vcdPath, std::ios::out | std::ios::trunc);
        if (!trace_) {
            std::cerr << "veldrin-sim: cannot write the pin trace to '" << *options_.vcdPath
                      << "': " << std::strerror(errno)
                      << "; give --vcd a file in a directory you can write to\n";
            return 1;
        }
        module_.StartTrace(trace_);
    }
    return RunPanel(panel_);
}

} // namespace veldrin::sim
