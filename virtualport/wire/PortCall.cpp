/*
 * Turns a call record's library and routine numbers into names, the first by a switch, the second
 * from the routine table.
 */
#include "virtualport/wire/PortCall.h"

namespace veldrin::virtualport {

static_assert(RoutineCount == VELDRIN_ROUTINE_ROWS_READ,
              "the build (virtualport/wire/CMakeLists.txt) read another number of rows from "
              "PortRoutines.h than the compiler: write each row on a line of its own");

const char* LibraryName(Library library) {
    switch (library) {
    case Library::Io:
        return "io.dll";
    case Library::InpOut32:
        return "inpout32.dll";
    case Library::InpOutX64:
        return "inpoutx64.dll";
    }
    // Reached by a byte outside the enumerators, such as 3.
    return "?";
}

const char* RoutineName(Routine routine) {
    // RowOf indexes the table unchecked, so the range test must come first.
    return IsRoutine(routine) ? RowOf(routine).name : "?";
}

} // namespace veldrin::virtualport
