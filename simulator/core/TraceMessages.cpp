/*
 * Words the messages for a pin trace that cannot be opened or that stops taking bytes. A refusal
 * is sorted by its cause, a failed write by its errno value; the platform's own text is quoted
 * where it holds the reason.
 */
#include "simulator/core/TraceMessages.h"

#include <cerrno>

namespace veldrin::sim {

namespace {

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string Advice(int code) {
    switch (code) {
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines EDQUOT. Where it exists, a used-up quota gets the same advice as
    // a full disk.
    case EDQUOT:
#endif
        return "give --vcd a file on a disk with room";
    case EFBIG:
        return "the trace reached the largest file this program may write (ulimit -f): raise "
               "that limit, or make a shorter run";
    case EPIPE:
        return "the program that read the trace went away: keep it running until the panel "
               "closes";
    case EIO:
        return "the device reported an I/O error: check it (dmesg), or give --vcd a file on "
               "another disk";
    default:
        // Codes without a remedy of their own end here, so there is always some advice to append.
        return "give --vcd a file that can be written to the end";
    }
}

} // namespace

std::string TraceRefusalMessage(const std::string& path, const TraceRefusal& refusal) {
    switch (refusal.cause) {
    case TraceRefusal::Cause::InUse:
        return "veldrin-sim: the pin trace " + Quoted(path) +
               " is in use by another program (another veldrin-sim writing its trace there?); "
               "give --vcd a file of its own";
    case TraceRefusal::Cause::NoReader:
        return "veldrin-sim: cannot write the pin trace to " + Quoted(path) +
               ": it is a FIFO that no program reads; start its reader first, then veldrin-sim";
    // Only this cause carries a platform error worth quoting, so it leaves the switch for the
    // general message below.
    case TraceRefusal::Cause::Error:
        break;
    }
    return "veldrin-sim: cannot write the pin trace to " + Quoted(path) + ": " +
           refusal.error.text + "; give --vcd a file in a directory you can write to";
}

std::string TraceWriteFailureMessage(const std::string& path, const TraceFileError& error) {
    // error.text says what happened, while error.code alone picks the remedy, so the advice does
    // not depend on the platform's wording.
    return "veldrin-sim: cannot write the pin trace to " + Quoted(path) + ": " + error.text +
           "; the program ends rather than leave the trace cut short; " + Advice(error.code);
}

} // namespace veldrin::sim
