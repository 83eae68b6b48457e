#pragma once

#include "virtualport/wire/SharedPort.h"

#include "module/ModuleCore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veldrin::virtualport {

// veldrin-sim's side of the memory it shares with the program's processes
// (virtualport/wire/SharedPort.h): it makes the file and sets the module's
// core, the ppdev state and the processes' lock up before the program
// starts; then it takes the accesses out of the ring, each checked, and
// says which descriptor holds the port. It never takes the lock, whose
// bytes the program may have overwritten, and never reads the core. The
// file goes with it.
class SharedPortRegion {
public:
    // Makes `path` (in the link's folder, which only this user enters) for
    // a module powered at `powerOnNs` (CLOCK_MONOTONIC) with `core`. Throws
    // std::system_error when it cannot.
    SharedPortRegion(std::string path, const module::ModuleCore& core, std::int64_t powerOnNs);
    ~SharedPortRegion();
    SharedPortRegion(const SharedPortRegion&) = delete;
    SharedPortRegion& operator=(const SharedPortRegion&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

    // Whether accesses wait in the ring.
    [[nodiscard]] bool Waiting() const;
    // Hands every waiting access, in order, to `carry`, and returns how many
    // it took. Stops at an access or a count that no library writes, or at
    // a time later than `latestNs` (module time: now, and some room), with
    // a line that says what was wrong; from then on it takes nothing more.
    struct Taken {
        std::int64_t count = 0;
        std::optional<std::string> broken;
    };
    [[nodiscard]] Taken Take(std::int64_t latestNs,
                             const std::function<void(const SharedAccess&)>& carry);

    // Which ppdev descriptor holds the port now (0: none), for the
    // processes' own register calls; set before the replies that tell them.
    void SetPpdevOwner(std::uint64_t owner);
    // The kernel's copy of the control register as the processes' register
    // calls left it, which a release saves for the descriptor's next claim.
    [[nodiscard]] std::uint8_t PpdevControl() const;

private:
    std::string path_;
    SharedPort* shared_ = nullptr;
    std::optional<std::string> broken_;
};

} // namespace veldrin::virtualport
