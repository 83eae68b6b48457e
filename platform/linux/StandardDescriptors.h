#pragma once

namespace veldrin {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (a
// program started with >&- or 2>&-), so that nothing the program opens later,
// above all its connection to the display server, takes one of them and then
// receives what the program writes to its standard streams. Call it before
// anything else opens a file; a descriptor that stays closed (no /dev/null)
// is left so.
void OpenNullOnClosedStandardDescriptors();

} // namespace veldrin
