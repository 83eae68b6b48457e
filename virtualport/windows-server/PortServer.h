#pragma once

#include "virtualport/windows-server/SharedCalls.h"
#include "virtualport/wire/PortCall.h"

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace veldrin::virtualport {

// The serving end of the emulated port libraries' pipe: a thread takes each
// program's calls, one program at a time, and hands them in order to the
// window thread, which carries each out and gives a read its answer. A
// library that shares the memory (SharedCalls) sends its Hello alone down
// the pipe, and the thread looks for its calls in the ring every
// millisecond while the program runs. The module is touched by the window
// thread alone, between its messages, so the windows and the echo read it
// as they do in the panel's own run. When a program closes its end of the
// pipe (it ended, or let go of the library), the window thread is told so
// after the last of its calls, with the program's file name.
class PortServer {
public:
    // Gives the answer to a read; a write's result is not used.
    using CallHandler = std::function<std::uint32_t(const virtualport::PortCall&)>;
    using EndHandler = std::function<void(const std::string& program)>;

    // Throws std::runtime_error when the pipe cannot be made, above all when
    // another veldrin-sim.exe serves already.
    PortServer(CallHandler handler, EndHandler ended, SharedCalls& shared);
    ~PortServer();

    PortServer(const PortServer&) = delete;
    PortServer& operator=(const PortServer&) = delete;

    // For OwnedWindowProcedure.
    void Attach(HWND window);
    std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();
    void Stop(const char* reason);

private:
    // A call, or a program's end, as it comes to the window thread.
    struct Arrival {
        virtualport::PortCall call;
        std::optional<std::string> endedProgram;
    };

    // Stops the thread and gives back what the server holds.
    void Release();
    // On the window thread: every call that has come, in order.
    void CarryOutArrived();
    // On the server thread.
    void Serve();
    void ServeOneProgram();
    void Arrive(Arrival arrival);
    // A message to the window thread that calls wait in the ring, unless one
    // is on its way.
    void NotifyRing();
    // Waits for an overlapped operation; false when stopping or the pipe broke.
    bool Finish(BOOL started, OVERLAPPED& overlapped, DWORD& transferred);
    bool ReadCall(virtualport::PortCall& call);
    bool WriteAnswer(std::uint32_t answer);

    CallHandler handler_;
    EndHandler ended_;
    SharedCalls& shared_;
    HWND window_ = nullptr;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE stop_ = nullptr; // set to end the thread's waits
    HANDLE ioDone_ = nullptr;

    std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<Arrival> arrived_;
    bool notified_ = false; // a message to carry them out is on its way
    std::optional<std::uint32_t> answer_;
    bool stopping_ = false;

    std::thread thread_;
};

} // namespace veldrin::virtualport
