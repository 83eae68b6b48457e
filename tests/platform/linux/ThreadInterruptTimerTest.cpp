#include "platform/linux/ThreadInterruptTimer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <unistd.h>

namespace veldrin {
namespace {

using namespace std::chrono_literals;

// A read of an empty pipe blocks as a claim of a held port does, until a
// signal ends it.
class ThreadInterruptTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe(ends_), 0); }
    void TearDown() override {
        close(ends_[0]);
        close(ends_[1]);
    }

    // The error of a read that blocks on the empty pipe.
    int BlockingReadError() {
        char byte = 0;
        const ssize_t got = read(ends_[0], &byte, 1);
        return got < 0 ? errno : 0;
    }

    int ends_[2] = {-1, -1};
};

TEST_F(ThreadInterruptTimerTest, CutsABlockingCallShortOnceItsTimeIsUpAndAgainAfterThat) {
    const ThreadInterruptTimer timer(10ms);
    EXPECT_FALSE(timer.RanOut());
    EXPECT_EQ(BlockingReadError(), EINTR);
    EXPECT_TRUE(timer.RanOut());
    // A call made after the first signal is cut short by the next one.
    EXPECT_EQ(BlockingReadError(), EINTR);
}

TEST_F(ThreadInterruptTimerTest, LeavesTheSignalsHandlerAndMaskAsItFoundThem) {
    struct sigaction before {};
    sigaction(SIGALRM, nullptr, &before);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGALRM);
    sigset_t maskBefore;
    pthread_sigmask(SIG_BLOCK, &blocked, &maskBefore);
    {
        const ThreadInterruptTimer timer(1ms);
        // Unblocked while it runs, even though the thread had blocked it.
        EXPECT_EQ(BlockingReadError(), EINTR);
    }
    struct sigaction after {};
    sigaction(SIGALRM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    sigset_t maskAfter;
    pthread_sigmask(SIG_SETMASK, &maskBefore, &maskAfter);
    EXPECT_EQ(sigismember(&maskAfter, SIGALRM), 1);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGALRM), 0);
}

} // namespace
} // namespace veldrin
