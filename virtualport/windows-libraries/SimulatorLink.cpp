#include "virtualport/windows-libraries/SimulatorLink.h"

#include "driver/PortRegisters.h"
#include "module/ModuleCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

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

// How often a thread tries the taken lock again before it sleeps.
constexpr DWORD CallSpins = 20000;

// How long the library waits for the simulator to set up the shared memory
// for it, and at most for room in the ring.
constexpr DWORD SetUpWaitMs = 3000;
constexpr DWORD FullRingWaitMs = 10000;

static_assert(sizeof(module::ModuleCore) == SharedCoreBytes &&
                  alignof(module::ModuleCore) <= alignof(std::int64_t),
              "the shared memory holds the module's core as its bytes");

module::ModuleCore& CoreOf(SharedPortCalls& shared) {
    return *std::launder(reinterpret_cast<module::ModuleCore*>(shared.core));
}

// The call carried out on the core at `timeNs`, a read's answer in its value.
// A word or a double word: its bytes at consecutive addresses, lowest first.
void CarryOutOnCore(module::ModuleCore& core, PortCall& call, std::int64_t timeNs) {
    std::uint32_t answer = 0;
    for (std::uint8_t byte = 0; byte < call.width; ++byte) {
        const auto reg = module::RegisterAt(call.port + byte, DataPort);
        if (call.kind == CallKind::Write) {
            if (reg && *reg != module::PortRegister::Status) {
                module::WriteRegister(core, *reg,
                                      static_cast<std::uint8_t>(call.value >> (8 * byte)), timeNs,
                                      nullptr);
            }
        } else {
            const std::uint8_t value = reg ? module::ReadRegister(core, *reg, timeNs, nullptr)
                                           : static_cast<std::uint8_t>(FloatingBus);
            answer |= std::uint32_t{value} << (8 * byte);
        }
    }
    if (call.kind == CallKind::Read) {
        call.value = answer;
    }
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

// The link's side of one combining turn (FlatCombining's host): the calls of
// each round carried out on the shared core and put into the ring under the
// lock. A round reads the counter and makes sure of the ring's room for all
// it can hold once, at its start for a turn's first round and at its first
// call for the others, so that a round that finds nothing costs neither, and
// moves the ring's count on once, at its end: every call of a round takes
// the round's tick, and the ring stays in tick order.
class SimulatorLink::Round {
public:
    explicit Round(SimulatorLink& link) : link_(link) {}

    // The lock, and whether it looks held, without writing its line.
    [[nodiscard]] bool LooksFree() const {
        return !link_.combiningHeld_.load(std::memory_order_relaxed);
    }
    bool TryLock() {
        if (::TryEnterCriticalSection(&link_.calls_) == FALSE) {
            return false;
        }
        link_.combiningHeld_.store(true, std::memory_order_relaxed);
        return true;
    }
    bool Lock() {
        ::EnterCriticalSection(&link_.calls_);
        link_.combiningHeld_.store(true, std::memory_order_relaxed);
        return true;
    }
    void Unlock() {
        link_.combiningHeld_.store(false, std::memory_order_relaxed);
        ::LeaveCriticalSection(&link_.calls_);
    }

    // Room for up to `count` calls in the next round, made sure of at its
    // first call.
    bool Prepare(int count) {
        wanted_ = static_cast<std::uint32_t>(count);
        return true;
    }

    // The time of the last round that read the counter, for the patience:
    // the turn's first round reads it at once, each later one at its first
    // call.
    std::int64_t BeginRound() {
        opened_ = false;
        if (lastNs_ == 0) {
            static_cast<void>(Open());
        }
        return lastNs_;
    }

    void Serve(Combined& combined) {
        combined.done = false;
        if (!Open()) {
            return;
        }
        if (count_ == room_) {
            // More calls than a round holds: room for each further one.
            if (!link_.Room(count_ + 1)) {
                open_ = false;
                return;
            }
            ++room_;
        }
        PortCall call{.kind = combined.kind,
                      .library = combined.library,
                      .routine = combined.routine,
                      .width = combined.width,
                      .port = combined.port,
                      .value = combined.value,
                      .tick = tick_};
        CarryOutOnCore(CoreOf(*shared_), call, timeNs_);
        shared_->calls[(written_ + count_) % SharedCallsCapacity] = call;
        ++count_;
        combined.value = call.value;
        combined.done = true;
    }

    void EndRound() {
        if (open_ && count_ > 0) {
            Counter(shared_->written).store(written_ + count_, std::memory_order_release);
        }
        opened_ = open_ = false;
        count_ = 0;
    }

    [[nodiscard]] std::int64_t Now() const { return CallTimeNs(Tick(), 0, link_.frequency_); }

    // A thread by its Windows id, which is never 0, and whether it still runs.
    [[nodiscard]] std::uint64_t Self() const { return ::GetCurrentThreadId(); }
    [[nodiscard]] bool Alive(std::uint64_t thread) const {
        const DWORD error = ::GetLastError();
        const HANDLE handle =
            ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(thread));
        DWORD exitCode = 0;
        const bool alive = handle != nullptr && ::GetExitCodeThread(handle, &exitCode) != FALSE &&
                           exitCode == STILL_ACTIVE;
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
        ::SetLastError(error);
        return alive;
    }

private:
    // The round's tick and room, at its first call; false where the calls
    // go nowhere (the simulator went away).
    bool Open() {
        if (opened_) {
            return open_;
        }
        opened_ = true;
        shared_ = link_.shared_.load(std::memory_order_relaxed);
        room_ = wanted_;
        if (shared_ == nullptr || !link_.Room(room_)) {
            return false;
        }
        tick_ = Tick();
        lastNs_ = CallTimeNs(tick_, 0, link_.frequency_);
        timeNs_ =
            std::max(shared_->lastNs, CallTimeNs(tick_, shared_->powerOnTick, shared_->frequency));
        shared_->lastNs = timeNs_;
        written_ = Counter(shared_->written).load(std::memory_order_relaxed);
        count_ = 0;
        open_ = true;
        return true;
    }

    SimulatorLink& link_;
    SharedPortCalls* shared_ = nullptr;
    bool opened_ = false; // the round has had its first call
    bool open_ = false;   // and its calls go into the ring
    std::int64_t tick_ = 0;
    std::int64_t timeNs_ = 0; // module time
    std::int64_t lastNs_ = 0;
    std::uint32_t written_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t room_ = 0;
    std::uint32_t wanted_ = CombiningSlots + 1;
};

