#include "virtualport/windows-server/ServeOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrin::virtualport {
namespace {

using Arguments = std::vector<std::string>;

TEST(ServeOptions, TakesServeAndRecordAndLeavesTheRest) {
    for (const Arguments& arguments :
         {Arguments{"--columns", "20", "--serve", "--record", "calls.txt"},
          Arguments{"--record=calls.txt", "--columns", "20", "--serve"}}) {
        const SplitArguments split = TakeServeOptions(arguments);
        EXPECT_TRUE(split.error.empty()) << split.error;
        EXPECT_TRUE(split.serve.serve);
        EXPECT_EQ(split.serve.recordPath, "calls.txt");
        EXPECT_EQ(split.rest, (Arguments{"--columns", "20"}));
    }
}

TEST(ServeOptions, WithoutThemNothingChanges) {
    const SplitArguments split = TakeServeOptions({"--rom", "A02"});
    EXPECT_TRUE(split.error.empty());
    EXPECT_FALSE(split.serve.serve);
    EXPECT_FALSE(split.serve.recordPath);
    EXPECT_EQ(split.rest, (Arguments{"--rom", "A02"}));
}

TEST(ServeOptions, ARecordNeedsAFileAndServe) {
    struct Case {
        Arguments arguments;
        std::string says;
    };
    for (const Case& c : {Case{{"--serve", "--record"}, "needs a file"},
                          Case{{"--serve", "--record="}, "needs a file"},
                          Case{{"--record", "calls.txt"}, "give both"}}) {
        const SplitArguments split = TakeServeOptions(c.arguments);
        EXPECT_NE(split.error.find(c.says), std::string::npos) << split.error;
    }
}

} // namespace
} // namespace veldrin::virtualport
