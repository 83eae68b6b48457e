#pragma once

#include <cstddef>
#include <cstdint>

namespace veldrin::virtualport {

// Veldrin's emulated port libraries. inpoutx64.dll is inpout32.dll built for
// 64-bit programs: it exports the same routines.
enum class Library : std::uint8_t { Io, InpOut32, InpOutX64 };

// How a routine meets the port.
enum class RoutineOperation : std::uint8_t {
    Write,       // writes its value, WIDTH bytes of it
    Read,        // reads WIDTH bytes and returns them
    WriteBuffer, // writes each item of a buffer, each WIDTH bytes, to the one port
    ReadBuffer,  // reads into each item of a buffer, each WIDTH bytes, from the one port
    ChangeByte,  // reads the byte back, changes bits of it, writes it: the bit routines
    TestBit,     // reads the byte back and returns one bit of it
    Question,    // a question about the library that it answers itself: no port call
};

// Every routine the emulated libraries export, once: the library, the name
// it is exported and called by (undecorated, as programs look it up), how it
// meets the port and its width in bytes (0 for a question). From this table
// come the Routine enum that a call's record names its routine by, the
// routines' names, each call's width, the check that each library defines
// every routine of its own, the test that calls each routine as its
// operation says, and, read by the build (virtualport/wire/CMakeLists.txt),
// the zip's note and the check of the libraries' exports. A routine is
// added here and as its exported function in its library's source. One row
// a line, for the build.
// clang-format off
#define VELDRIN_PORT_ROUTINES(ROUTINE)                                  \
    ROUTINE(Io, PortOut, Write, 1)                                      \
    ROUTINE(Io, PortWordOut, Write, 2)                                  \
    ROUTINE(Io, PortDWordOut, Write, 4)                                 \
    ROUTINE(Io, PortIn, Read, 1)                                        \
    ROUTINE(Io, PortWordIn, Read, 2)                                    \
    ROUTINE(Io, PortDWordIn, Read, 4)                                   \
    ROUTINE(Io, SetPortBit, ChangeByte, 1)                              \
    ROUTINE(Io, ClrPortBit, ChangeByte, 1)                              \
    ROUTINE(Io, NotPortBit, ChangeByte, 1)                              \
    ROUTINE(Io, GetPortBit, TestBit, 1)                                 \
    ROUTINE(Io, RightPortShift, ChangeByte, 1)                          \
    ROUTINE(Io, LeftPortShift, ChangeByte, 1)                           \
    ROUTINE(Io, IsDriverInstalled, Question, 0)                         \
    ROUTINE(InpOut32, Out32, Write, 1)                                  \
    ROUTINE(InpOut32, Inp32, Read, 1)                                   \
    ROUTINE(InpOut32, IsInpOutDriverOpen, Question, 0)                  \
    ROUTINE(InpOut32, IsXP64Bit, Question, 0)                           \
    ROUTINE(InpOut32, DlPortReadPortUchar, Read, 1)                     \
    ROUTINE(InpOut32, DlPortReadPortUshort, Read, 2)                    \
    ROUTINE(InpOut32, DlPortReadPortUlong, Read, 4)                     \
    ROUTINE(InpOut32, DlPortWritePortUchar, Write, 1)                   \
    ROUTINE(InpOut32, DlPortWritePortUshort, Write, 2)                  \
    ROUTINE(InpOut32, DlPortWritePortUlong, Write, 4)                   \
    ROUTINE(InpOut32, DlPortReadPortBufferUchar, ReadBuffer, 1)         \
    ROUTINE(InpOut32, DlPortReadPortBufferUshort, ReadBuffer, 2)        \
    ROUTINE(InpOut32, DlPortReadPortBufferUlong, ReadBuffer, 4)         \
    ROUTINE(InpOut32, DlPortWritePortBufferUchar, WriteBuffer, 1)       \
    ROUTINE(InpOut32, DlPortWritePortBufferUshort, WriteBuffer, 2)      \
    ROUTINE(InpOut32, DlPortWritePortBufferUlong, WriteBuffer, 4)
// clang-format on

#define VELDRIN_ROUTINE_ENUMERATOR(library, name, operation, width) name,
enum class Routine : std::uint8_t { VELDRIN_PORT_ROUTINES(VELDRIN_ROUTINE_ENUMERATOR) };
#undef VELDRIN_ROUTINE_ENUMERATOR

struct RoutineRow {
    Routine routine;
    Library library; // inpout32.dll's routines are also inpoutx64.dll's
    const char* name;
    RoutineOperation operation;
    std::uint8_t width;
};

#define VELDRIN_ROUTINE_ROW(library, name, operation, width)                                       \
    {Routine::name, Library::library, #name, RoutineOperation::operation, width},
inline constexpr RoutineRow RoutineTable[] = {VELDRIN_PORT_ROUTINES(VELDRIN_ROUTINE_ROW)};
#undef VELDRIN_ROUTINE_ROW

inline constexpr std::size_t RoutineCount = sizeof RoutineTable / sizeof RoutineTable[0];

// A routine's row; `routine` one of the table's, as the libraries send it.
[[nodiscard]] constexpr const RoutineRow& RowOf(Routine routine) {
    return RoutineTable[static_cast<std::size_t>(routine)];
}

[[nodiscard]] constexpr bool IsRoutine(Routine routine) {
    return static_cast<std::size_t>(routine) < RoutineCount;
}

// The library whose routines a library exports.
[[nodiscard]] constexpr Library RoutinesOf(Library library) {
    return library == Library::InpOutX64 ? Library::InpOut32 : library;
}

// The widths a call can have: the x86 IN and OUT instructions move a byte,
// a word or a double word; a bit routine works on the byte; a question
// moves nothing.
[[nodiscard]] constexpr bool HasItsWidth(const RoutineRow& row) {
    switch (row.operation) {
    case RoutineOperation::Question:
        return row.width == 0;
    case RoutineOperation::ChangeByte:
    case RoutineOperation::TestBit:
        return row.width == 1;
    default:
        return row.width == 1 || row.width == 2 || row.width == 4;
    }
}

[[nodiscard]] constexpr bool IsWellFormed(const RoutineRow (&table)[RoutineCount]) {
    for (const RoutineRow& row : table) {
        if (!HasItsWidth(row) || row.library == Library::InpOutX64) {
            return false;
        }
    }
    return true;
}
static_assert(IsWellFormed(RoutineTable),
              "a routine of the table with a width its operation cannot have, or listed under "
              "inpoutx64.dll, whose routines are inpout32.dll's");

} // namespace veldrin::virtualport
