#include "simulator/qt/ProgramRun.h"

#include "simulator/core/EnablePulses.h"
#include "simulator/core/ProgramCommand.h"
#include "simulator/core/RunSummary.h"
#include "simulator/core/TraceSession.h"
#include "simulator/qt/ModuleChanges.h"
#include "simulator/qt/NonBlockingOutput.h"
#include "simulator/qt/PosixTraceFile.h"
#include "simulator/qt/ProgramWindow.h"
#include "simulator/qt/VisibleTextEcho.h"
#include "virtualport/linux-server/LinkDispatcher.h"
#include "virtualport/linux-server/LinkServer.h"
#include "virtualport/linux-server/PortDevices.h"
#include "virtualport/linux-server/PortLibrary.h"
#include "virtualport/linux-server/PortPermissionFilter.h"
#include "virtualport/linux-server/ProgramEnvironment.h"
#include "virtualport/linux-server/ProgramFile.h"
#include "virtualport/linux-server/ProgramProcess.h"
#include "virtualport/linux-server/SharedPortRegion.h"

#include "module/EmulatedModule.h"
#include "module/TimingRules.h"
#include "panel/qt/DisplayLossWatch.h"
#include "panel/qt/StartApplication.h"
#include "platform/linux/ClosingSignals.h"
#include "platform/linux/MonotonicCounter.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <poll.h>
#include <unistd.h>

extern char** environ;

namespace veldrin::sim {

namespace {

// A program that does not end on SIGTERM gets SIGKILL after this long.
constexpr std::chrono::seconds TerminateGrace{3};
// How long the end without a display waits for news before it takes the
// link's requests again.
constexpr int EndPollMs = 1;
// The status of a run that ended before the program was started.
constexpr int NotRunStatus = 1;
// How often the shared ring is looked into: every 4 ms while the program
// writes (the ring holds 16 ms of the fastest writes), down to sixty times a
// second while it does not.
constexpr std::chrono::milliseconds FastestTake{4};
constexpr std::chrono::milliseconds SlowestTake{16};
// An access timed further ahead of the simulator's clock than this is none
// the program's library made.
constexpr std::int64_t LatestAccessAheadNs = 1'000'000'000;

std::int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> CallersEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    return environment;
}

// One program's run on the module: the module with its window, echo and
// trace, the link that carries the program's port calls into it, and the
// program's tree of processes, wired together from the power-on to the
// summary.
class ProgramRun : public QObject {
public:
    ProgramRun(const ProgramCommand& command, virtualport::ProgramLaunch launch,
               const std::string& library, ClosingSignals& closingSignals)
        : command_(command), launch_(std::move(launch)), closingSignals_(closingSignals),
          powerOnNs_(MonotonicNs()), module_(counter_, command.sim.module),
          pulses_(module_.Options().wiring),
          trace_(
              module_, command.sim.vcdPath, OpenPosixTraceFile,
              [](const std::string& message) { std::cerr << message << std::endl; },
              [this] { Terminate(); }),
          changes_(module_), window_(module_, changes_, counter_, closingSignals),
          lines_(STDOUT_FILENO, "standard output"), diagnostics_(STDERR_FILENO, "standard error"),
          echo_(module_, changes_, lines_.Stream(), diagnostics_.Stream(), EchoPace::EachChange),
          dispatcher_(module_.ProgramPort(), powerOnNs_), server_(dispatcher_),
          shared_(server_.SharedStatePath(), module_.Core(), powerOnNs_),
          displayLoss_("veldrin-sim",
                       "; the program is ended as a closing signal ends it (SIGTERM, then "
                       "SIGKILL after 3 seconds)",
                       [this] { return EndWithoutDisplay(); }) {
        module_.SetPinListener(&pulses_);
        // A program writes without pause: the window and the echo follow its
        // changes at the screen's frame rate, however fast they come.
        changes_.PaceAtFrames(counter_);
        // The program finds the link's socket and the shared memory through
        // its environment.
        launch_.environment = virtualport::ProgramEnvironment(
            CallersEnvironment(),
            {library, server_.SocketPath(), shared_.Path(), command_.device, command_.base});
        // The program's processes carry their register calls out themselves
        // while a descriptor holds the port, a claim's control value too; the
        // link's batches see what they did, and they see which one holds it.
        dispatcher_.Ppdev().RestoreInGrants();
        server_.SetAroundBatches(
            [this] {
                TakeShared();
                dispatcher_.Ppdev().SetControlCopy(shared_.PpdevControl());
            },
            [this] { shared_.SetPpdevOwner(dispatcher_.Ppdev().Owner().value_or(0)); });
        takeTimer_.setInterval(FastestTake);
        connect(&takeTimer_, &QTimer::timeout, this, [this] { TakeShared(); });
        // Each batch's part of the trace reaches the file, so a run ended by
        // a signal leaves all that the module took.
        connect(&server_, &virtualport::LinkServer::Carried, this, [this] { trace_.Flush(); });
        // Closing the module window ends the program first, then the run.
        connect(&window_, &ProgramWindow::Closed, this, [this] {
            if (program_.Running()) {
                Terminate();
            } else if (!started_) {
                NotRun();
            } else {
                QCoreApplication::exit(Status());
            }
        });
        killTimer_.setSingleShot(true);
        connect(&killTimer_, &QTimer::timeout, this, [this] { program_.Signal(SIGKILL); });
    }

