#include "platform/linux/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace veldrin {
namespace {

// What a child process started with some of its standard descriptors closed
// finds on each of them after the call: the exit status packs one bit per
// descriptor that is not as expected.
struct ClosedCase {
    const char* name;
    std::vector<int> closed;
};

bool IsDevNull(int descriptor, int accessMode) {
    struct stat null {};
    struct stat found {};
    if (stat("/dev/null", &null) != 0 || fstat(descriptor, &found) != 0) {
        return false;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    return found.st_rdev == null.st_rdev && S_ISCHR(found.st_mode) &&
           (flags & O_ACCMODE) == accessMode;
}

int RunInChild(const std::vector<int>& closed, int keptPipe) {
    const pid_t child = fork();
    if (child == 0) {
        for (const int descriptor : closed) {
            close(descriptor);
        }
        OpenNullOnClosedStandardDescriptors();
        int wrong = 0;
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            const bool wasClosed =
                std::find(closed.begin(), closed.end(), descriptor) != closed.end();
            const bool ok = wasClosed ? IsDevNull(descriptor, descriptor == 0 ? O_RDONLY : O_WRONLY)
                                      : fcntl(descriptor, F_GETFD) != -1;
            wrong |= ok ? 0 : 1 << descriptor;
        }
        // A file opened afterwards gets none of the three.
        const int later = open("/dev/null", O_RDONLY);
        wrong |= later > 2 ? 0 : 1 << 3;
        // An open descriptor is left as it was: a pipe on 1 still reaches the parent.
        if (std::find(closed.begin(), closed.end(), 1) == closed.end()) {
            wrong |= write(1, "k", 1) == 1 ? 0 : 1 << 4;
        }
        _exit(wrong);
    }
    close(keptPipe);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

class StandardDescriptorsTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(StandardDescriptorsTest, ClosedOnesGetDevNullOpenOnesStay) {
    // The child's standard output is a pipe, so the parent sees what reaches it.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int savedOut = dup(1);
    dup2(ends[1], 1);
    const int wrong = RunInChild(GetParam().closed, ends[1]);
    dup2(savedOut, 1);
    close(savedOut);
    EXPECT_EQ(wrong, 0) << "bits: 0-2 the descriptor, 3 a later open took one, 4 output lost";
    char got[2] = {};
    const bool outputKept =
        std::find(GetParam().closed.begin(), GetParam().closed.end(), 1) == GetParam().closed.end();
    EXPECT_EQ(read(ends[0], got, 1), outputKept ? 1 : 0);
    close(ends[0]);
}

INSTANTIATE_TEST_SUITE_P(, StandardDescriptorsTest,
                         ::testing::Values(ClosedCase{"None", {}}, ClosedCase{"Output", {1}},
                                           ClosedCase{"Error", {2}},
                                           ClosedCase{"OutputAndError", {1, 2}},
                                           ClosedCase{"All", {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veldrin
