/*
 * Runs the module check over a port and turns its outcome into an exit status. The driver writes
 * through a stoppable wrapper around the port, so a stop request can break off the check by an
 * exception. Works, a fault and a stop all go on to the parking step, while any other exception
 * returns at once.
 */
#include "veldrin/CheckRun.h"

#include "check/CheckSequence.h"
#include "check/ModuleCheck.h"
#include "panel/core/StoppablePort.h"

#include "driver/DisplayDriver.h"
#include "driver/OperationStopped.h"

#include <exception>

namespace veldrin {

int RunCheck(PortWriter& port, PortReader& reader, HighResolutionCounter& counter,
             ClockAndCharacterSet clockAndCharacterSet, const PanelOptions& options,
             const std::string& portName, const std::function<bool()>& stopRequested,
             const std::function<void(const std::string&)>& print,
             const std::function<void(const std::string&)>& printError) {
    panel::StoppablePort stoppable(port);
    DisplayDriver driver(stoppable, counter, std::move(clockAndCharacterSet.characterSet),
                         std::move(clockAndCharacterSet.clock));
    stoppable.StopWhen(stopRequested);
    // Set after the driver exists, since the lambda keeps a reference to it.
    stoppable.EnablesLowWhen([&driver] { return driver.EnablesLow(); });
    // Stays 1 when a stop skips the verdict below.
    int status = 1;
    try {
        check::PrepareForCheck(driver, counter, options.wiring, reader);
        const check::CheckVerdict verdict =
            check::CheckModule(driver, {portName, options.busyFlag}, print);
        status = verdict == check::CheckVerdict::Works ? 0 : 1;
    } catch (const OperationStopped&) {
        printError("veldrin: the check was stopped before its end.");
    } catch (const std::exception& error) {
        printError(std::string("veldrin: the check stopped: ") + error.what());
        return 1; // the port failed: the lines stay as they are
    }
    // With nothing written there is nothing to put back, and parking would be the first write.
    if (stoppable.AnythingWritten()) {
        // Comes before ParkPort, whose writes pass through the same wrapper while the stop request
        // may still be true.
        stoppable.Parking();
        try {
            driver.ParkPort();
        } catch (const std::exception& error) {
            printError(std::string("veldrin: the port's lines could not be parked: ") +
                       error.what());
            // A failed parking gives 1 even when the module was found to work.
            return 1;
        }
    }
    return status;
}

} // namespace veldrin
