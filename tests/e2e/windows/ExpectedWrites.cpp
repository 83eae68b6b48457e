#include "tests/e2e/windows/ExpectedWrites.h"

#include "tests/support/TestRig.h"

#include "driver/PortRegisters.h"
#include "panel/core/PanelCore.h"

#include <stdexcept>

namespace veldrin::e2e {
namespace {

// A counter at one tick per nanosecond that advances one tick per reading: a
// wait of N microseconds then lasts N * 1000 + 1 ticks, and the whole
// microseconds between two writes are the waits the panel made between them
// (as long as fewer than a thousand waits stand between two writes).
constexpr std::int64_t NsPerSecond = 1'000'000'000;

// The text of one line that ShowTimeAndDate sent, read from the record: the
// characters written one after the other from `index` on, each a data byte
// followed by the data strobe's three control writes.
std::u32string CharactersAt(const std::vector<RecordedWrite>& writes, std::size_t& index) {
    std::u32string text;
    while (index + 3 < writes.size() && writes[index].port == DataPort &&
           writes[index + 1].port == ControlPort && writes[index + 1].value == ControlDataRest &&
           writes[index + 2].value == ControlDataPulse &&
           writes[index + 3].value == ControlDataRest) {
        text += static_cast<char32_t>(writes[index].value & 0xFF);
        index += 4;
    }
    return text;
}

// The time and date that a timedate operation starting at `index` shows:
// after the clear instruction's four writes, line one; after the line-two
// instruction's four writes, line two. Without their prefixes where present.
void ReadClockFace(const std::vector<RecordedWrite>& writes, std::size_t index,
                   testing::ClockFace& face) {
    const auto withoutPrefix = [](std::u32string line, std::u32string_view prefix) {
        return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
    };
    index += 4;
    face.time = withoutPrefix(CharactersAt(writes, index), U"Time ");
    index += 4;
    face.date = withoutPrefix(CharactersAt(writes, index), U"Date ");
}

// UTF-8 to one element per character; the send operations' texts are ASCII
// and Latin-1 letters.
std::u32string CodePointsOfUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        out += code;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

} // namespace

std::vector<ExpectedWrite> ExpectedWritesFor(const std::vector<std::string>& operations,
                                             const PortRecord& record) {
    testing::VirtualCounter counter{NsPerSecond, 1};
    testing::RecordingPortWriter port{counter};
    testing::ClockFace face;
    std::string failure;
    panel::PanelCore core(
        port, counter, [&failure](const std::string& message) { failure = message; },
        std::make_unique<testing::FixedClock>(face), testing::TestRig::Windows1252());

    for (const std::string& operation : operations) {
        if (operation == "load") {
            core.Load([](std::u32string_view) {});
        } else if (operation == "initialize") {
            core.Initialize();
        } else if (operation.rfind("send:", 0) == 0) {
            core.Send(CodePointsOfUtf8(operation.substr(5)));
        } else if (operation == "newline") {
            core.NewLine();
        } else if (operation == "clear") {
            core.Clear();
        } else if (operation == "home") {
            core.Home();
        } else if (operation == "timedate") {
            ReadClockFace(record.writes, port.Writes().size(), face);
            core.TimeDate();
        } else if (operation == "unload") {
            core.Unload();
        } else {
            throw std::invalid_argument("unknown operation \"" + operation +
                                        "\": use load, initialize, send:TEXT, newline, clear, "
                                        "home, timedate or unload");
        }
        if (!failure.empty()) {
            throw std::runtime_error("the panel core failed at " + operation + ": " + failure);
        }
    }

    std::vector<ExpectedWrite> expected;
    std::int64_t previousTick = 0;
    for (const testing::PortWrite& write : port.Writes()) {
        const std::int64_t gap = expected.empty() ? 0 : (write.tick - previousTick) / 1000;
        expected.push_back({write.port, write.value, gap});
        previousTick = write.tick;
    }
    return expected;
}

} // namespace veldrin::e2e
