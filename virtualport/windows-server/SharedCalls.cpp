#include "virtualport/windows-server/SharedCalls.h"

#include "platform/windows/WindowsErrorText.h"

#include <cstring>
#include <stdexcept>

namespace veldrin::virtualport {

namespace {

static_assert(sizeof(module::ModuleCore) == SharedCoreBytes,
              "the shared memory holds the module's core as its bytes");

// The ring's room goes back to the libraries this many calls at a time, and
// at the end of each take: a store of the count at every call would move
// its cache line away from the library's writing thread as often.
constexpr std::uint32_t RoomGivenBackEvery = 1024;

// Why a call taken from the ring is none a library makes, if it is not.
std::optional<std::string> Wrong(const PortCall& call) {
    if (call.kind != CallKind::Write && call.kind != CallKind::Read) {
        return "a call of kind " + std::to_string(static_cast<int>(call.kind));
    }
    if (static_cast<int>(call.library) > static_cast<int>(Library::InpOutX64) ||
        !IsRoutine(call.routine)) {
        return "a call of no routine of the emulated libraries";
    }
    const RoutineRow& row = RowOf(call.routine);
    const bool reads =
        row.operation == RoutineOperation::Read || row.operation == RoutineOperation::ReadBuffer ||
        row.operation == RoutineOperation::ChangeByte || row.operation == RoutineOperation::TestBit;
    const bool writes = row.operation == RoutineOperation::Write ||
                        row.operation == RoutineOperation::WriteBuffer ||
                        row.operation == RoutineOperation::ChangeByte;
    if (call.width != row.width || (call.kind == CallKind::Read ? !reads : !writes)) {
        return std::string("a call that ") + row.name + " does not make";
    }
    return std::nullopt;
}

} // namespace

SharedCalls::SharedCalls(std::int64_t frequency, std::int64_t powerOnTick) {
    mapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(SharedPortCalls), SharedCallsName);
    const DWORD error = ::GetLastError();
    if (mapping_ != nullptr && error != ERROR_ALREADY_EXISTS) {
        shared_ = static_cast<SharedPortCalls*>(
            ::MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
    }
    if (shared_ == nullptr) {
        if (mapping_ != nullptr) {
            ::CloseHandle(mapping_);
        }
        throw std::runtime_error(
            error == ERROR_ALREADY_EXISTS
                ? std::string("another veldrin-sim.exe --serve is already running: close it, or "
                              "let the port libraries use that one")
                : "Windows could not make the memory the port libraries share: " +
                      WindowsErrorText(::GetLastError()));
    }
    // A new mapping is zeroed: no program is served and the ring is empty.
    shared_->capacity = SharedCallsCapacity;
    shared_->frequency = frequency;
    shared_->powerOnTick = powerOnTick;
    Counter(shared_->magic).store(SharedCallsMagic, std::memory_order_release);
}

SharedCalls::~SharedCalls() {
    ::UnmapViewOfFile(shared_);
    ::CloseHandle(mapping_);
}

void SharedCalls::Serve(std::uint32_t process, const module::ModuleCore& core,
                        std::int64_t lastNs) {
    // Whatever the last program left (a process that died mid-call) gives
    // way to the module as it stands.
    std::memcpy(shared_->core, &core, sizeof core);
    shared_->lastNs = lastNs;
    shared_->magic = SharedCallsMagic;
    shared_->capacity = SharedCallsCapacity;
    Counter(shared_->servedProcess).store(process, std::memory_order_release);
}

void SharedCalls::EndServing() {
    Counter(shared_->servedProcess).store(0, std::memory_order_release);
}

bool SharedCalls::Waiting() const {
    return !broken_ && Counter(shared_->written).load(std::memory_order_acquire) !=
                           Counter(shared_->taken).load(std::memory_order_relaxed);
}

std::optional<std::string> SharedCalls::Take(const std::function<void(const PortCall&)>& carry) {
    if (broken_) {
        return std::nullopt; // said once
    }
    const std::uint32_t written = Counter(shared_->written).load(std::memory_order_acquire);
    std::uint32_t taken = Counter(shared_->taken).load(std::memory_order_relaxed);
    if (written - taken > SharedCallsCapacity) {
        broken_ = "the program's port library counts " + std::to_string(written - taken) +
                  " calls in a ring of " + std::to_string(SharedCallsCapacity);
        return broken_;
    }
    for (; taken != written; ++taken) {
        // A copy first: the program may change the slot while it is read.
        PortCall call;
        std::memcpy(&call, &shared_->calls[taken % SharedCallsCapacity], sizeof call);
        if (const auto wrong = Wrong(call)) {
            broken_ = "the program's port library put " + *wrong + " into the shared memory";
            return broken_;
        }
        carry(call);
        if ((taken + 1) % RoomGivenBackEvery == 0) {
            Counter(shared_->taken).store(taken + 1, std::memory_order_release);
        }
    }
    Counter(shared_->taken).store(taken, std::memory_order_release);
    return std::nullopt;
}

} // namespace veldrin::virtualport
