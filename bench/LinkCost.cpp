#include "bench/LinkCost.h"

#include "bench/Distribution.h"
#include "bench/FigureLines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veldrin::bench {
namespace {

const std::string Simulator = "veldrin-sim";
const std::string StandIn = "in-process stand-in";
const std::string CpuRun = "simulator CPU";

// The client's figures ("veldrin-link-cost NAME VALUE") among what the
// command prints (under veldrin-sim, the module's echo lines too).
std::map<std::string, double> ClientFigures(const std::string& command) {
    std::map<std::string, double> figures;
    const std::unique_ptr<FILE, int (*)(FILE*)> run(::popen(command.c_str(), "r"), ::pclose);
    char line[256];
    while (run && std::fgets(line, sizeof line, run.get()) != nullptr) {
        char name[96];
        double value = 0;
        if (std::sscanf(line, "veldrin-link-cost %95s %lf", name, &value) == 2) {
            figures[name] = value;
        }
    }
    return figures;
}

// veldrin-sim's module window on Qt's offscreen platform: the bench needs no
// display. The shell says its process id first, which veldrin-sim keeps.
std::string UnderSimulator(const std::string& options, const std::string& mode) {
    return "echo veldrin-link-cost-simulator $$; QT_QPA_PLATFORM=offscreen exec '" VELDRIN_SIM_PATH
           "' " +
           options + " -- '" LINK_COST_CLIENT_PATH "' " + mode + " 2>/dev/null";
}

double CpuSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// veldrin-sim's CPU time for each write of the client's bursts, less what
// it spends idle: read from its process clock at each of the client's marks
// (the client, in namespaces of its own, cannot see veldrin-sim).
std::map<std::string, double> SimulatorCpuFigures(const std::string& command) {
    std::map<std::string, double> figures;
    std::map<std::string, std::pair<double, double>> marks; // CPU and wall seconds
    std::optional<clockid_t> clock;
    const std::unique_ptr<FILE, int (*)(FILE*)> run(::popen(command.c_str(), "r"), ::pclose);
    char line[256];
    while (run && std::fgets(line, sizeof line, run.get()) != nullptr) {
        char name[96];
        double value = 0;
        long pid = 0;
        if (std::sscanf(line, "veldrin-link-cost-simulator %ld", &pid) == 1) {
            clockid_t found{};
            if (::clock_getcpuclockid(static_cast<pid_t>(pid), &found) == 0) {
                clock = found;
            }
        } else if (std::sscanf(line, "veldrin-link-cost mark %95s", name) == 1) {
            if (clock) {
                marks[name] = {CpuSeconds(*clock), WallSeconds()};
            }
        } else if (std::sscanf(line, "veldrin-link-cost %95s %lf", name, &value) == 2) {
            figures[name] = value;
        }
    }
    const auto span = [&](const std::string& part) -> std::optional<std::pair<double, double>> {
        const auto start = marks.find(part + "-start");
        const auto end = marks.find(part + "-end");
        if (start == marks.end() || end == marks.end()) {
            return std::nullopt;
        }
        return std::pair{end->second.first - start->second.first,
                         end->second.second - start->second.second};
    };
    const auto idle = span("idle");
    if (!idle || idle->second <= 0) {
        return {};
    }
    const double idlePerSecond = idle->first / idle->second;
    std::map<std::string, double> cpu;
    cpu["simulator-idle-cpu-percent"] = idlePerSecond * 100;
    for (const std::string part : {"data", "glass"}) {
        const auto burst = span(part);
        const auto writes = figures.find(part + "-writes");
        if (!burst || writes == figures.end() || writes->second <= 0) {
            return {};
        }
        cpu["simulator-cpu-" + part + "-ns"] =
            std::max(0.0, burst->first - idlePerSecond * burst->second) * 1e9 / writes->second;
    }
    return cpu;
}

// The client on the bench's in-process stand-in, in namespaces of its own
// as veldrin-sim runs a program (user, PID and mount), where the kernel's
// trap of an in or out costs more than outside them; plain where the kernel
// gives none. Outside veldrin-sim's system call filter, its getppid is a
// bare system call.
std::map<std::string, double> StandInFigures() {
    const std::string client =
        "env LD_PRELOAD='" STAND_IN_PORT_PATH "' '" LINK_COST_CLIENT_PATH "' calls 2>/dev/null";
    auto figures =
        ClientFigures("unshare --user --map-current-user --pid --mount --fork " + client);
    return figures.empty() ? ClientFigures(client) : figures;
}

// The simulator's runs and the stand-in's alternate, a few of each: what a
// trap costs moves from one process to the next by more than the port
// library adds to it, and each figure is the median of its side's runs (the
// simulator's CPU time too, which the machine's other work moves).
constexpr int AlternateRuns = 5;

void VirtualPort(benchmark::State& state, const std::shared_ptr<SamplePools>& pools) {
    std::vector<std::pair<std::string, std::map<std::string, double>>> runs;
    for (auto _ : state) {
        for (int run = 0; run < AlternateRuns; ++run) {
            runs.emplace_back(Simulator, ClientFigures(UnderSimulator("", "calls")));
            runs.emplace_back(StandIn, StandInFigures());
            // A 40x2 module shows every position the characters go to.
            runs.emplace_back(CpuRun,
                              SimulatorCpuFigures(UnderSimulator("--size 40x2", "simulator-cpu")));
        }
    }
    const bool anyEmpty =
        std::any_of(runs.begin(), runs.end(), [](const auto& run) { return run.second.empty(); });
    if (runs.empty() || anyEmpty) {
        state.SkipWithError("the link's client did not run; run it by hand: " VELDRIN_SIM_PATH
                            " -- " LINK_COST_CLIENT_PATH " calls");
        return;
    }
    for (const auto& [run, figures] : runs) {
        for (const auto& [name, value] : figures) {
            pools->Pool(run + " " + name).push_back(value);
        }
    }
}

double Figure(const SamplePools& pools, const std::string& run, const std::string& name) {
    const auto samples = pools.Samples(run + " " + name);
    return samples.empty() ? 0.0 : Distribution(samples).Median();
}

} // namespace