SimulatorLink::SimulatorLink(Library library) : library_(library) {
    // The pipe's calls hold the lock for a fraction of a microsecond, and a
    // thread beyond the combining ones as well: one that finds it taken
    // spins a while rather than sleep and be woken, which costs every call a
    // system call while several threads drive the port.
    ::InitializeCriticalSectionAndSpinCount(&calls_, CallSpins);
    slotStorage_ = ::TlsAlloc();
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
}

SimulatorLink::~SimulatorLink() {
    if (SharedPortCalls* shared = shared_.load(std::memory_order_relaxed); shared != nullptr) {
        ::UnmapViewOfFile(shared);
    }
    if (mapping_ != nullptr) {
        ::CloseHandle(mapping_);
    }
    if (pipe_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(pipe_);
    }
    if (slotStorage_ != TLS_OUT_OF_INDEXES) {
        ::TlsFree(slotStorage_);
    }
    ::DeleteCriticalSection(&calls_);
}

void SimulatorLink::Write(Routine routine, std::uint16_t port, std::uint32_t value) noexcept {
    const std::uint8_t width = RowOf(routine).width;
    PortCall call{CallKind::Write, library_, routine, width, port, 0, Masked(value, width), 0};
    static_cast<void>(Make(call));
}

std::uint32_t SimulatorLink::Read(Routine routine, std::uint16_t port) noexcept {
    const std::uint8_t width = RowOf(routine).width;
    PortCall call{CallKind::Read, library_, routine, width, port, 0, 0, 0};
    return Masked(Make(call) ? call.value : FloatingBus, width);
}

bool SimulatorLink::Make(PortCall& call) {
    if (shared_.load(std::memory_order_acquire) == nullptr) {
        const CallLock lock(calls_);
        // The tick under the lock: the calls' times rise in the order they are sent.
        call.tick = Tick();
        if (!Connected()) {
            return false;
        }
        if (shared_.load(std::memory_order_relaxed) == nullptr) {
            return Exchange(call);
        }
    }
    Combined combined{.kind = call.kind,
                      .library = call.library,
                      .routine = call.routine,
                      .width = call.width,
                      .port = call.port,
                      .done = false,
                      .value = call.value};
    const int slot = ThreadSlot();
    int given = slot;
    Round round(*this);
    const bool done = combining_.CarryOut(given, combined, round);
    if (given != slot) {
        KeepThreadSlot(given);
    }
    call.value = combined.value;
    return done;
}

