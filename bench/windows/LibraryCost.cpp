#include "bench/windows/LibraryCost.h"

#include "bench/BenchClock.h"
#include "bench/FigureLines.h"

#include "platform/windows/PortLibraryRoutines.h"
#include "virtualport/wire/PortCall.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace veldrin::bench {
namespace {

using Inp32Routine = short(WINAPI*)(short port);
using Call = std::function<void(unsigned)>;

constexpr short DataPort = 0x378;
constexpr short StatusPort = 0x379;
constexpr int Batches = 15;
constexpr double BatchUs = 2000;
constexpr double RateUs = 150'000;

// A path as the build gives it (a Linux one, under Wine) as Windows reads it.
std::wstring WindowsPath(const char* path) {
    std::wstring windows;
    // Wine maps drive Z: to the Unix root, so /opt/a.dll becomes Z:\opt\a.dll. A path without a
    // leading slash gets no drive.
    if (path[0] == '/') {
        windows = L"Z:";
    }
    for (const char* c = path; *c != '\0'; ++c) {
        // Each char is widened by itself, so the path has to be plain ASCII.
        windows += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    }
    return windows;
}

// The median cost of one call, in ns, over batches each about BatchUs long.
double MedianNs(const Call& call) {
    BenchClock clock;
    int perBatch = 16;
    // Doubles the batch until it is long enough for the clock's resolution and the loop to matter
    // little: at 1000 ns a call it stops at 2048 calls, about 2048 us. The cap of 1 << 20 ends the
    // search for very cheap calls.
    for (;;) {
        const std::int64_t start = clock.Now();
        for (int i = 0; i < perBatch; ++i) {
            call(static_cast<unsigned>(i));
        }
        if (clock.Microseconds(clock.Now() - start) >= BatchUs || perBatch >= (1 << 20)) {
            break;
        }
        perBatch *= 2;
    }
    std::vector<double> perCall;
    for (int batch = 0; batch < Batches; ++batch) {
        const std::int64_t start = clock.Now();
        for (int i = 0; i < perBatch; ++i) {
            call(static_cast<unsigned>(i));
        }
        perCall.push_back(clock.Microseconds(clock.Now() - start) * 1000.0 / perBatch);
    }
    // Only the middle element has to be in its place: index 7 of 15, with seven batches on either
    // side. A few batches slowed by preemption therefore do not move the result.
    std::nth_element(perCall.begin(), perCall.begin() + Batches / 2, perCall.end());
    return perCall[Batches / 2];
}

// The calls a second of `workers` threads together, started at once.
double ThreadsRate(const Call& call, int workers) {
    std::atomic<bool> go{false};
    std::vector<double> rates(static_cast<std::size_t>(workers));
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        // The worker's index is captured by value because the loop goes on changing it; the rest
        // can be references, since every thread is joined before they go out of scope.
        threads.emplace_back([&, w] {
            BenchClock clock;
            // Spinning keeps the cost of creating threads out of the rates and lets the workers
            // begin nearly together.
            while (!go.load()) {
            }
            const std::int64_t start = clock.Now();
            unsigned calls = 0;
            double elapsedUs = 0;
            do {
                // Reading the clock once in 32 calls spreads its cost. The calls made past RateUs
                // are counted along with their time, so the rate stays true.
                for (int step = 0; step < 32; ++step) {
                    call(calls++);
                }
                elapsedUs = clock.Microseconds(clock.Now() - start);
            } while (elapsedUs < RateUs);
            // 300,000 calls in 150,000 us give 2,000,000 a second. Each worker writes only its own
            // slot, so no lock is needed.
            rates[static_cast<std::size_t>(w)] = calls / (elapsedUs * 1e-6);
        });
    }
    go.store(true);
    double rate = 0;
    for (int w = 0; w < workers; ++w) {
        // The join makes the worker's slot ready to read.
        threads[static_cast<std::size_t>(w)].join();
        rate += rates[static_cast<std::size_t>(w)];
    }
    return rate;
}

// A library's two routines, loaded from its file.
struct Library {
    HMODULE module = nullptr;
    Out32Routine out32 = nullptr;
    Inp32Routine inp32 = nullptr;

