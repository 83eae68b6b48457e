#pragma once

#include "tests/support/FixedClock.h"
#include "tests/support/RecordingPortWriter.h"
#include "tests/support/Transcript.h"
#include "tests/support/VirtualCounter.h"

#include "driver/Windows1252CharacterSet.h"

#include <memory>

namespace veldrin::testing {

// What a driver runs on in the tests: a recording port, a virtual counter at
// 1 MHz that advances one tick per reading (the timing Transcript expects),
// and a fixed clock's face.
struct TestRig {
    VirtualCounter counter{1'000'000, 1};
    RecordingPortWriter port{counter};
    ClockFace clock;

    // A clock that shows this rig's face, for the driver to own.
    [[nodiscard]] std::unique_ptr<const LocalClock> Clock() {
        return std::make_unique<FixedClock>(clock);
    }

    // The single-byte character set that the Linux programs hand the driver.
    [[nodiscard]] static std::unique_ptr<const CharacterSet> Windows1252() {
        return std::make_unique<Windows1252CharacterSet>();
    }

    // Forgets the writes so far and starts the transcript of what the next
    // operation must write, from the virtual time now.
    [[nodiscard]] Transcript Expect() {
        port.Clear();
        return Transcript(counter.Now());
    }
};

} // namespace veldrin::testing
