#pragma once

#include "veldrin/PanelCommandLine.h"

#include "driver/ClockAndCharacterSet.h"
#include "driver/HighResolutionCounter.h"
#include "driver/PortReader.h"
#include "driver/PortWriter.h"

#include <functional>
#include <string>

namespace veldrin {

// veldrin --check on the program's port and counter: the module checked on
// the chosen cable, each line handed to `print` as it comes, the port's
// lines parked at the end. A closing signal (`stopRequested` true) ends the
// check between two bus cycles; an error of the port goes to `printError`,
// a line that starts "veldrin: ". Returns the
// exit status: 0 when the module works (or, without R/W, once the pattern
// shows), 1 for a fault, a port error or a stop.
int RunCheck(PortWriter& port, PortReader& reader, HighResolutionCounter& counter,
             ClockAndCharacterSet clockAndCharacterSet, const PanelOptions& options,
             const std::string& portName, const std::function<bool()>& stopRequested,
             const std::function<void(const std::string&)>& print,
             const std::function<void(const std::string&)>& printError);

} // namespace veldrin