    ~ProgramRun() override { module_.SetPinListener(nullptr); }

    int Exec() {
        if (const auto refused = trace_.Start()) {
            std::cerr << *refused << std::endl;
            return 1;
        }
        window_.Show();
        // The module is powered before the program runs, as one wired to a
        // running PC is: its power-on reset is over by the program's first write.
        const auto sincePower = std::chrono::nanoseconds(MonotonicNs() - powerOnNs_);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(module::limit::PowerOnNs) - sincePower);
        QTimer::singleShot(std::max<std::chrono::milliseconds::rep>(wait.count() + 1, 0), this,
                           [this] { Start(); });
        takeTimer_.start();
        const int status = QCoreApplication::exec();
        takeTimer_.stop();
        trace_.Finish();
        FinishEcho();
        return trace_.Failed() ? 1 : status;
    }

private:
    void Start() {
        // A closing signal whose notice has not come through yet counts.
        if (notRun_ || closingSignals_.Arrived()) {
            NotRun();
            return;
        }
        started_ = true;
        if (const auto refused = program_.Start(launch_)) {
            std::cerr << refused->message;
            End(refused->exitStatus);
            return;
        }
        if (const auto& warning = program_.IsolationWarning()) {
            std::cerr << *warning << std::flush;
        }
        auto* notifier =
            new QSocketNotifier(program_.EventDescriptor(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            TakeNews();
            notifier->setEnabled(program_.Running());
        });
    }

    // A closing signal or the window's close came before the program was
    // started: a status of its own, so that the run does not read as the
    // program's success.
    void NotRun() {
        if (notRun_) {
            return;
        }
        notRun_ = true;
        diagnostics_.Stream() << "veldrin-sim: " << launch_.name
                              << " was not run: veldrin-sim was told to end before it started it\n"
                              << std::flush;
        End(NotRunStatus);
    }

    void TakeNews() {
        const virtualport::ProgramNews news = program_.TakeNews();
        for (const std::string& device : news.devicesOpened) {
            if (devicesOpened_[device]++ == 0) {
                diagnostics_.Stream()
                    << "veldrin-sim: a process of " << launch_.name << " opened " << device
                    << " without the port library (a static or 32-bit program, fopen, a "
                       "raw system call or a path of its own to it): it reaches no port "
                       "there, and its calls on it fail\n"
                    << std::flush;
            }
        }
        if (news.programEnded) {
            end_ = *news.programEnded;
            if (news.othersRun) {
                diagnostics_.Stream()
                    << "veldrin-sim: " << launch_.name << " ended "
                    << (end_->signal ? "by signal " + std::to_string(*end_->signal)
                                     : "with status " + std::to_string(end_->exitStatus))
                    << " while processes it started still run, and the run lasts until "
                       "they end; a daemon stays in its first process with its foreground "
                       "option (LCDd -f, say)\n"
                    << std::flush;
            }
        }
        if (news.treeEnded) {
            Ended();
        }
    }

