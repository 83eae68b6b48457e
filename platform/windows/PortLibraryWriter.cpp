#include "platform/windows/PortLibraryWriter.h"

#include "platform/windows/PortLibraryError.h"
#include "platform/windows/PortLibraryMessages.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsLibraryCalls.h"

namespace veldrin {

PortLibraryWriter::PortLibraryWriter(std::unique_ptr<LibraryCalls> calls, std::uint16_t baseAddress)
    : calls_(std::move(calls)), baseAddress_(baseAddress) {}

PortLibraryWriter::~PortLibraryWriter() {
    if (library_ != nullptr) {
        calls_->Free(library_);
    }
}

std::unique_ptr<LibraryCalls> PortLibraryWriter::RealLibraryCalls() {
    return std::make_unique<WindowsLibraryCalls>();
}

// The register at the same distance from the chosen base as from the first
// port's, as the 16-bit integer the routines take (an address above 0x7FFF,
// such as a card's 0xD010, goes as its sixteen bits).
short PortLibraryWriter::AddressOf(std::uint16_t port) const {
    return static_cast<short>(static_cast<std::uint16_t>(port - DataPort + baseAddress_));
}

void PortLibraryWriter::PortOut(std::uint16_t port, std::uint8_t value) {
    if (library_ == nullptr) {
        Bind();
    }
    // The byte's eight bits go unchanged.
    const short address = AddressOf(port);
    if (portOut_ != nullptr) {
        portOut_(address, static_cast<char>(value));
    } else {
        out32_(address, static_cast<short>(value));
    }
}

std::uint8_t PortLibraryWriter::PortIn(std::uint16_t port) {
    if (library_ == nullptr) {
        Bind();
    }
    if (portIn_ == nullptr && inp32_ == nullptr) {
        BindReader();
    }
    const short address = AddressOf(port);
    if (portIn_ != nullptr) {
        return static_cast<std::uint8_t>(portIn_(address));
    }
    // Inp32 gives the byte in the low eight bits.
    return static_cast<std::uint8_t>(inp32_(address) & 0xFF);
}

void PortLibraryWriter::BindReader() {
    const char* routine = portOut_ != nullptr ? "PortIn" : "Inp32";
    const auto found = calls_->FindRoutine(library_, routine);
    if (found.value == nullptr) {
        throw PortLibraryError(NoReadRoutineMessage(NoRoutineReason(
            Utf8Of(calls_->PathOf(library_)), routine, calls_->ErrorText(found.error))));
    }
    if (portOut_ != nullptr) {
        portIn_ = RoutineOf<PortInRoutine>(found.value);
    } else {
        inp32_ = RoutineOf<Inp32Routine>(found.value);
    }
}

FARPROC PortLibraryWriter::LoadWithRoutine(const wchar_t* file, const char* routine,
                                           std::vector<std::string>& reasons) {
    const auto loaded = calls_->Load(file, LibrarySearch);
    if (loaded.value == nullptr) {
        reasons.push_back(NotLoadedReason(Utf8Of(file), calls_->ErrorText(loaded.error),
                                          loaded.error == ERROR_BAD_EXE_FORMAT));
        return nullptr;
    }
    const auto found = calls_->FindRoutine(loaded.value, routine);
    if (found.value == nullptr) {
        reasons.push_back(NoRoutineReason(Utf8Of(calls_->PathOf(loaded.value)), routine,
                                          calls_->ErrorText(found.error)));
        calls_->Free(loaded.value);
        return nullptr;
    }
    library_ = loaded.value;
    return found.value;
}

void PortLibraryWriter::Bind() {
    std::vector<std::string> reasons;
    if (const FARPROC portOut = LoadWithRoutine(L"io.dll", "PortOut", reasons)) {
        portOut_ = RoutineOf<PortOutRoutine>(portOut);
        return;
    }
    if (const FARPROC out32 = LoadWithRoutine(L"inpout32.dll", "Out32", reasons)) {
        RefuseClosedDriver();
        out32_ = RoutineOf<Out32Routine>(out32);
        return;
    }
    throw PortLibraryError(NoPortLibraryMessage(reasons, Utf8Of(calls_->ProgramFolder()),
                                                Utf8Of(calls_->SystemFolder())));
}

// inpout32.dll loads even when Windows has refused its kernel driver, and its
// Out32 then writes into nothing. Builds that lack IsInpOutDriverOpen predate
// 64-bit support and cannot tell; they are used as they are.
void PortLibraryWriter::RefuseClosedDriver() {
    const auto found = calls_->FindRoutine(library_, "IsInpOutDriverOpen");
    if (found.value == nullptr || RoutineOf<IsInpOutDriverOpenRoutine>(found.value)() != FALSE) {
        return;
    }
    const std::string path = Utf8Of(calls_->PathOf(library_));
    calls_->Free(library_);
    library_ = nullptr;
    throw PortLibraryError(DriverClosedMessage(path));
}

} // namespace veldrin
