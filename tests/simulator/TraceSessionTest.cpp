// The pin trace of a run, as every simulator keeps it: the file taken before
// the run, the trace sent on at each flush, the save file beside a whole
// trace; a file that refuses a write cut at its last whole line and the run
// ended once, with the remedy told; a path that cannot be had refused with
// why and what to do, before the run.
#include "simulator/core/TraceSession.h"

#include "simulator/core/GtkWaveSaveFile.h"
#include "simulator/qt/PosixTraceFile.h"

#include "tests/module/ProgramBus.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace veldrin::sim {
namespace {

using module::Register;
using module::fixture::ProgramBus;

// A file kept in memory that takes `room` bytes in all, and then refuses
// with `refusal`; a write that meets the limit is taken in part.
struct MemoryFile {
    std::string bytes;
    std::size_t room = std::string::npos;
    int refusal = ENOSPC;
    std::optional<std::uint64_t> cutTo;
    int opens = 0;

    TraceOpener Opener() {
        return [this](const std::string&) {
            ++opens;
            return TraceOpening{std::make_unique<Output>(*this), {}};
        };
    }

    struct Output final : TraceOutput {
        explicit Output(MemoryFile& file) : file(file) {}
        std::size_t Write(std::string_view text, TraceFileError& error) override {
            const std::size_t taken = std::min(text.size(), file.room - file.bytes.size());
            if (taken == 0) {
                error = {file.refusal, std::strerror(file.refusal)};
                return 0;
            }
            file.bytes.append(text.substr(0, taken));
            return taken;
        }
        void CutTo(std::uint64_t length) override {
            file.cutTo = length;
            file.bytes.resize(length);
        }
        MemoryFile& file;
    };
};

// What the session told and how often it ended the run.
struct Sides {
    std::vector<std::string> told;
    int endings = 0;