    // The last process of the program's tree has ended.
    void Ended() {
        killTimer_.stop();
        // Whatever the program sent before it ended is still in the sockets
        // and in the shared ring.
        server_.TakeAll();
        TakeShared();
        changes_.OperationFinished();
        trace_.Flush();
        const virtualport::ProgramEnd end = end_.value_or(virtualport::ProgramEnd{});
        status_ = end.ShellStatus();
        // After the timing reports, down the same stream.
        diagnostics_.Stream() << RunSummary(Figures(end)) << std::flush;
        if (command_.keepOpen && window_.Open() && !displayGone_) {
            diagnostics_.Stream() << "veldrin-sim: the module window stays open; close it to end\n"
                                  << std::flush;
            return;
        }
        End(Status());
    }

    [[nodiscard]] RunFigures Figures(const virtualport::ProgramEnd& end) const {
        RunFigures figures;
        figures.program = launch_.name;
        figures.ending = end.Text();
        figures.writes = dispatcher_.Writes();
        figures.droppedWrites = dispatcher_.DroppedWrites();
        figures.reports = module_.Reports();
        figures.shortestPulseNs = pulses_.ShortestPulseNs();
        figures.shortestGapNs = pulses_.ShortestGapNs();
        figures.enableLeftHigh = pulses_.High();
        figures.devicesOpened = devicesOpened_;
        return figures;
    }

    // Asks every process of the program to end, and makes them end after
    // the grace.
    void Terminate() {
        if (!program_.Running() || killTimer_.isActive()) {
            return;
        }
        program_.Signal(SIGTERM);
        killTimer_.start(TerminateGrace);
    }

    // The display has gone, and with it the event loop: the program's end
    // as Terminate and Ended make it, waited for here, the link still
    // served meanwhile so that the program's last accesses find an answer;
    // then the trace, the echo and the link's folder, as the run's own end
    // leaves them. Gives the status to end with.
    int EndWithoutDisplay() {
        displayGone_ = true;
        if (!started_) {
            NotRun();
        } else if (program_.Running()) {
            program_.Signal(SIGTERM);
            const auto deadline = std::chrono::steady_clock::now() + TerminateGrace;
            bool killed = false;
            while (program_.Running()) {
                pollfd news{program_.EventDescriptor(), POLLIN, 0};
                ::poll(&news, 1, EndPollMs);
                server_.TakeAll();
                TakeNews();
                if (!killed && std::chrono::steady_clock::now() >= deadline) {
                    program_.Signal(SIGKILL);
                    killed = true;
                }
            }
        }
        trace_.Finish();
        lines_.Finish();
        diagnostics_.Finish();
        server_.RemoveFolder();
        return trace_.Failed() ? 1 : Status();
    }

    // The echo's last lines reach a reader that catches up, unless a
    // closing signal ended the run: then nothing waits for the reader.
    void FinishEcho() {
        for (NonBlockingOutput* output : {&lines_, &diagnostics_}) {
            if (closingSignals_.Arrived()) {
                output->Finish();
            } else {
                output->FinishWaiting(closingSignals_.Descriptor());
            }
        }
    }

    void End(int status) {
        status_ = status;
        QCoreApplication::exit(Status());
    }

