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
    switch (routine) {
    case Routine::PortOut:
        return "PortOut";
    case Routine::PortWordOut:
        return "PortWordOut";
    case Routine::PortDWordOut:
        return "PortDWordOut";
    case Routine::PortIn:
        return "PortIn";
    case Routine::PortWordIn:
        return "PortWordIn";
    case Routine::PortDWordIn:
        return "PortDWordIn";
    case Routine::SetPortBit:
        return "SetPortBit";
    case Routine::ClrPortBit:
        return "ClrPortBit";
    case Routine::NotPortBit:
        return "NotPortBit";
    case Routine::GetPortBit:
        return "GetPortBit";
    case Routine::RightPortShift:
        return "RightPortShift";
    case Routine::LeftPortShift:
        return "LeftPortShift";
    case Routine::Out32:
        return "Out32";
    case Routine::Inp32:
        return "Inp32";
    case Routine::DlPortReadPortUchar:
        return "DlPortReadPortUchar";
    case Routine::DlPortReadPortUshort:
        return "DlPortReadPortUshort";
    case Routine::DlPortReadPortUlong:
        return "DlPortReadPortUlong";
    case Routine::DlPortWritePortUchar:
        return "DlPortWritePortUchar";
    case Routine::DlPortWritePortUshort:
        return "DlPortWritePortUshort";
    case Routine::DlPortWritePortUlong:
        return "DlPortWritePortUlong";
    case Routine::DlPortReadPortBufferUchar:
        return "DlPortReadPortBufferUchar";
    case Routine::DlPortReadPortBufferUshort:
        return "DlPortReadPortBufferUshort";
    case Routine::DlPortReadPortBufferUlong:
        return "DlPortReadPortBufferUlong";
    case Routine::DlPortWritePortBufferUchar:
        return "DlPortWritePortBufferUchar";
    case Routine::DlPortWritePortBufferUshort:
        return "DlPortWritePortBufferUshort";
    case Routine::DlPortWritePortBufferUlong:
        return "DlPortWritePortBufferUlong";
    }
    return "?";
}

} // namespace veldrin::virtualport
