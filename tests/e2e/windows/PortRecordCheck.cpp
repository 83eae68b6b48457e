// port-record-check: checks what a stand-in port library recorded while
// veldrin.exe ran under Wine against what the panel must write for the same
// clicks.
//
//   port-record-check RECORD LIBRARY OPERATION...
//
// RECORD is the stand-in's record file, LIBRARY the routine that must have
// carried every write ("io.dll PortOut" or "inpout32.dll Out32"), the
// OPERATIONS those of ExpectedWritesFor. It checks that the record holds
// exactly the expected writes in order, each byte whole; that no write came
// sooner after the one before than the waits between them ask (40 us within
// a strobe, 1640 us more after clear and home, 25000 us at power-up); and,
// replaying the record with its own times into the emulated module, that no
// bus-timing rule of the datasheet broke. It prints what it found, the
// module's two lines last, and ends with status 0 when all holds, else 1.
#include "tests/e2e/windows/ExpectedWrites.h"
#include "tests/e2e/windows/PortRecord.h"

#include "driver/HighResolutionCounter.h"
#include "module/EmulatedModule.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace veldrin::e2e {
namespace {

// Stands the recorded times in for a counter, one write at a time.
class ReplayCounter final : public HighResolutionCounter {
public:
    ReplayCounter(std::int64_t frequency, std::int64_t start)
        : frequency_(frequency), now_(start) {}

    bool QueryPerformanceFrequency(std::int64_t* frequency) override {
        *frequency = frequency_;
        return true;
    }
    bool QueryPerformanceCounter(std::int64_t* count) override {
        *count = now_;
        return true;
    }
    void Set(std::int64_t tick) { now_ = tick; }

private:
    std::int64_t frequency_;
    std::int64_t now_;
};

std::string Describe(std::uint16_t port, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%s=0x%02X",
                  port == 0x378   ? "data"
                  : port == 0x37A ? "control"
                                  : "port?",
                  static_cast<unsigned>(value));
    return text;
}

bool SameWrites(const PortRecord& record, const std::vector<ExpectedWrite>& expected,
                const std::string& library) {
    bool same = true;
    for (const RecordedWrite& write : record.writes) {
        if (write.through != library) {
            std::cout << "FAIL: a write went through " << write.through << ", not " << library
                      << "\n";
            same = false;
            break;
        }
    }
    const std::size_t common = std::min(record.writes.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        const RecordedWrite& got = record.writes[i];
        if (got.port != expected[i].port || got.value != expected[i].value) {
            std::cout << "FAIL: write " << i << " is " << Describe(got.port, got.value)
                      << ", expected " << Describe(expected[i].port, expected[i].value) << "\n";
            return false;
        }
    }
    if (record.writes.size() != expected.size()) {
        std::cout << "FAIL: " << record.writes.size() << " writes recorded, " << expected.size()
                  << " expected\n";
        return false;
    }
    if (same) {
        std::cout << "ok: the " << expected.size() << " writes, in order, through " << library
                  << "\n";
    }
    return same;
}

// Every gap at least what the waits ask; the shortest gap seen for each
// distinct demand is printed beside it.
bool WaitsLongEnough(const PortRecord& record, const std::vector<ExpectedWrite>& expected) {
    std::map<std::int64_t, double> shortestUs;
    bool enough = true;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        const std::int64_t ticks = record.writes[i].tick - record.writes[i - 1].tick;
        const double us = static_cast<double>(ticks) * 1e6 / static_cast<double>(record.frequency);
        const std::int64_t least = expected[i].leastGapUs;
        if (ticks * 1'000'000 < least * record.frequency) {
            if (enough) {
                std::cout << "FAIL: write " << i << " came " << us << " us after the one before; "
                          << least << " us were asked\n";
            }
            enough = false;
        }
        const auto found = shortestUs.find(least);
        if (found == shortestUs.end() || us < found->second) {
            shortestUs[least] = us;
        }
    }
    for (const auto& [least, us] : shortestUs) {
        if (least > 0) {
            std::cout << (enough ? "ok" : "  ") << ": gaps asked to last " << least
                      << " us lasted at least " << us << " us\n";
        }
    }
    return enough;
}

bool ModuleKeptItsTiming(const PortRecord& record) {
    ReplayCounter counter(record.frequency, record.writes.front().tick);
    module::ModuleOptions options;
    options.columns = 40;
    module::EmulatedModule module(counter, options);
    for (const RecordedWrite& write : record.writes) {
        counter.Set(write.tick);
        module.Port().PortOut(write.port, static_cast<std::uint8_t>(write.value));
    }
    const bool kept = module.Violations().empty();
    for (const auto& violation : module.Violations()) {
        std::cout << "FAIL: the module's bus timing: " << violation.Describe() << "\n";
    }
    if (kept) {
        std::cout << "ok: the emulated module saw no timing rule broken\n";
    }
    std::cout << "line 1: |" << module.VisibleText(0) << "|\n";
    std::cout << "line 2: |" << module.VisibleText(1) << "|\n";
    return kept;
}

int Check(int argc, char* argv[]) {
    if (argc < 4) {
        std::cerr << "usage: port-record-check RECORD LIBRARY OPERATION...\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "port-record-check: cannot read " << argv[1] << "\n";
        return 2;
    }
    const PortRecord record = ReadPortRecord(in);
    const std::string library = argv[2];
    const std::vector<std::string> operations(argv + 3, argv + argc);
    const std::vector<ExpectedWrite> expected = ExpectedWritesFor(operations, record);
    if (record.frequency <= 0 || record.writes.empty()) {
        std::cout << "FAIL: the record holds no writes\n";
        return 1;
    }
    const bool same = SameWrites(record, expected, library);
    // The times mean something only beside the right writes.
    const bool waits = same && WaitsLongEnough(record, expected);
    const bool module = ModuleKeptItsTiming(record);
    return same && waits && module ? 0 : 1;
}

} // namespace
} // namespace veldrin::e2e

int main(int argc, char* argv[]) {
    try {
        return veldrin::e2e::Check(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "port-record-check: " << error.what() << "\n";
        return 2;
    }
}
