/*
 * Checks how the port writer finds, binds, uses and releases a port I/O library, with a fake
 * loader in place of Windows'. A test first tells the loader which libraries exist, then makes a
 * writer and writes or reads; the loader's log is compared with the exact calls expected, in
 * order. Two parameterized suites cover the fallback from io.dll to inpout32.dll and the failures,
 * where the error text is compared as well. The loader belongs to the fixture and outlives the
 * writer, so frees made by the writer's destructor can be checked too.
 */
#include "tests/platform/windows/FakeLibraryLoader.h"

#include "driver/PortRegisters.h"
#include "platform/windows/PortLibraryError.h"
#include "platform/windows/PortLibraryWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace veldrin::testing {
namespace {

// Part of each expected load, and calls are compared with their flags, so a load with any other
// search order fails the test.
constexpr DWORD Search = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

const std::map<std::string, FARPROC> IoDll{{"PortOut", AsFarProc(&IgnoredPortOut)}};
// The driver check here answers TRUE, so a writer bound to this library goes on to write.
const std::map<std::string, FARPROC> InpOut32{{"Out32", AsFarProc(&IgnoredOut32)},
                                              {"IsInpOutDriverOpen", AsFarProc(&DriverOpen)}};

class PortLibraryWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<PortLibraryWriter> MakeWriter() {
        // The writer takes ownership of the calls object, which refers back to the fixture's
        // loader.
        return std::make_unique<PortLibraryWriter>(loader.Calls());
    }

    FakeLibraryLoader loader;
};

TEST_F(PortLibraryWriterTest, NeverWrittenLoadsNothing) {
    auto writer = MakeWriter();
    // Destroys the writer here, so that a load or free made by its destructor would be in the log
    // when it is checked.
    writer.reset();
    EXPECT_TRUE(loader.Made().empty());
}

// The search flags keep the current folder and the PATH out: a DLL planted
// there is never loaded.
TEST_F(PortLibraryWriterTest, FirstWriteLoadsIoDllFromTheProgramAndSystemFoldersOnce) {
    loader.Provide("io.dll", IoDll);
    auto writer = MakeWriter();
    writer->PortOut(ControlPort, ControlPark);
    writer->PortOut(DataPort, 0x38);
    writer->PortOut(ControlPort, ControlInstructionRest);
    // Three writes, but one load and one lookup: the first write binds the library and the later
    // ones reuse the routine.
    const std::vector<LibraryCall> bound{LoadCall("io.dll", Search), FindCall("io.dll", "PortOut")};
    EXPECT_EQ(loader.Made(), bound);

    writer.reset();
    const std::vector<LibraryCall> freed{LoadCall("io.dll", Search), FindCall("io.dll", "PortOut"),
                                         FreeCall("io.dll")};
    EXPECT_EQ(loader.Made(), freed);
    EXPECT_EQ(loader.Loaded(), 0);
}

// The port I/O library's calls as a test's io.dll received them.
std::vector<std::pair<std::uint16_t, std::uint8_t>> portOutCalls;
// A library routine is a bare function pointer and cannot carry state, so the calls go to a
// variable outside it. The casts undo the signed parameters: port 0xD010 arrives as a negative
// short and the byte 0xC8 may arrive as -56, and both are recorded as their unsigned values.
void WINAPI RecordingPortOut(short port, char value) {
    portOutCalls.emplace_back(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
}

TEST_F(PortLibraryWriterTest, RegistersGoToThePortAtItsBaseAddress) {
    struct Case {
        std::uint16_t base;
        std::uint16_t data;
        std::uint16_t control;
    };
    // DataPort and ControlPort name the registers at the default base, and the writer moves them
    // to its own. With base 0x278, data goes to 0x278 and control to 0x278 + 2 = 0x27A.
    for (const Case c :
         {Case{DataPort, 0x378, 0x37A}, Case{0xD010, 0xD010, 0xD012}, Case{0x278, 0x278, 0x27A}}) {
        SCOPED_TRACE(c.base);
        loader.Provide("io.dll", {{"PortOut", AsFarProc(&RecordingPortOut)}});
        // The record is shared by all rounds, so without this the second round would also see the
        // first round's writes.
        portOutCalls.clear();
        PortLibraryWriter writer(loader.Calls(), c.base);
        writer.PortOut(DataPort, 0xC8);
        writer.PortOut(ControlPort, ControlInstructionPulse);
        const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected{
            {c.data, 0xC8}, {c.control, ControlInstructionPulse}};
        EXPECT_EQ(portOutCalls, expected);
    }
}

TEST_F(PortLibraryWriterTest, IoDllIsPreferredWhenBothArePresent) {
    // Provided in the opposite order to the preference, so the order of the loader's list cannot
    // be what makes io.dll win. The log also shows that inpout32.dll is not even tried.
    loader.Provide("inpout32.dll", InpOut32);
    loader.Provide("io.dll", IoDll);
    auto writer = MakeWriter();
    writer->PortOut(DataPort, 0x00);
    const std::vector<LibraryCall> expected{LoadCall("io.dll", Search),
                                            FindCall("io.dll", "PortOut")};
    EXPECT_EQ(loader.Made(), expected);
}

// Where the binding falls through to inpout32.dll, its driver is asked before
// the first write.
struct FallbackCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and needs each name to be unique.
    const char* name;
    bool provideIoDllWithoutPortOut;
    std::map<std::string, FARPROC> inpout32;
    std::vector<LibraryCall> calls; // up to and with the first write

    friend void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }
};