    TraceSession::Tell Tell() {
        return [this](const std::string& message) { told.push_back(message); };
    }
    std::function<void()> EndRun() {
        return [this] { ++endings; };
    }
};

// A scratch folder of the test's own, gone with it.
struct Folder {
    Folder()
        : path(std::filesystem::temp_directory_path() /
               ("veldrin-trace-session-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    [[nodiscard]] std::string File(const char* name) const { return (path / name).string(); }
    std::filesystem::path path;
};

std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void Greet(ProgramBus& bus) {
    bus.Instruction(0x38);
    bus.Instruction(0x0C);
    bus.Text("Traced");
}

TEST(TraceSession, AWholeRunLeavesTheTraceAndItsSaveFileBesideIt) {
    const Folder folder;
    const std::string trace = folder.File("run.vcd");
    ProgramBus bus;
    Sides sides;
    TraceSession session(bus.Module(), trace, OpenPosixTraceFile, sides.Tell(), sides.EndRun());
    ASSERT_EQ(session.Start(), std::nullopt);
    // The header reaches the file at the start, each part at its flush.
    EXPECT_EQ(Read(trace).rfind("$version", 0), 0U);
    Greet(bus);
    session.Flush();
    const std::string flushed = Read(trace);
    EXPECT_GT(LastTraceTime(trace), ProgramBus::ReadyNs) << "the greeting is not in the file";
    session.Finish();
    // The end adds what follows the last write: the busy flag's fall 37 us
    // after the last 'd' latched, the address counter's step tADD later.
    EXPECT_EQ(Read(trace), flushed + "#20300600\n0b\n#20306156\nb0000110 a\n");
    EXPECT_TRUE(sides.told.empty());
    EXPECT_EQ(sides.endings, 0);
    EXPECT_FALSE(session.Failed());
    const std::string save = Read(folder.File("run.gtkw"));
    EXPECT_EQ(save,
              GtkWaveSaveText(std::filesystem::absolute(trace).string(), *LastTraceTime(trace)));
}

// The whole trace of the greeting, header first.
std::string GreetingTrace() {
    MemoryFile file;
    ProgramBus bus;
    Sides sides;
    TraceSession session(bus.Module(), "t.vcd", file.Opener(), sides.Tell(), sides.EndRun());
    static_cast<void>(session.Start());
    Greet(bus);
    session.Finish();
    return file.bytes;
}

TEST(TraceSession, AFileThatFillsUpIsCutAtItsLastWholeLineAndEndsTheRunOnce) {
    const Folder folder;
    const std::string trace = folder.File("full.vcd");
    std::ofstream{trace}; // where a save file would go beside it
    // Room for the header with the initial values, some lines and the first
    // character of the next one: every line has two characters at least
    // before its end.
    const std::string whole = GreetingTrace();
    const std::size_t lastWholeLine =
        whole.find('\n', whole.find("$end\n", whole.find("$dumpvars")) + 100) + 1;
    MemoryFile file;
    file.room = lastWholeLine + 1;
    ProgramBus bus;
    Sides sides;
    TraceSession session(bus.Module(), trace, file.Opener(), sides.Tell(), sides.EndRun());
    ASSERT_EQ(session.Start(), std::nullopt);
    Greet(bus);
    session.Flush();
    ASSERT_EQ(sides.told.size(), 1U);
    EXPECT_EQ(sides.told[0], "veldrin-sim: cannot write the pin trace to '" + trace +
                                 "': No space left on device; the program ends rather than "
                                 "leave the trace cut short; give --vcd a file on a disk with "
                                 "room");
    EXPECT_EQ(sides.endings, 1);
    EXPECT_EQ(file.cutTo, std::optional<std::uint64_t>(lastWholeLine));
    EXPECT_EQ(file.bytes, whole.substr(0, lastWholeLine));
    // Nothing more is written, told or ended; no save file for a cut trace.
    file.room = std::string::npos;
    Greet(bus);
    session.Flush();
    session.Finish();
    EXPECT_EQ(file.bytes, whole.substr(0, lastWholeLine));
    EXPECT_EQ(sides.told.size(), 1U);
    EXPECT_EQ(sides.endings, 1);
    EXPECT_TRUE(session.Failed());
    EXPECT_FALSE(std::filesystem::exists(folder.File("full.gtkw")));
}

TEST(TraceSession, EachRefusedWriteGetsTheAdviceThatFitsIt) {
    const struct {
        int refusal;
        const char* advice;
    } cases[] = {
        {ENOSPC, "give --vcd a file on a disk with room"},
        {EFBIG, "(ulimit -f): raise that limit, or make a shorter run"},
        {EPIPE, "the program that read the trace went away"},
        {EIO, "check it (dmesg)"},
        {0, "give --vcd a file that can be written to the end"}, // a Windows error of its own
    };
    for (const auto& [refusal, advice] : cases) {
        MemoryFile file;
        file.refusal = refusal;
        ProgramBus bus;
        Sides sides;
        TraceSession session(bus.Module(), "t.vcd", file.Opener(), sides.Tell(), sides.EndRun());
        ASSERT_EQ(session.Start(), std::nullopt);
        file.room = file.bytes.size();
        Greet(bus);
        session.Flush();
        ASSERT_EQ(sides.told.size(), 1U);
        EXPECT_NE(sides.told[0].find(advice), std::string::npos) << sides.told[0];
    }
}

TEST(TraceSession, AFileThatTakesNothingIsToldBeforeTheRunStarts) {
    MemoryFile file;
    file.room = 0;
    ProgramBus bus;
    Sides sides;
    TraceSession session(bus.Module(), "/dev/full", file.Opener(), sides.Tell(), sides.EndRun());
    EXPECT_EQ(session.Start(), "veldrin-sim: cannot write the pin trace to '/dev/full': No "
                               "space left on device; the program ends rather than leave the "
                               "trace cut short; give --vcd a file on a disk with room");
    EXPECT_TRUE(session.Failed());
    EXPECT_TRUE(sides.told.empty());
    EXPECT_EQ(sides.endings, 0);
}

TEST(TraceSession, ARefusedPathSaysWhyAndWhatToDo) {
    const struct {
        TraceRefusal refusal;
        const char* message;
    } cases[] = {
        {{TraceRefusal::Cause::InUse, {EWOULDBLOCK, "busy"}},
         "veldrin-sim: the pin trace 'p.vcd' is in use by another program (another veldrin-sim "
         "writing its trace there?); give --vcd a file of its own"},
        {{TraceRefusal::Cause::NoReader, {ENXIO, "No such device or address"}},
         "veldrin-sim: cannot write the pin trace to 'p.vcd': it is a FIFO that no program "
         "reads; start its reader first, then veldrin-sim"},
        {{TraceRefusal::Cause::Error, {EACCES, "Permission denied"}},
         "veldrin-sim: cannot write the pin trace to 'p.vcd': Permission denied; give --vcd a "
         "file in a directory you can write to"},
    };
    for (const auto& [refusal, message] : cases) {
        ProgramBus bus;
        Sides sides;
        TraceSession session(
            bus.Module(), "p.vcd",
            [&refusal](const std::string&) {
                return TraceOpening{nullptr, refusal};
            },
            sides.Tell(), sides.EndRun());
        EXPECT_EQ(session.Start(), message);
        EXPECT_TRUE(sides.told.empty());
    }
}

TEST(TraceSession, ASecondRunOnTheSameFileLeavesTheFirstOnesTraceWhole) {
    const Folder folder;
    const std::string trace = folder.File("shared.vcd");
    ProgramBus first;
    ProgramBus second;
    Sides sides;
    TraceSession running(first.Module(), trace, OpenPosixTraceFile, sides.Tell(), sides.EndRun());
    ASSERT_EQ(running.Start(), std::nullopt);
    Greet(first);
    running.Flush();
    const std::string before = Read(trace);
    TraceSession another(second.Module(), trace, OpenPosixTraceFile, sides.Tell(), sides.EndRun());
    const auto refused = another.Start();
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("is in use by another program"), std::string::npos) << *refused;
    EXPECT_EQ(Read(trace), before);
}

TEST(TraceSession, WithoutAPathNothingIsOpened) {
    MemoryFile file;
    ProgramBus bus;
    Sides sides;
    TraceSession session(bus.Module(), std::nullopt, file.Opener(), sides.Tell(), sides.EndRun());
    EXPECT_EQ(session.Start(), std::nullopt);
    Greet(bus);
    session.Flush();
    session.Finish();
    EXPECT_EQ(file.opens, 0);
    EXPECT_FALSE(session.Failed());
}

} // namespace
} // namespace veldrin::sim
