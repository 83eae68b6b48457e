#include "virtualport/windows-server/ServeOptions.h"

namespace veldrin::virtualport {

SplitArguments TakeServeOptions(const std::vector<std::string>& arguments) {
    SplitArguments split;
    const std::string recordEquals = "--record=";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--serve") {
            split.serve.serve = true;
        } else if (argument == "--record") {
            if (i + 1 == arguments.size()) {
                split.error = "veldrin-sim: --record needs a file: --record FILE\n";
                return split;
            }
            split.serve.recordPath = arguments[++i];
        } else if (argument.rfind(recordEquals, 0) == 0) {
            split.serve.recordPath = argument.substr(recordEquals.size());
        } else {
            split.rest.push_back(argument);
        }
    }
    if (split.serve.recordPath && !split.serve.serve) {
        split.error = "veldrin-sim: --record records the calls that --serve takes: give both\n";
    } else if (split.serve.recordPath && split.serve.recordPath->empty()) {
        split.error = "veldrin-sim: --record needs a file: --record FILE\n";
    }
    return split;
}

std::string ServeUsageText() {
    return "\n"
           "On Windows also:\n"
           "  --serve        show the module alone and take the calls of any program that\n"
           "                 uses Veldrin's emulated io.dll or inpout32.dll, one program\n"
           "                 at a time; closing the module's window ends it\n"
           "  --record FILE  with --serve: write every call taken to FILE, one a line:\n"
           "                 library, routine, port, value and the caller's counter tick\n";
}

} // namespace veldrin::virtualport
