#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veldrin {

// The texts of the port writer's errors, in UTF-8. Paths and folders are
// passed as the writer found them.

// Why one library could not be used: it did not load, or it loaded without
// the routine the writer calls. `reason` is Windows' error text, its insert
// %1 filled here with the library's name; a library
// that is not a 32-bit DLL (ERROR_BAD_EXE_FORMAT) gets a word on which one to
// use.
[[nodiscard]] std::string NotLoadedReason(std::string_view library, std::string_view reason,
                                          bool notA32BitLibrary);
[[nodiscard]] std::string NoRoutineReason(std::string_view path, std::string_view routine,
                                          std::string_view reason);

// No library could be used: the reason for each, then where to put one.
[[nodiscard]] std::string NoPortLibraryMessage(const std::vector<std::string>& reasons,
                                               std::string_view programFolder,
                                               std::string_view systemFolder);

// The library writes but cannot read, which the busy flag and the module
// check need: `reason` as NoRoutineReason gives it.
[[nodiscard]] std::string NoReadRoutineMessage(std::string_view reason);

// inpout32.dll loaded from `path`, but its kernel driver is not open.
[[nodiscard]] std::string DriverClosedMessage(std::string_view path);

} // namespace veldrin
