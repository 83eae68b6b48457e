#include "virtualport/wire/PortCall.h"

namespace veldrin::virtualport {

const char* LibraryName(Library library) {
    switch (library) {
    case Library::Io:
        return "io.dll";
    case Library::InpOut32:
        return "inpout32.dll";
    case Library::InpOutX64:
        return "inpoutx64.dll";
    }
    return "?";
}

const char* RoutineName(Routine routine) {
    return IsRoutine(routine) ? RowOf(routine).name : "?";
}

} // namespace veldrin::virtualport