class PortLibraryWriterFallback : public PortLibraryWriterTest,
                                  public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(PortLibraryWriterFallback, UsesInpOut32AndFreesItAtTheEnd) {
    const FallbackCase& c = GetParam();
    if (c.provideIoDllWithoutPortOut) {
        // Loads, but has no routines, so the lookup of PortOut fails and the writer has to move
        // on.
        loader.Provide("io.dll", {});
    }
    loader.Provide("inpout32.dll", c.inpout32);
    auto writer = MakeWriter();
    writer->PortOut(DataPort, 0xFF);
    writer->PortOut(ControlPort, ControlDataPulse);
    // The list ends with the first write's calls, so this also shows that the second write neither
    // loads nor looks up anything, nor asks the driver again.
    EXPECT_EQ(loader.Made(), c.calls);
    // Only inpout32.dll is still held; an io.dll that loaded without PortOut has been freed by
    // now.
    EXPECT_EQ(loader.Loaded(), 1);
    writer.reset();
    EXPECT_EQ(loader.Made().back(), FreeCall("inpout32.dll"));
    EXPECT_EQ(loader.Loaded(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , PortLibraryWriterFallback,
    ::testing::Values(FallbackCase{"NoIoDll",
                                   false,
                                   InpOut32,
                                   {LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search),
                                    FindCall("inpout32.dll", "Out32"),
                                    FindCall("inpout32.dll", "IsInpOutDriverOpen")}},
                      FallbackCase{"IoDllWithoutPortOut",
                                   true,
                                   InpOut32,
                                   {LoadCall("io.dll", Search), FindCall("io.dll", "PortOut"),
                                    FreeCall("io.dll"), LoadCall("inpout32.dll", Search),
                                    FindCall("inpout32.dll", "Out32"),
                                    FindCall("inpout32.dll", "IsInpOutDriverOpen")}},
                      // Builds from before 64-bit support cannot tell; they are used.
                      FallbackCase{"InpOut32WithoutDriverCheck",
                                   false,
                                   {{"Out32", AsFarProc(&IgnoredOut32)}},
                                   {LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search),
                                    FindCall("inpout32.dll", "Out32"),
                                    FindCall("inpout32.dll", "IsInpOutDriverOpen")}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the user reads when the first write cannot bind, and the calls that
// were made: whatever loaded on the way is freed again.
struct FailureCase {
    const char* name;
    // A plain function pointer, so the lambdas in the cases capture nothing and work only on the
    // loader passed to them.
    void (*arrange)(FakeLibraryLoader&);
    std::string message;
    std::vector<LibraryCall> calls;

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class PortLibraryWriterFailure : public PortLibraryWriterTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PortLibraryWriterFailure, NamesTheLibrariesTheReasonAndTheRemedy) {
    const FailureCase& c = GetParam();
    c.arrange(loader);
    auto writer = MakeWriter();
    try {
        writer->PortOut(ControlPort, ControlPark);
        ADD_FAILURE() << "the write did not fail";
    } catch (const PortLibraryError& error) {
        // The whole text is compared, so a change to the wording, the line breaks or the order of
        // the reasons has to be made here too.
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(loader.Made(), c.calls);
    // Checked while the writer still exists, so the failed bind itself must have freed what it
    // loaded, not the destructor.
    EXPECT_EQ(loader.Loaded(), 0);
}

// The messages for a failed bind are put together from this heading, one line for each library
// tried, in the order tried, and the advice on where to put the files.
const std::string NoLibrary =
    "Cannot reach the parallel port: no port I/O library could be used.\n";
const std::string WhereToPut =
    "Put io.dll, or inpout32.dll (which also works on 64-bit Windows), into the program's folder "
    "(C:\\Veldrin) or into the system folder (C:\\Windows\\SysWOW64). They are looked for "
    "nowhere else: a copy in the current folder or on the PATH is not used.";
// 126 is ERROR_MOD_NOT_FOUND, which the fake loader gives for a file no test provided; the
// bracketed form is the fake's own error text.
const std::string IoDllNotLoaded = "io.dll could not be loaded: [error 126]\n";
const std::string InpOut32NotLoaded = "inpout32.dll could not be loaded: [error 126]\n";

// In the first four cases no library can be bound, so the message lists a reason for each. In the
// last one inpout32.dll has its routines but reports its driver closed, and the message deals with
// that alone. A library that was refused, as with error 193, never loaded, so no free is expected
// for it.
INSTANTIATE_TEST_SUITE_P(
    , PortLibraryWriterFailure,
    ::testing::Values(
        FailureCase{"NeitherLibrary",
                    [](FakeLibraryLoader&) {},
                    NoLibrary + IoDllNotLoaded + InpOut32NotLoaded + WhereToPut,
                    {LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search)}},
        FailureCase{"IoDllWithoutPortOut",
                    [](FakeLibraryLoader& loader) { loader.Provide("io.dll", {}); },
                    NoLibrary + "C:\\Veldrin\\io.dll has no routine PortOut: [error 127]\n" +
                        InpOut32NotLoaded + WhereToPut,
                    {LoadCall("io.dll", Search), FindCall("io.dll", "PortOut"), FreeCall("io.dll"),
                     LoadCall("inpout32.dll", Search)}},
        FailureCase{
            "InpOut32WithoutOut32",
            [](FakeLibraryLoader& loader) {
                // Has the driver check but not the routine that writes. The expected calls stop at
                // the failed lookup of Out32, so the driver is not asked.
                loader.Provide("inpout32.dll", {{"IsInpOutDriverOpen", AsFarProc(&DriverOpen)}});
            },
            NoLibrary + IoDllNotLoaded +
                "C:\\Veldrin\\inpout32.dll has no routine Out32: [error 127]\n" + WhereToPut,
            {LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search),
             FindCall("inpout32.dll", "Out32"), FreeCall("inpout32.dll")}},
        FailureCase{
            "SixtyFourBitInpOut",
            [](FakeLibraryLoader& loader) { loader.Refuse("inpout32.dll", ERROR_BAD_EXE_FORMAT); },
            NoLibrary + IoDllNotLoaded +
                "inpout32.dll could not be loaded: [error 193]. This program is 32-bit "
                "and loads only the 32-bit library, also on 64-bit Windows: "
                "inpout32.dll, not inpoutx64.dll\n" +
                WhereToPut,
            {LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search)}},
        FailureCase{
            "InpOut32DriverClosed",
            [](FakeLibraryLoader& loader) {
                // Both lookups succeed here; it is the FALSE from the driver check that makes the
                // write fail and the library be freed.
                loader.Provide("inpout32.dll", {{"Out32", AsFarProc(&IgnoredOut32)},
                                                {"IsInpOutDriverOpen", AsFarProc(&DriverClosed)}});
            },
            "Cannot reach the parallel port: inpout32.dll (C:\\Veldrin\\inpout32.dll) is "
            "loaded, but its kernel driver is not running, so no byte would reach the port.\n"
            "The library installs its driver the first time it runs with administrator rights: "
            "start the program once with \"Run as administrator\". If the driver still does not "
            "run, Windows has refused it: current Windows versions block some port drivers by "
            "the vulnerable driver blocklist or by memory integrity (Windows Security, Device "
            "security, Core isolation), and such a driver loads only with that protection turned "
            "off.",
            {LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search),
             FindCall("inpout32.dll", "Out32"), FindCall("inpout32.dll", "IsInpOutDriverOpen"),
             FreeCall("inpout32.dll")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortLibraryWriterTest, FailedBindTriesAgainAtTheNextWrite) {
    auto writer = MakeWriter();
    // No library is provided yet, so this write tries both files and fails.
    EXPECT_THROW(writer->PortOut(ControlPort, ControlPark), PortLibraryError);
    loader.Provide("io.dll", IoDll);
    writer->PortOut(ControlPort, ControlPark);
    // The first two loads are the failed attempt. The second write starts again from io.dll, which
    // now exists, so inpout32.dll is not tried a second time.
    const std::vector<LibraryCall> expected{
        LoadCall("io.dll", Search), LoadCall("inpout32.dll", Search), LoadCall("io.dll", Search),
        FindCall("io.dll", "PortOut")};
    EXPECT_EQ(loader.Made(), expected);
}

// A register's reading as the test's libraries give it: the address's low
// byte, so a test sees which register was read.
char WINAPI AddressPortIn(short port) {
    return static_cast<char>(port & 0xFF);
}
short WINAPI AddressInp32(short port) {
    // For port 0xD011 this gives 0x7F11, and the test expects 0x11, so a writer that kept the high
    // byte would fail.
    return static_cast<short>(0x7F00 | (port & 0xFF)); // the high byte is not the register's
}

TEST_F(PortLibraryWriterTest, ReadsGoThroughTheReadingRoutineOfTheLibraryThatWrites) {
    struct Case {
        const char* file;
        std::map<std::string, FARPROC> routines;
        const char* reads;
    };
    const Case cases[] = {
        {"io.dll",
         {{"PortOut", AsFarProc(&IgnoredPortOut)}, {"PortIn", AsFarProc(&AddressPortIn)}},
         "PortIn"},
        {"inpout32.dll",
         {{"Out32", AsFarProc(&IgnoredOut32)},
          {"IsInpOutDriverOpen", AsFarProc(&DriverOpen)},
          {"Inp32", AsFarProc(&AddressInp32)}},
         "Inp32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A loader for each case, so the log starts empty and the io.dll of the first case is not
        // there to be preferred in the second.
        FakeLibraryLoader own;
        own.Provide(c.file, c.routines);
        PortLibraryWriter writer(own.Calls(), 0xD010);
        // The status register is one above the base: 0xD010 + 1 = 0xD011, whose low byte is 0x11.
        // No write comes first, so the read has to bind the library itself.
        EXPECT_EQ(writer.PortIn(StatusPort), 0x11);
        EXPECT_EQ(writer.PortIn(DataPort), 0x10);
        // Looked up once, after the routine that writes.
        EXPECT_EQ(own.Made().back(), FindCall(c.file, c.reads));
        // For io.dll: the load, PortOut and PortIn make 3. For inpout32.dll: the failed load of
        // io.dll, the load, Out32, IsInpOutDriverOpen and Inp32 make 5. A second lookup for the
        // second read would exceed both.
        EXPECT_EQ(own.Made().size(), std::string(c.file) == "io.dll" ? 3u : 5u);
    }
}

TEST_F(PortLibraryWriterTest, ALibraryThatCannotReadSaysSoAndWhatReadsNeed) {
    loader.Provide("io.dll", IoDll);
    auto writer = MakeWriter();
    // Binds io.dll, which has PortOut alone, so the read below fails for want of a routine and not
    // for want of a library.
    writer->PortOut(DataPort, 0x00);
    try {
        static_cast<void>(writer->PortIn(DataPort));
        FAIL() << "the read did not fail";
    } catch (const PortLibraryError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Cannot read the parallel port: C:\\Veldrin\\io.dll has no "
                               "routine PortIn"),
                  std::string::npos)
            << message;
        // The message must also name this option, so that the user learns what needs the port to
        // be read.
        EXPECT_NE(message.find("--busy-flag"), std::string::npos) << message;
    }
    // Writes go on.
    writer->PortOut(DataPort, 0x01);
}

} // namespace
} // namespace veldrin::testing
