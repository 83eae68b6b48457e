#pragma once

#include "veldrin/PanelCommandLine.h"

#include <string>
#include <vector>

namespace veldrin {

// The arguments after the program's name, as the C runtime split the
// program's command line, in UTF-8.
[[nodiscard]] std::vector<std::string> WindowsArguments();

// Shows the answer to --help, --version or a bad option: on the standard
// stream a console or a redirection gave the program (output for status 0,
// error otherwise), or else, started from Explorer or a shortcut, in a
// message box captioned "Veldrin".
void ShowCommandLineAnswer(const PanelCommandLine& commandLine);

} // namespace veldrin