int SimulatorLink::ThreadSlot() const {
    if (slotStorage_ == TLS_OUT_OF_INDEXES) {
        return CombiningSlots; // none to keep one in: each call alone
    }
    // TlsGetValue clears the thread's last error, which is the program's.
    const DWORD error = ::GetLastError();
    const auto kept = reinterpret_cast<std::uintptr_t>(::TlsGetValue(slotStorage_));
    ::SetLastError(error);
    return static_cast<int>(kept) - 1;
}

void SimulatorLink::KeepThreadSlot(int slot) const {
    const DWORD error = ::GetLastError();
    ::TlsSetValue(slotStorage_, reinterpret_cast<void*>(static_cast<std::uintptr_t>(slot + 1)));
    ::SetLastError(error);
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
    // The Hello names this process, for which the simulator sets up the
    // shared memory.
    PortCall hello{CallKind::Hello,
                   library_,
                   Routine::PortOut,
                   0,
                   0,
                   0,
                   static_cast<std::uint32_t>(::GetCurrentProcessId()),
                   frequency_};
    if (!Exchange(hello)) {
        return false;
    }
    MapShared();
    return true;
}

void SimulatorLink::MapShared() {
    mapping_ = ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, SharedCallsName);
    if (mapping_ == nullptr) {
        return; // a simulator that shares nothing: every call goes down the pipe
    }
    void* view =
        ::MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedPortCalls));
    auto* shared = static_cast<SharedPortCalls*>(view);
    if (shared != nullptr && shared->magic == SharedCallsMagic &&
        shared->capacity == SharedCallsCapacity) {
        const DWORD start = ::GetTickCount();
        const auto self = static_cast<std::uint32_t>(::GetCurrentProcessId());
        while (Counter(shared->servedProcess).load(std::memory_order_acquire) != self &&
               ::GetTickCount() - start < SetUpWaitMs) {
            ::Sleep(1);
        }
        if (Counter(shared->servedProcess).load(std::memory_order_acquire) == self) {
            shared_.store(shared, std::memory_order_release);
            return;
        }
    }
    if (view != nullptr) {
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping_);
    mapping_ = nullptr;
}

bool SimulatorLink::Room(std::uint32_t count) {
    SharedPortCalls& shared = *shared_.load(std::memory_order_relaxed);
    const std::uint32_t written = Counter(shared.written).load(std::memory_order_relaxed);
    // The room known of already, without reading the simulator's count.
    if (written - takenSeen_ <= SharedCallsCapacity - count) {
        return true;
    }
    const DWORD start = ::GetTickCount();
    for (;;) {
        takenSeen_ = Counter(shared.taken).load(std::memory_order_acquire);
        if (written - takenSeen_ <= SharedCallsCapacity - count) {
            return true;
        }
        if (::GetTickCount() - start > FullRingWaitMs) {
            GiveUp("The serving veldrin-sim.exe stopped taking calls");
            return false;
        }
        ::Sleep(0);
    }
}

bool SimulatorLink::Exchange(PortCall& call) {
    // A blocking write: the whole record enters the pipe, or the pipe is gone.
    DWORD written = 0;
    if (::WriteFile(pipe_, &call, sizeof call, &written, nullptr) == FALSE ||
        written != sizeof call) {
        GiveUp("The serving veldrin-sim.exe went away");
        return false;
    }
    if (call.kind != CallKind::Read) {
        return true;
    }
    DWORD got = 0;
    if (::ReadFile(pipe_, &call.value, sizeof call.value, &got, nullptr) == FALSE ||
        got != sizeof call.value) {
        GiveUp("The serving veldrin-sim.exe stopped answering");
        return false;
    }
    return true;
}

void SimulatorLink::GiveUp(const char* why) {
    unreachable_ = true;
    if (SharedPortCalls* shared = shared_.exchange(nullptr, std::memory_order_relaxed);
        shared != nullptr) {
        ::UnmapViewOfFile(shared);
    }
    if (mapping_ != nullptr) {
        ::CloseHandle(mapping_);
        mapping_ = nullptr;
    }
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