    // The accesses the program's processes put into the shared ring, into
    // the module; looked for every 4 ms while they come, less often
    // while none do. Shared memory that no library wrote ends the run.
    void TakeShared() {
        if (sharedBroken_) {
            return;
        }
        const auto taken = shared_.Take(
            MonotonicNs() - powerOnNs_ + LatestAccessAheadNs,
            [this](const virtualport::SharedAccess& access) { dispatcher_.CarryShared(access); });
        if (taken.count > 0) {
            trace_.Flush();
        }
        takeTimer_.setInterval(taken.count > 0
                                   ? FastestTake
                                   : std::min(takeTimer_.intervalAsDuration() * 2, SlowestTake));
        if (taken.broken) {
            sharedBroken_ = true;
            diagnostics_.Stream() << "veldrin-sim: " << *taken.broken << "\n" << std::flush;
            Terminate();
        }
    }

    // A trace cut short, or shared memory that no library wrote, ends the
    // run with status 1, whatever the program gave.
    [[nodiscard]] int Status() const { return trace_.Failed() || sharedBroken_ ? 1 : status_; }

    ProgramCommand command_;
    virtualport::ProgramLaunch launch_;
    ClosingSignals& closingSignals_;
    // The module counts its own time from its creation on the system's
    // monotonic clock, which is the programs' too: powerOnNs_ is read just
    // before it, so the two time bases meet.
    std::int64_t powerOnNs_;
    MonotonicCounter counter_;
    module::EmulatedModule module_;
    EnablePulses pulses_;
    TraceSession trace_;
    ModuleChanges changes_;
    ProgramWindow window_;
    NonBlockingOutput lines_;
    // The timing reports and the summary: a slow reader of standard error
    // never holds the window, and with it the program, up.
    NonBlockingOutput diagnostics_;
    VisibleTextEcho echo_;
    virtualport::LinkDispatcher dispatcher_;
    virtualport::LinkServer server_;
    // In the link's folder: it goes before the folder does.
    virtualport::SharedPortRegion shared_;
    QTimer takeTimer_;
    bool sharedBroken_ = false;
    virtualport::ProgramProcess program_;
    QTimer killTimer_;
    DisplayLossWatch displayLoss_;
    bool started_ = false;
    bool notRun_ = false;
    bool displayGone_ = false;
    std::optional<virtualport::ProgramEnd> end_;
    std::map<std::string, std::int64_t> devicesOpened_;
    int status_ = 0;
};

} // namespace

int RunProgramOnModule(char* argv[], const std::vector<std::string>& arguments,
                       ClosingSignals& closingSignals) {
    const auto commandLine = ParseProgramCommandLine(arguments);
    if (!commandLine.command) {
        (commandLine.exitStatus == 0 ? std::cout : std::cerr) << commandLine.message << std::flush;
        return commandLine.exitStatus;
    }
    const ProgramCommand& command = *commandLine.command;
    const std::string& name = command.program.front();
    const virtualport::ProgramFile file = virtualport::FindProgram(name, std::getenv("PATH"));
    if (!file.path) {
        std::cerr << file.message << std::flush;
        return file.exitStatus;
    }
    if (const auto why = virtualport::WhyNoPreload(name, *file.path)) {
        std::cerr << *why << "\n" << std::flush;
        return virtualport::NotExecutableStatus;
    }
    std::string message;
    const auto library = virtualport::FindPortLibrary(message);
    if (!library) {
        std::cerr << message << std::flush;
        return 1;
    }
    try {
        virtualport::ProgramLaunch launch{name,
                                          *file.path,
                                          command.program,
                                          {},
                                          virtualport::PortPermissionFilter(),
                                          virtualport::RealPortDevices("/proc/self/mountinfo")};
        int qtArgc = 1; // the command line is the simulator's own: Qt sees none of it
        const auto application = StartApplication(qtArgc, argv, "veldrin-sim");
        QGuiApplication::setDesktopFileName(QStringLiteral("veldrin-sim"));
        ProgramRun run(command, std::move(launch), *library, closingSignals);
        return run.Exec();
    } catch (const std::exception& error) {
        std::cerr << "veldrin-sim: " << error.what() << "\n" << std::flush;
        return 1;
    }
}

} // namespace veldrin::sim
