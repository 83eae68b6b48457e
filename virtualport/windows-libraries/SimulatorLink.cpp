#include "virtualport/windows-libraries/SimulatorLink.h"

#include <cstdio>
#include <cstring>

namespace veldrin::virtualport {

namespace {

std::int64_t Tick() {
    LARGE_INTEGER tick;
    ::QueryPerformanceCounter(&tick);
    return tick.QuadPart;
}

// What a read gives with nothing behind the port: the bus floats high.
constexpr std::uint32_t FloatingBus = 0xFFFFFFFF;

std::uint32_t Masked(std::uint32_t value, std::uint8_t width) {
    return width >= 4 ? value : value & ((1u << (8 * width)) - 1);
}

// Whether the program has a console to read standard error on: one of its
// own, or, as a console program always has, one it was started in. A
// window program has none.
bool HasConsole() {
    if (::GetConsoleWindow() != nullptr) {
        return true;
    }
    const auto* image = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return headers->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

struct Box {
    char text[640];
    char title[32];
};

// An address inside this library, which names it to GetModuleHandleExW.
constexpr wchar_t InThisLibrary[] = L"veldrin-port-library";
// The property that marks the box once it has been placed, and its distance
// from the work area's edges.
constexpr wchar_t BoxPlaced[] = L"VeldrinBoxPlaced";
constexpr int BoxMargin = 16;

// The box in the work area's top left corner, where the program's own
// windows, which open in the middle, leave it in view (under Wine a box over
// a window of the program's other thread stays unpainted). Moved once, as it
// first becomes active; the user may move it on from there.
LRESULT CALLBACK PlaceBox(int code, WPARAM window, LPARAM details) {
    const auto box = reinterpret_cast<HWND>(window);
    if (code == HCBT_ACTIVATE && ::GetPropW(box, BoxPlaced) == nullptr) {
        ::SetPropW(box, BoxPlaced, box);
        RECT area{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        ::SetWindowPos(box, nullptr, area.left + BoxMargin, area.top + BoxMargin, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return ::CallNextHookEx(nullptr, code, window, details);
}

// Shows the box and ends, with the library kept loaded until it is closed.
DWORD WINAPI ShowBox(void* parameter) {
    auto* box = static_cast<Box*>(parameter);
    const HHOOK placing = ::SetWindowsHookExW(WH_CBT, PlaceBox, nullptr, ::GetCurrentThreadId());
    ::MessageBoxA(nullptr, box->text, box->title,
                  MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
    if (placing != nullptr) {
        ::UnhookWindowsHookEx(placing);
    }
    ::HeapFree(::GetProcessHeap(), 0, box);
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         InThisLibrary, &self);
    ::FreeLibraryAndExitThread(self, 0);
}

// A box that holds up nobody: on a thread of its own, which holds a
// reference to the library so that it stays loaded while the box shows.
void ShowBoxAside(const char* text, const char* title) {
    auto* box = static_cast<Box*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Box)));
    HMODULE self = nullptr;
    if (box == nullptr || ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                               InThisLibrary, &self) == FALSE) {
        if (box != nullptr) {
            ::HeapFree(::GetProcessHeap(), 0, box);
        }
        return;
    }
    std::snprintf(box->text, sizeof box->text, "%s", text);
    std::snprintf(box->title, sizeof box->title, "%s", title);
    const HANDLE thread = ::CreateThread(nullptr, 0, ShowBox, box, 0, nullptr);
    if (thread == nullptr) {
        ::HeapFree(::GetProcessHeap(), 0, box);
        ::FreeLibrary(self);
        return;
    }
    ::CloseHandle(thread);
}

// Holds the link's critical section for one call.
class CallLock {
public:
    explicit CallLock(CRITICAL_SECTION& section) : section_(section) {
        ::EnterCriticalSection(&section_);
    }
    ~CallLock() { ::LeaveCriticalSection(&section_); }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;

private:
    CRITICAL_SECTION& section_;
};

} // namespace

SimulatorLink::SimulatorLink(Library library) : library_(library) {
    ::InitializeCriticalSection(&calls_);
}

SimulatorLink::~SimulatorLink() {
    if (pipe_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(pipe_);
    }
    ::DeleteCriticalSection(&calls_);
}

void SimulatorLink::Write(Routine routine, std::uint16_t port, std::uint32_t value) noexcept {
    const std::uint8_t width = RowOf(routine).width;
    const CallLock lock(calls_);
    // The tick under the lock: the calls' times rise in the order they are sent.
    const std::int64_t tick = Tick();
    if (Connected()) {
        Send({CallKind::Write, library_, routine, width, port, 0, Masked(value, width), tick});
    }
}

std::uint32_t SimulatorLink::Read(Routine routine, std::uint16_t port) noexcept {
    const std::uint8_t width = RowOf(routine).width;
    const CallLock lock(calls_);
    const std::int64_t tick = Tick();
    if (!Connected() || !Send({CallKind::Read, library_, routine, width, port, 0, 0, tick})) {
        return Masked(FloatingBus, width);
    }
    std::uint32_t answer = 0;
    DWORD got = 0;
    if (::ReadFile(pipe_, &answer, sizeof answer, &got, nullptr) == FALSE || got != sizeof answer) {
        GiveUp("The serving veldrin-sim.exe stopped answering");
        return Masked(FloatingBus, width);
    }
    return Masked(answer, width);
}

bool SimulatorLink::Connected() {
    if (unreachable_) {
        return false;
    }
    if (triedToConnect_) {
        return true;
    }
    triedToConnect_ = true;
    pipe_ = ::CreateFileW(PipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PIPE_BUSY) {
        GiveUp("The running veldrin-sim.exe --serve is serving another program");
        return false;
    }
    if (pipe_ == INVALID_HANDLE_VALUE) {
        GiveUp("No veldrin-sim.exe --serve is running");
        return false;
    }
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return Send({CallKind::Hello, library_, Routine::PortOut, 0, 0, 0, 0, frequency.QuadPart});
}

bool SimulatorLink::Send(const PortCall& call) {
    // A blocking write: the whole record enters the pipe, or the pipe is gone.
    DWORD written = 0;
    if (::WriteFile(pipe_, &call, sizeof call, &written, nullptr) == FALSE ||
        written != sizeof call) {
        GiveUp("The serving veldrin-sim.exe went away");
        return false;
    }
    return true;
}

void SimulatorLink::GiveUp(const char* why) {
    unreachable_ = true;
    if (pipe_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
    const char* library = LibraryName(library_);
    char message[640];
    std::snprintf(
        message, sizeof message,
        "This %s is Veldrin's emulated port library: it never touches a real port, it hands "
        "every call to veldrin-sim.exe. %s, so this program's port writes go nowhere "
        "and its reads give 0xFF. Start veldrin-sim.exe --serve first, then this "
        "program; for a real port, put the port library's own %s in this one's place.",
        library, why, library);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(error, message, static_cast<DWORD>(std::strlen(message)), &written, nullptr);
        ::WriteFile(error, "\n", 1, &written, nullptr);
    }
    // The call that found nobody returns at once all the same: an unattended
    // program must not wait on a person.
    if (!HasConsole()) {
        ShowBoxAside(message, library);
    }
}

} // namespace veldrin::virtualport
