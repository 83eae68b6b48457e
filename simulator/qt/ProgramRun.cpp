#include "simulator/qt/ProgramRun.h"

#include "simulator/core/EnablePulses.h"
#include "simulator/core/GtkWaveSaveFile.h"
#include "simulator/core/ProgramCommand.h"
#include "simulator/qt/ModuleChanges.h"
#include "simulator/qt/ModuleWindow.h"
#include "simulator/qt/NonBlockingOutput.h"
#include "simulator/qt/TraceFile.h"
#include "simulator/qt/VisibleTextEcho.h"
#include "virtualport/linux-server/LinkDispatcher.h"
#include "virtualport/linux-server/LinkServer.h"
#include "virtualport/linux-server/PortLibrary.h"
#include "virtualport/linux-server/PortPermissionFilter.h"
#include "virtualport/linux-server/ProgramFile.h"
#include "virtualport/linux-server/RunSummary.h"

#include "virtualport/wire/LinkProtocol.h"

#include "module/EmulatedModule.h"
#include "module/TimedPort.h"
#include "module/TimingRules.h"
#include "module/Wiring.h"
#include "panel/qt/StartApplication.h"
#include "platform/linux/ClosingSignals.h"
#include "platform/linux/MonotonicCounter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veldrin::sim {

namespace {

// A program that does not end on SIGTERM gets SIGKILL after this long.
constexpr std::chrono::seconds TerminateGrace{3};

std::int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The module's port for the program, watching E through the cable on the
// way: the shortest pulse and gap of the summary.
class WatchedPort final : public module::TimedPort {
public:
    WatchedPort(module::TimedPort& port, const module::Wiring& wiring)
        : port_(port), wiring_(wiring) {}

    void Write(module::PortRegister reg, std::uint8_t value, std::int64_t timeNs) override {
        port_.Write(reg, value, timeNs);
        if (reg == module::PortRegister::Data) {
            data_ = value;
        } else if (reg == module::PortRegister::Control) {
            control_ = value;
        }
        const module::PinLevels pins{data_, module::ControlPinsFor(control_),
                                     (control_ & module::ControlDataInputBit) != 0};
        pulses_.Observe(timeNs, LinesOn(wiring_, pins).enable);
    }

    std::uint8_t Read(module::PortRegister reg, std::int64_t timeNs) override {
        return port_.Read(reg, timeNs);
    }

