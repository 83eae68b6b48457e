#pragma once

#include "virtualport/wire/SharedPortCalls.h"

#include "module/ModuleCore.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veldrin::virtualport {

// The serving simulator's side of the memory it shares with the emulated
// port libraries (SharedPortCalls): it makes the named mapping, sets up the
// module's core for each program it serves, and takes the calls the program
// put into the ring, each checked before it is carried out, since the
// program may have written anything there.
class SharedCalls {
public:
    // The counter's frequency and the module's power-on tick, as the calls'
    // ticks count. Throws std::runtime_error when Windows makes no mapping.
    SharedCalls(std::int64_t frequency, std::int64_t powerOnTick);
    ~SharedCalls();
    SharedCalls(const SharedCalls&) = delete;
    SharedCalls& operator=(const SharedCalls&) = delete;

    // A program's process starts on the module as it stands: its core, and
    // the time of the last call carried out (module time).
    void Serve(std::uint32_t process, const module::ModuleCore& core, std::int64_t lastNs);
    // Between programs: a library that maps the memory now waits for its Hello's turn.
    void EndServing();

    // Whether calls wait in the ring.
    [[nodiscard]] bool Waiting() const;
    // Hands every waiting call, in order, to `carry`. Stops at a call or a
    // count that no library writes, and says what was wrong: the ring is
    // then no longer taken from.
    [[nodiscard]] std::optional<std::string>
    Take(const std::function<void(const PortCall&)>& carry);

private:
    HANDLE mapping_ = nullptr;
    SharedPortCalls* shared_ = nullptr;
    std::optional<std::string> broken_;
};

} // namespace veldrin::virtualport
