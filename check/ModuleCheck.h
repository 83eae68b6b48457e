#pragma once

#include "driver/DisplayDriver.h"

#include <functional>
#include <string>

namespace veldrin::check {

// What the check is told besides the driver: where the port is, for its
// first line, and whether the panel would wait on the busy flag, which
// makes a slow module no fault.
struct CheckSettings {
    std::string port;
    bool busyFlag = false;
};

enum class CheckVerdict { Works, Fault };

// Checks the module behind the driver (prepared with PrepareForCheck), and
// prints each finding as it comes, one line each: "ok: ..." for what works,
// "wrong: ..." for readings that are not a working module's, "fault: ..."
// for what is wrong and what to do, "note: ..." beside them, then a last
// line with the verdict.
//
// On a cable with R/W: whether the port turns its data lines to input,
// whether the module answers, each data line through the CGRAM, the address
// counter's steps, all as one fixed sequence of writes and reads; where the
// readings are not those of a working module, the single faults that give
// the same readings on the emulated module (started as the driver leaves the
// port, or after a ppdev claim) are named. A working module's
// Clear display is then timed on the busy flag. On a cable without R/W, and
// after every check, the glass shows the test pattern; without R/W the lines
// say what a working module shows and what each fault makes of it.
//
// A port error propagates.
[[nodiscard]] CheckVerdict CheckModule(DisplayDriver& driver, const CheckSettings& settings,
                                       const std::function<void(const std::string&)>& print);

} // namespace veldrin::check