    explicit Library(const char* path) {
        module = ::LoadLibraryW(WindowsPath(path).c_str());
        // If the load fails, both pointers stay null and Loaded() says so.
        if (module != nullptr) {
            out32 = RoutineOf<Out32Routine>(::GetProcAddress(module, "Out32"));
            inp32 = RoutineOf<Inp32Routine>(::GetProcAddress(module, "Inp32"));
        }
    }
    ~Library() {
        if (module != nullptr) {
            ::FreeLibrary(module);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    [[nodiscard]] bool Loaded() const { return out32 != nullptr && inp32 != nullptr; }
};

// veldrin-sim.exe --serve, from its start until the bench is done with it.
class Server {
public:
    Server() {
        // The quotes keep a path with spaces in one piece. CreateProcessW may write to its command
        // line, so the string must be a mutable one.
        std::wstring command = L"\"" + WindowsPath(VELDRIN_SIM_EXE_PATH) + L"\" --serve";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process_) == FALSE) {
            // The process handle is still null here, so the destructor has nothing to end.
            return;
        }
        ::CloseHandle(process_.hThread);
        // The pipe's instance is there once the server serves; waiting for it
        // takes it from nobody. Until the server has made it, the wait fails
        // at once.
        for (int attempt = 0; attempt < 300 && !serving_; ++attempt) {
            serving_ = ::WaitNamedPipeW(virtualport::PipeName, 100) != FALSE;
            // Waiting on the process is also the pause between attempts, so 300 of them allow at
            // least 30 seconds. A server that has exited ends the loop early.
            if (!serving_ && ::WaitForSingleObject(process_.hProcess, 100) == WAIT_OBJECT_0) {
                break;
            }
        }
    }
    ~Server() {
        // The server is ended by force, and the wait of up to five seconds lets it be gone before
        // the bench goes on.
        if (process_.hProcess != nullptr) {
            ::TerminateProcess(process_.hProcess, 0);
            ::WaitForSingleObject(process_.hProcess, 5000);
            ::CloseHandle(process_.hProcess);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    [[nodiscard]] bool Serving() const { return serving_; }

private:
    PROCESS_INFORMATION process_{};
    bool serving_ = false;
};

struct Figures {
    double out32Ns = 0;
    double inp32Ns = 0;
    // PrintLibraryCosts relies on this order: index 0 is the one-thread rate that the others are
    // divided by.
    std::vector<double> out32Rates; // 1, 2, 4 and 8 threads
    std::vector<double> inp32Rates;
};

// Calls both routines unchecked, so the library must be Loaded().
Figures Measure(const Library& library) {
    Figures figures;
    // The mask keeps the value within the eight data bits, while successive calls still write
    // different values.
    const Call out = [&](unsigned i) { library.out32(DataPort, static_cast<short>(i & 0xFF)); };
    const Call in = [&](unsigned) { static_cast<void>(library.inp32(StatusPort)); };
    figures.out32Ns = MedianNs(out);
    figures.inp32Ns = MedianNs(in);
    for (const int workers : {1, 2, 4, 8}) {
        figures.out32Rates.push_back(ThreadsRate(out, workers));
        figures.inp32Rates.push_back(ThreadsRate(in, workers));
    }
    return figures;
}

} // namespace

void PrintLibraryCosts() {
    const std::string name = "emulated inpout32.dll";
    // The unit for the ratios below: a call into the kernel that does next to no work.
    const double bare = MedianNs([](unsigned) { ::SwitchToThread(); });
    Figures served;
    {
        const Server server;
        if (!server.Serving()) {
            PrintSkippedLine(name, "veldrin-sim.exe --serve did not start (it needs a display)");
            return;
        }
        const Library emulated(EMULATED_INPOUT32_PATH);
        if (!emulated.Loaded()) {
            PrintSkippedLine(name, "the emulated inpout32.dll did not load");
            return;
        }
        // The first call opens the pipe and maps the shared memory.
        static_cast<void>(emulated.inp32(StatusPort));
        served = Measure(emulated);
    }
    const Library standInLibrary(STAND_IN_INPOUT32_PATH);
    if (!standInLibrary.Loaded()) {
        PrintSkippedLine(name, "the in-process stand-in did not load");
        return;
    }
    const Figures standIn = Measure(standInLibrary);
    PrintTimeLine("bare system call (SwitchToThread)", bare, "ns");
    const struct {
        const char* routine;
        const char* goal; // a write as a system call, a read as two
        double servedNs;
        double standInNs;
        // Refers to the vectors in the Figures above, which outlive this table.
        const std::vector<double>& rates;
    } routines[] = {
        {"Out32", " (goal: at most 1)", served.out32Ns, standIn.out32Ns, served.out32Rates},
        {"Inp32", " (goal: at most 2)", served.inp32Ns, standIn.inp32Ns, served.inp32Rates}};
    for (const auto& routine : routines) {
        const std::string figure = name + " " + routine.routine;
        PrintTimeLine(figure + " through veldrin-sim.exe --serve", routine.servedNs, "ns");
        PrintTimeLine(figure + " in-process stand-in", routine.standInNs, "ns");
        // A served call of 500 ns against a bare one of 250 ns prints 2.
        PrintFigureLine(figure + " ratio to the bare system call" + routine.goal,
                        routine.servedNs / bare, "");
        PrintFigureLine(figure + " calls a second, one thread", routine.rates[0], "/s");
        const int workers[] = {2, 4, 8};
        // The one-thread rate comes first, so the rate for workers[i] is at i + 1. If one thread
        // makes 1,000,000 calls a second and four together make 3,000,000, the line for four
        // prints 3; below 1, adding threads lowers the total.
        for (std::size_t i = 0; i < 3; ++i) {
            PrintFigureLine(figure + " " + std::to_string(workers[i]) +
                                " threads together, ratio to one thread" +
                                (workers[i] == 8 ? " (goal: at least 1)" : ""),
                            routine.rates[i + 1] / routine.rates[0], "");
        }
    }
}

} // namespace veldrin::bench