void RegisterLinkCost(const std::shared_ptr<SamplePools>& pools) {
    benchmark::RegisterBenchmark("VirtualPort",
                                 [pools](benchmark::State& state) { VirtualPort(state, pools); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

void PrintLinkCost(const SamplePools& pools) {
    if (!pools.Holds(Simulator + " getppid-ns")) {
        return;
    }
    const double getppid = Figure(pools, StandIn, "getppid-ns");
    PrintTimeLine("bare getppid", getppid, "ns");
    struct Call {
        const char* name;
        const char* goal;
        bool againstTrap; // in and out: against the trap alone, the stand-in's
        double most;
    };
    const Call calls[] = {
        {"PPWDATA", "ratio to bare getppid (goal: at most 1)", false, 1.0},
        {"PPWCONTROL", "ratio to bare getppid (goal: at most 1)", false, 1.0},
        {"PPRSTATUS", "ratio to bare getppid (goal: at most 2)", false, 2.0},
        {"PPRDATA", "ratio to bare getppid (goal: at most 2)", false, 2.0},
        {"outb", "ratio to the trap alone (goal: at most 1.2)", true, 1.2},
        {"inb", "ratio to the trap alone (goal: at most 1.2)", true, 1.2},
    };
    for (const Call& call : calls) {
        const std::string key = std::string(call.name) + "-ns";
        const double simulated = Figure(pools, Simulator, key);
        const double standIn = Figure(pools, StandIn, key);
        const std::string name = std::string("virtual port ") + call.name;
        PrintTimeLine(name + " through " + Simulator, simulated, "ns");
        PrintTimeLine(name + " " + StandIn, standIn, "ns");
        PrintFigureLine(name + " " + call.goal, simulated / (call.againstTrap ? standIn : getppid),
                        "");
    }
    for (const char* call : {"PPWDATA", "PPRSTATUS", "outb", "inb"}) {
        const std::string name = std::string("virtual port ") + call;
        const std::string alone = std::string(call) + "-threads-1-per-second";
        const double one = Figure(pools, Simulator, alone);
        PrintFigureLine(name + " calls a second, one thread", one, "/s");
        for (const char* kind : {"threads", "processes"}) {
            for (const int workers : {2, 4, 8}) {
                const std::string key =
                    std::string(call) + "-" + kind + "-" + std::to_string(workers) + "-per-second";
                const std::string together = name + " " + std::to_string(workers) + " " + kind +
                                             " together, ratio to one thread";
                PrintFigureLine(together + (workers == 8 ? " (goal: at least 1)" : ""),
                                Figure(pools, Simulator, key) / one, "");
                // The same on the stand-in, as far as the machine and the
                // kernel let it go (a trap of each thread takes the process's
                // signal lock).
                if (workers == 8) {
                    PrintFigureLine(together + ", " + StandIn,
                                    Figure(pools, StandIn, key) / Figure(pools, StandIn, alone),
                                    "");
                }
            }
        }
    }
    PrintFigureLine("simulator idle", Figure(pools, CpuRun, "simulator-idle-cpu-percent"), "%");
    PrintTimeLine("simulator CPU per port write, glass unchanged (goal: at most 1000 ns)",
                  Figure(pools, CpuRun, "simulator-cpu-data-ns"), "ns");
    PrintTimeLine("simulator CPU per port write, glass changing (goal: at most 1000 ns)",
                  Figure(pools, CpuRun, "simulator-cpu-glass-ns"), "ns");
}

} // namespace veldrin::bench
