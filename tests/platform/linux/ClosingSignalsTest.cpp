// The closing signals as the process takes them: each one raises the flag and
// makes the descriptor readable with its number until it is taken; an ignored
// one stays ignored, and the handlers outlive the object. Real signals, raised
// in this process, which each test has to itself.
#include "platform/linux/ClosingSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace veldrin {
namespace {

bool Readable(int descriptor) {
    pollfd reading{descriptor, POLLIN, 0};
    return ::poll(&reading, 1, 0) == 1;
}

class ClosingSignalArrives : public ::testing::TestWithParam<int> {};

TEST_P(ClosingSignalArrives, RaisesTheFlagAndWritesItsNumberUntilTaken) {
    ClosingSignals closingSignals;
    ASSERT_FALSE(closingSignals.Arrived());
    ASSERT_FALSE(Readable(closingSignals.Descriptor()));

    std::raise(GetParam());
    std::raise(GetParam());

    EXPECT_TRUE(closingSignals.Arrived());
    ASSERT_TRUE(Readable(closingSignals.Descriptor()));
    char number = 0;
    ASSERT_EQ(::read(closingSignals.Descriptor(), &number, 1), 1);
    EXPECT_EQ(number, GetParam());
    // However many came, one take empties the descriptor; the flag stays.
    closingSignals.Take();
    EXPECT_FALSE(Readable(closingSignals.Descriptor()));
    EXPECT_TRUE(closingSignals.Arrived());
}

INSTANTIATE_TEST_SUITE_P(EachOne, ClosingSignalArrives,
                         ::testing::ValuesIn(ClosingSignals::Signals),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

void Counted(int) {}

TEST(ClosingSignals, IgnoredSignalStaysIgnoredAndTheHandlersStayUntilTheEnd) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction counted {};
    counted.sa_handler = Counted;
    struct sigaction savedHup {};
    struct sigaction savedTerm {};
    sigaction(SIGHUP, &ignore, &savedHup);
    sigaction(SIGTERM, &counted, &savedTerm);
    struct sigaction taken {};
    {
        const ClosingSignals closingSignals;
        struct sigaction hup {};
        sigaction(SIGHUP, nullptr, &hup);
        EXPECT_TRUE(hup.sa_handler == SIG_IGN);
        sigaction(SIGTERM, nullptr, &taken);
        EXPECT_TRUE(taken.sa_handler != Counted);
        EXPECT_THROW(ClosingSignals(), std::logic_error);
    }
    // A second signal while the program ends must not find the default
    // action back: it would end the process before the port's release.
    struct sigaction term {};
    sigaction(SIGTERM, nullptr, &term);
    EXPECT_TRUE(term.sa_handler == taken.sa_handler);
    std::raise(SIGTERM);
    sigaction(SIGHUP, &savedHup, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
}

} // namespace
} // namespace veldrin
