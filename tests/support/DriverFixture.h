#pragma once

#include "tests/support/TestRig.h"

#include "driver/DisplayDriver.h"
#include "driver/LoadTiming.h"

#include <gtest/gtest.h>

#include <memory>

namespace veldrin::testing {

// A driver on a test rig, prepared as the panel's load prepares it.
struct DriverFixture : TestRig {
    DisplayDriver driver;

    explicit DriverFixture(std::unique_ptr<const CharacterSet> characterSet = Windows1252())
        : driver(port, counter, std::move(characterSet), Clock()) {
        PrepareDriver(driver, counter);
    }
};

// The operation since Expect() wrote exactly the expected transcript, and its
// trailing waits ended on the expected tick.
inline void ExpectWritten(const TestRig& rig, const Transcript& expected) {
    EXPECT_EQ(rig.port.Writes(), expected.Writes());
    EXPECT_EQ(rig.counter.Now(), expected.EndTick());
}

} // namespace veldrin::testing