    [[nodiscard]] const EnablePulses& Pulses() const { return pulses_; }

private:
    module::TimedPort& port_;
    const module::Wiring& wiring_;
    std::uint8_t data_ = 0x00;
    std::uint8_t control_ = module::InvertedControlBits;
    EnablePulses pulses_;
};

// The environment of the program: the caller's, with the port library in
// front of any library already preloaded and the link's settings.
std::vector<std::string> ProgramEnvironment(const ProgramCommand& command,
                                            const std::string& library,
                                            const std::string& socketPath) {
    std::vector<std::string> environment;
    std::string preload = library;
    const auto named = [](const char* entry, const char* name) {
        const std::size_t length = std::strlen(name);
        return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (named(*entry, "LD_PRELOAD")) {
            const std::string others = std::strchr(*entry, '=') + 1;
            if (!others.empty()) {
                preload += ":" + others;
            }
        } else if (!named(*entry, virtualport::SocketVariable) &&
                   !named(*entry, virtualport::DeviceVariable) &&
                   !named(*entry, virtualport::BaseVariable) &&
                   !named(*entry, virtualport::GrantVariable)) {
            environment.emplace_back(*entry);
        }
    }
    std::ostringstream base;
    base << "0x" << std::hex << command.base;
    environment.push_back("LD_PRELOAD=" + preload);
    environment.push_back(std::string(virtualport::SocketVariable) + "=" + socketPath);
    environment.push_back(std::string(virtualport::DeviceVariable) + "=" + command.device);
    environment.push_back(std::string(virtualport::BaseVariable) + "=" + base.str());
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// What the child reports through its pipe when it cannot become the
// program: at which step, and the errno.
struct StartFailure {
    enum Step : int { Filter, Exec } step = Exec;
    int error = 0;
};

class ProgramRun : public QObject {
public:
    ProgramRun(const ProgramCommand& command, std::string path, std::string library,
               std::vector<sock_filter> filter, ClosingSignals& closingSignals)
        : command_(command), path_(std::move(path)), library_(std::move(library)),
          filter_(std::move(filter)), powerOnNs_(MonotonicNs()),
          module_(counter_, command.sim.module),
          port_(module_.ProgramPort(), module_.Options().wiring), changes_(module_),
          window_(module_, changes_), lines_(STDOUT_FILENO),
          echo_(module_, changes_, lines_.Stream(), std::cerr), closingSignals_(closingSignals),
          signalNotifier_(closingSignals.Descriptor(), QSocketNotifier::Read),
          dispatcher_(port_, powerOnNs_), server_(dispatcher_) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        window_.installEventFilter(this);
        // Each batch's part of the trace reaches the file, so a run ended by
        // a signal leaves all that the module took.
        connect(&server_, &virtualport::LinkServer::Carried, this, [this] { FlushTrace(); });
        // A closing signal closes the module window, which ends the program
        // first and then the run.
        connect(&signalNotifier_, &QSocketNotifier::activated, this, [this] {
            closingSignals_.Take();
            window_.close();
        });
    }

    ~ProgramRun() override {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (pidfd_ >= 0) {
            ::close(pidfd_);
        }
    }

    int Exec() {
        if (command_.sim.vcdPath) {
            try {
                trace_.emplace(*command_.sim.vcdPath);
            } catch (const TraceFile::Unavailable& unavailable) {
                std::cerr << unavailable.what() << std::endl;
                return 1;
            }
            module_.StartTrace(trace_->Stream());
            // A file that takes nothing (a full disk, /dev/full) shows
            // before the program runs.
            FlushTrace();
            if (traceFailed_) {
                return 1;
            }
        }
        window_.show();
        // The module is powered before the program runs, as one wired to a
        // running PC is: its power-on reset is over by the program's first write.
        const auto sincePower = std::chrono::nanoseconds(MonotonicNs() - powerOnNs_);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(module::limit::PowerOnNs) - sincePower);
        QTimer::singleShot(std::max<std::chrono::milliseconds::rep>(wait.count() + 1, 0), this,
                           [this] { Start(); });
        const int status = QCoreApplication::exec();
        if (trace_) {
            module_.StopTrace();
            FlushTrace();
            if (!traceFailed_) {
                WriteGtkWaveSaveFile(*command_.sim.vcdPath);
            }
        }
        return traceFailed_ ? 1 : status;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Close) {
            if (child_ > 0) {
                Terminate();
            } else {
                QCoreApplication::exit(traceFailed_ ? 1 : status_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Start() {
        auto arguments = command_.program;
        auto argv = Pointers(arguments);
        auto environment = ProgramEnvironment(command_, library_, server_.SocketPath());
        auto envp = Pointers(environment);
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            std::cerr << "veldrin-sim: cannot start " << command_.program.front()
                      << ": pipe: " << std::strerror(errno) << "\n";
            End(1);
            return;
        }
        const pid_t simulator = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            BecomeProgram(simulator, report[1], argv.data(), envp.data());
        }
        ::close(report[1]);
        if (child < 0) {
            ::close(report[0]);
            std::cerr << "veldrin-sim: cannot start " << command_.program.front()
                      << ": fork: " << std::strerror(errno) << "\n";
            End(1);
            return;
        }
        child_ = child;
        StartFailure failure;
        ssize_t got = 0;
        do {
            got = ::read(report[0], &failure, sizeof failure);
        } while (got < 0 && errno == EINTR);
        ::close(report[0]);
        if (got == sizeof failure) {
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
            ReportStartFailure(failure);
            return;
        }
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
        if (pidfd_ >= 0) {
            auto* notifier = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
                notifier->setEnabled(false);
                Ended();
            });
        } else {
            // A kernel without pidfds: look every few milliseconds.
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this] { Ended(); });
            poll->start(5);
        }
    }

    // In the forked child: system calls alone until exec, as another
    // thread of the simulator may hold a lock of the C library.
    [[noreturn]] void BecomeProgram(pid_t simulator, int report, char** argv, char** envp) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        // Ignored by veldrin-sim itself, and an ignored signal stays ignored
        // across exec.
        ::sigaction(SIGPIPE, &fallback, nullptr);
        ::sigaction(SIGXFSZ, &fallback, nullptr);
        // A veldrin-sim that is killed takes the program with it, which
        // would otherwise write into a link that nobody reads.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != simulator) {
            ::_exit(1); // it went before the request took hold
        }
        StartFailure failure;
        if (const int error = virtualport::InstallFilter(filter_); error != 0) {
            failure = {StartFailure::Filter, error};
        } else {
            ::execve(path_.c_str(), argv, envp);
            failure = {StartFailure::Exec, errno};
        }
        static_cast<void>(::write(report, &failure, sizeof failure));
        ::_exit(failure.error == ENOENT ? virtualport::NotFoundStatus
                                        : virtualport::NotExecutableStatus);
    }

    void ReportStartFailure(const StartFailure& failure) {
        const std::string& name = command_.program.front();
        if (failure.step == StartFailure::Filter) {
            std::cerr << "veldrin-sim: cannot start " << name
                      << ": the kernel refused the seccomp filter that keeps it off the real "
                         "I/O ports ("
                      << std::strerror(failure.error)
                      << "); a kernel built with CONFIG_SECCOMP_FILTER is needed\n";
            End(virtualport::NotExecutableStatus);
            return;
        }
        std::cerr << "veldrin-sim: " << name << ": " << std::strerror(failure.error) << "\n";
        End(failure.error == ENOENT ? virtualport::NotFoundStatus
                                    : virtualport::NotExecutableStatus);
    }

    void Ended() {
        int status = 0;
        if (child_ <= 0 || ::waitpid(child_, &status, WNOHANG) != child_) {
            return;
        }
        child_ = -1;
        killTimer_.stop();
        // Whatever the program sent before it ended is still in the sockets.
        server_.TakeAll();
        changes_.OperationFinished();
        FlushTrace();
        virtualport::RunFigures figures;
        figures.program = command_.program.front();
        if (WIFSIGNALED(status)) {
            figures.signal = WTERMSIG(status);
            status_ = 128 + WTERMSIG(status);
        } else {
            figures.exitStatus = WEXITSTATUS(status);
            status_ = WEXITSTATUS(status);
        }
        figures.writes = dispatcher_.Writes();
        figures.droppedWrites = dispatcher_.DroppedWrites();
        figures.violations = module_.Violations();
        figures.shortestPulseNs = port_.Pulses().ShortestPulseNs();
        figures.shortestGapNs = port_.Pulses().ShortestGapNs();
        figures.enableLeftHigh = port_.Pulses().High();
        std::cerr << virtualport::RunSummary(figures) << std::flush;
        if (command_.keepOpen && window_.isVisible()) {
            std::cerr << "veldrin-sim: the module window stays open; close it to end\n"
                      << std::flush;
            return;
        }
        End(traceFailed_ ? 1 : status_);
    }

    void Terminate() {
        if (child_ <= 0 || killTimer_.isActive()) {
            return;
        }
        ::kill(child_, SIGTERM);
        killTimer_.setSingleShot(true);
        connect(&killTimer_, &QTimer::timeout, this, [this] {
            if (child_ > 0) {
                ::kill(child_, SIGKILL);
            }
        });
        killTimer_.start(TerminateGrace);
    }

    void End(int status) {
        status_ = status;
        QCoreApplication::exit(status);
    }

    void FlushTrace() {
        if (!trace_ || traceFailed_ || trace_->Flush()) {
            return;
        }
        traceFailed_ = true;
        std::cerr << TraceWriteFailureMessage(*command_.sim.vcdPath, trace_->Error()) << std::endl;
        Terminate();
    }

    ProgramCommand command_;
    std::string path_;
    std::string library_;
    std::vector<sock_filter> filter_;
    // The module counts its own time from its creation on the system's
    // monotonic clock, which is the programs' too: powerOnNs_ is read just
    // before it, so the two time bases meet.
    std::int64_t powerOnNs_;
    MonotonicCounter counter_;
    std::optional<TraceFile> trace_;
    module::EmulatedModule module_;
    WatchedPort port_;
    ModuleChanges changes_;
    ModuleWindow window_;
    NonBlockingOutput lines_;
    VisibleTextEcho echo_;
    ClosingSignals& closingSignals_;
    QSocketNotifier signalNotifier_;
    virtualport::LinkDispatcher dispatcher_;
    virtualport::LinkServer server_;
    pid_t child_ = -1;
    int pidfd_ = -1;
    QTimer killTimer_;
    int status_ = 0;
    bool traceFailed_ = false;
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
        auto filter = virtualport::PortPermissionFilter();
        int qtArgc = 1; // the command line is the simulator's own: Qt sees none of it
        const auto application = StartApplication(qtArgc, argv, "veldrin-sim");
        QGuiApplication::setDesktopFileName(QStringLiteral("veldrin-sim"));
        ProgramRun run(command, *file.path, *library, std::move(filter), closingSignals);
        return run.Exec();
    } catch (const std::exception& error) {
        std::cerr << "veldrin-sim: " << error.what() << "\n" << std::flush;
        return 1;
    }
}

} // namespace veldrin::sim
