/*
 * Builds the option group that fills a ServeOptions: each option's handler sets its field or
 * returns what is wrong, and a closing check compares the two fields.
 */
#include "virtualport/windows-server/ServeOptions.h"

namespace veldrin::virtualport {

namespace {

using Wrong = std::optional<std::string>;

} // namespace

// The handlers and the check hold a reference to `into`, so it must outlive the returned group.
commandline::OptionGroup ServeOptionGroup(ServeOptions& into) {
    return {
        {
            {"--serve",
             {},
             {},
             "show the module alone and take the calls of any program that uses Veldrin's "
             "emulated io.dll or inpout32.dll, one program at a time, each with the summary "
             "of its run once its calls stop; closing the module's window ends it",
             [&into](const std::string&) -> Wrong {
                 into.serve = true;
                 return std::nullopt;
             }},
            {"--record",
             "FILE",
             {},
             "with --serve: write every call taken to FILE, one a line: library, routine, "
             "port, value and the caller's counter tick",
             [&into](const std::string& value) -> Wrong {
                 // Without this, an empty name would still count as a given path.
                 if (value.empty()) {
                     return "option '--record' needs a file name";
                 }
                 into.recordPath = value;
                 return std::nullopt;
             }},
        },
        [&into]() -> Wrong {
            // Not tested in the --record handler, where `serve` may still be false because --serve
            // stands later on the command line.
            if (into.recordPath && !into.serve) {
                return "--record records the calls that --serve takes: give both";
            }
            return std::nullopt;
        },
        {},
    };
}

} // namespace veldrin::virtualport
