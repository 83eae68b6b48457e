// The simulator's side of the memory it shares with a program: the file as
// the program's library finds it, the accesses taken in order, and every
// way a program can leave the ring in a state no library writes, each
// named in the line that ends the run, nothing taken after it.
#include "virtualport/linux-server/SharedPortRegion.h"

#include "module/EmulatedModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace veldrin::virtualport {
namespace {

constexpr std::int64_t PowerOnNs = 5'000'000'000;
constexpr std::int64_t LatestNs = 1'000'000'000;

// A region in a folder of the test's own, and the program's view of it,
// mapped from the file as the library maps it.
class SharedFixture {
public:
    SharedFixture() {
        char pattern[] = "/tmp/veldrin-shared-test.XXXXXX";
        folder_ = ::mkdtemp(pattern);
        region_.emplace(folder_ + "/state", module::PoweredCore({}), PowerOnNs);
        const int fd = ::open(region_->Path().c_str(), O_RDWR | O_CLOEXEC);
        program_ = static_cast<SharedPort*>(
            ::mmap(nullptr, sizeof(SharedPort), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        ::close(fd);
    }
    ~SharedFixture() {
        ::munmap(program_, sizeof(SharedPort));
        region_.reset();
        ::rmdir(folder_.c_str());
    }
    SharedFixture(const SharedFixture&) = delete;
    SharedFixture& operator=(const SharedFixture&) = delete;

    // An access put into the ring as a library puts it.
    void Put(SharedAccessKind kind, std::uint8_t reg, std::uint8_t value, std::int64_t timeNs) {
        SharedAccess& slot = program_->ring[program_->written % SharedAccessCapacity];
        slot = {timeNs, kind, reg, value, {}};
        ++program_->written;
    }

    SharedPortRegion::Taken Take() {
        return region_->Take(LatestNs,
                             [this](const SharedAccess& access) { taken.push_back(access); });
    }

    std::string folder_;
    std::optional<SharedPortRegion> region_;
    SharedPort* program_ = nullptr;
    std::vector<SharedAccess> taken;
};

class SharedPortRegionTest : public ::testing::Test, public SharedFixture {};

TEST_F(SharedPortRegionTest, TheProgramFindsTheModuleAndTheAccessesComeInOrder) {
    EXPECT_EQ(program_->magic, SharedPortMagic);
    EXPECT_EQ(program_->capacity, SharedAccessCapacity);
    EXPECT_EQ(program_->powerOnNs, PowerOnNs);
    EXPECT_EQ(program_->ppdevOwner, 0U);
    EXPECT_EQ(program_->ppdevControl, 0x0C);
    // The module at power-on, as the program's own reads find it.
    module::ModuleCore core;
    std::memcpy(&core, program_->core, sizeof core);
    EXPECT_EQ(module::ReadRegister(core, module::PortRegister::Control, 0, nullptr), 0xCB);
    EXPECT_EQ(module::ReadRegister(core, module::PortRegister::Status, 0, nullptr), 0x7F);
    EXPECT_EQ(core.controllerCount, 1);

    EXPECT_FALSE(region_->Waiting());
    Put(SharedAccessKind::Write, 0, 'A', 100);
    Put(SharedAccessKind::Read, 1, 0x7F, 200);
    EXPECT_TRUE(region_->Waiting());
    const auto first = Take();
    EXPECT_EQ(first.count, 2);
    EXPECT_FALSE(first.broken);
    ASSERT_EQ(taken.size(), 2U);
    EXPECT_EQ(taken[0].value, 'A');
    EXPECT_EQ(taken[1].kind, SharedAccessKind::Read);
    EXPECT_EQ(program_->taken, 2U) << "the program sees the room it has again";
    EXPECT_FALSE(region_->Waiting());

    region_->SetPpdevOwner(7);
    EXPECT_EQ(program_->ppdevOwner, 7U);
    program_->ppdevControl = 0x2D;
    EXPECT_EQ(region_->PpdevControl(), 0x2D);
}

TEST(SharedPortRegion, WhatNoLibraryWritesEndsTheRunWithALineSayingWhat) {
    struct Case {
        const char* name;
        SharedAccess access;
        const char* said;
    };
    const Case cases[] = {
        {"kind", {100, static_cast<SharedAccessKind>(9), 0, 0, {}}, "an access of kind 9"},
        {"register",
         {100, SharedAccessKind::Write, 3, 0, {}},
         "an access of register 3 of a port of three"},
        {"future",
         {LatestNs + 5, SharedAccessKind::Write, 0, 0, {}},
         "an access timed 5 ns in the future"},
    };
    for (const Case& c : cases) {
        SharedFixture shared;
        shared.Put(SharedAccessKind::Write, 0, 'A', 100);
        shared.Put(c.access.kind, c.access.reg, c.access.value, c.access.timeNs);
        shared.Put(SharedAccessKind::Write, 0, 'B', 300);
        const auto result = shared.Take();
        EXPECT_EQ(result.count, 1) << c.name << ": what came before is taken";
        ASSERT_TRUE(result.broken) << c.name;
        EXPECT_NE(result.broken->find(c.said), std::string::npos) << *result.broken;
        EXPECT_NE(result.broken->find(": the run ends"), std::string::npos) << *result.broken;
        // Nothing more from a ring that no library keeps.
        shared.Put(SharedAccessKind::Write, 0, 'C', 400);
        EXPECT_FALSE(shared.region_->Waiting()) << c.name;
        const auto after = shared.Take();
        EXPECT_EQ(after.count, 0) << c.name;
        EXPECT_FALSE(after.broken) << c.name << ": said once";
    }
}

TEST_F(SharedPortRegionTest, ACountBeyondTheRingEndsTheRunBeforeAnythingIsTaken) {
    Put(SharedAccessKind::Write, 0, 'A', 100);
    program_->written += SharedAccessCapacity;
    const auto result = Take();
    EXPECT_EQ(result.count, 0);
    ASSERT_TRUE(result.broken);
    EXPECT_NE(result.broken->find("count 65537 accesses in the shared memory's ring of 65536"),
              std::string::npos)
        << *result.broken;
}

} // namespace
} // namespace veldrin::virtualport
