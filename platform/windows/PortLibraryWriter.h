#pragma once

#include "platform/windows/LibraryCalls.h"
#include "platform/windows/PortLibraryRoutines.h"

#include "driver/PortReader.h"
#include "driver/PortRegisters.h"
#include "driver/PortWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veldrin {

// Writes I/O ports through a port I/O library: PortOut of io.dll, or where
// that is missing Out32 of inpout32.dll, which also works on 64-bit Windows;
// and reads them through the same library's PortIn or Inp32, looked up at
// the first read.
// The library is loaded at the first PortOut, not at construction, and only
// from the program's own folder and the system folder: never from the
// current folder or the PATH, where a planted DLL would run with the
// program's rights. After that each PortOut is one call of the routine.
// Destruction frees the library.
//
// The driver writes DataPort and ControlPort, the first parallel port's
// registers; they go to the port at `baseAddress`: the data register at the
// base, the control register at base + 2.
class PortLibraryWriter final : public PortWriter, public PortReader {
public:
    // Where LoadLibraryExW looks for a port library.
    static constexpr DWORD LibrarySearch =
        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

    explicit PortLibraryWriter(std::unique_ptr<LibraryCalls> calls = RealLibraryCalls(),
                               std::uint16_t baseAddress = DataPort);
    ~PortLibraryWriter() override;

    PortLibraryWriter(const PortLibraryWriter&) = delete;
    PortLibraryWriter& operator=(const PortLibraryWriter&) = delete;

    // Throws PortLibraryError when no library can be used, or when
    // inpout32.dll reports its kernel driver closed. A failed bind leaves the
    // writer unbound; the next call tries again.
    void PortOut(std::uint16_t port, std::uint8_t value) override;
    // Reads the register through the library bound for writes; throws
    // PortLibraryError as PortOut does, or when that library has no
    // routine that reads.
    [[nodiscard]] std::uint8_t PortIn(std::uint16_t port) override;

    // The calls of the running system.
    static std::unique_ptr<LibraryCalls> RealLibraryCalls();

private:
    // Loads `file` and finds `routine` in it; on failure records the reason
    // and leaves nothing loaded.
    [[nodiscard]] FARPROC LoadWithRoutine(const wchar_t* file, const char* routine,
                                          std::vector<std::string>& reasons);
    void Bind();
    void BindReader();
    [[nodiscard]] short AddressOf(std::uint16_t port) const;
    void RefuseClosedDriver();

    std::unique_ptr<LibraryCalls> calls_;
    std::uint16_t baseAddress_;
    HMODULE library_ = nullptr;
    // While bound, exactly one is set.
    PortOutRoutine portOut_ = nullptr;
    Out32Routine out32_ = nullptr;
    // Once read, the one that goes with the routine that writes.
    PortInRoutine portIn_ = nullptr;
    Inp32Routine inp32_ = nullptr;
};

} // namespace veldrin
