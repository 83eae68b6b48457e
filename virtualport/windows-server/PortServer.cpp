#include "virtualport/windows-server/PortServer.h"

#include "platform/windows/FatalErrorBox.h"
#include "platform/windows/OwnedWindowProcedure.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsErrorText.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace veldrin::virtualport {

namespace {

constexpr wchar_t WindowClass[] = L"VeldrinPortServer";
constexpr UINT CallsArrived = WM_APP + 1;
// How often the thread looks into the shared ring while a program runs.
constexpr DWORD RingLookMs = 1;

// The file name of the program at the pipe's other end, as the summary
// names it.
std::string ClientProgram(HANDLE pipe) {
    ULONG id = 0;
    if (::GetNamedPipeClientProcessId(pipe, &id) == FALSE) {
        return "the program";
    }
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return "the program";
    }
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const BOOL named = ::QueryFullProcessImageNameW(process, 0, path, &length);
    ::CloseHandle(process);
    if (named == FALSE) {
        return "the program";
    }
    const std::wstring_view full(path, length);
    return Utf8Of(full.substr(full.find_last_of(L"\\/") + 1));
}

} // namespace

PortServer::PortServer(CallHandler handler, EndHandler ended, SharedCalls& shared)
    : handler_(std::move(handler)), ended_(std::move(ended)), shared_(shared) {
    // One instance: a second program waits its turn rather than mixing its
    // writes with the first one's on one module. FIRST_PIPE_INSTANCE: a
    // second serving simulator finds the name taken.
    pipe_ = ::CreateNamedPipeW(
        virtualport::PipeName,
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096,
        0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        throw std::runtime_error(
            error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY
                ? std::string("another veldrin-sim.exe --serve is already running: close it, or "
                              "let the port libraries use that one")
                : "Windows could not make the port libraries' pipe: " + WindowsErrorText(error));
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = OwnedWindowProcedure<PortServer>;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClass;
    ::RegisterClassExW(&windowClass);
    // A message-only window: it takes the thread's posts in the window
    // thread's loop, also while a message box runs one of its own.
    window_ = ::CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), this);
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ioDone_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (window_ == nullptr || stop_ == nullptr || ioDone_ == nullptr) {
        const DWORD error = ::GetLastError();
        Release();
        throw std::runtime_error("Windows could not set up the port libraries' server: " +
                                 WindowsErrorText(error));
    }
    thread_ = std::thread([this] { Serve(); });
}

PortServer::~PortServer() {
    Release();
}

void PortServer::Release() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    answered_.notify_all();
    if (stop_ != nullptr) {
        ::SetEvent(stop_);
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (HANDLE handle : {stop_, ioDone_}) {
        if (handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
    stop_ = ioDone_ = nullptr;
    if (pipe_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }
    if (window_ != nullptr) {
        // Detach forgets the handle.
        ::DestroyWindow(window_);
    }
}

void PortServer::NotifyRing() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!notified_) {
        notified_ = true;
        ::PostMessageW(window_, CallsArrived, 0, 0);
    }
}

void PortServer::CarryOutArrived() {
    // The ring first: what a program left there comes before its end and
    // before the next one's Hello, and a program's calls there come after
    // its own Hello.
    const auto carry = [this](const virtualport::PortCall& call) {
        static_cast<void>(handler_(call));
    };
    if (const auto broken = shared_.Take(carry)) {
        Stop((*broken + "; the run ends").c_str());
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    notified_ = false;
    while (!arrived_.empty()) {
        const Arrival arrival = arrived_.front();
        arrived_.pop_front();
        lock.unlock();
        if (arrival.endedProgram) {
            ended_(*arrival.endedProgram);
            lock.lock();
            continue;
        }
        const virtualport::PortCall& call = arrival.call;
        const std::uint32_t answer = handler_(call);
        lock.lock();
        if (call.kind == virtualport::CallKind::Read) {
            answer_ = answer;
            answered_.notify_all();
        }
    }
}

void PortServer::Serve() {
    while (::WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = ioDone_;
        ::ResetEvent(ioDone_);
        const BOOL connected = ::ConnectNamedPipe(pipe_, &overlapped);
        DWORD ignored = 0;
        if (connected == FALSE && ::GetLastError() == ERROR_PIPE_CONNECTED) {
            // The program opened the pipe between two waits: connected already.
        } else if (!Finish(connected, overlapped, ignored)) {
            if (::WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0) {
                return;
            }
            ::DisconnectNamedPipe(pipe_);
            continue;
        }
        const std::string program = ClientProgram(pipe_);
        ServeOneProgram();
        // What the program left in the ring is carried out before its end.
        shared_.EndServing();
        Arrive({{}, program});
        ::DisconnectNamedPipe(pipe_);
    }
}

void PortServer::Arrive(Arrival arrival) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!arrival.endedProgram && arrival.call.kind == virtualport::CallKind::Read) {
        answer_.reset();
    }
    arrived_.push_back(std::move(arrival));
    if (!notified_) {
        notified_ = true;
        ::PostMessageW(window_, CallsArrived, 0, 0);
    }
}

void PortServer::ServeOneProgram() {
    virtualport::PortCall call;
    while (ReadCall(call)) {
        Arrive({call, std::nullopt});
        if (call.kind == virtualport::CallKind::Read) {
            std::unique_lock<std::mutex> lock(mutex_);
            answered_.wait(lock, [this] { return answer_.has_value() || stopping_; });
            if (stopping_) {
                return;
            }
            const std::uint32_t answer = *answer_;
            lock.unlock();
            if (!WriteAnswer(answer)) {
                return;
            }
        }
    }
}

bool PortServer::Finish(BOOL started, OVERLAPPED& overlapped, DWORD& transferred) {
    if (started == FALSE && ::GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    const HANDLE waits[] = {overlapped.hEvent, stop_};
    DWORD waited = WAIT_TIMEOUT;
    while ((waited = ::WaitForMultipleObjects(2, waits, FALSE, RingLookMs)) == WAIT_TIMEOUT) {
        // The program runs: its calls in the shared ring go to the window thread.
        if (shared_.Waiting()) {
            NotifyRing();
        }
    }
    if (waited != WAIT_OBJECT_0) {
        ::CancelIo(pipe_);
        ::GetOverlappedResult(pipe_, &overlapped, &transferred, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe_, &overlapped, &transferred, FALSE) != FALSE;
}

bool PortServer::ReadCall(virtualport::PortCall& call) {
    auto* bytes = reinterpret_cast<char*>(&call);
    DWORD have = 0;
    while (have < sizeof call) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = ioDone_;
        ::ResetEvent(ioDone_);
        DWORD got = 0;
        const BOOL started =
            ::ReadFile(pipe_, bytes + have, sizeof call - have, nullptr, &overlapped);
        if (!Finish(started, overlapped, got) || got == 0) {
            return false; // the program has closed its end, or the run ends
        }
        have += got;
    }
    return true;
}

bool PortServer::WriteAnswer(std::uint32_t answer) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = ioDone_;
    ::ResetEvent(ioDone_);
    DWORD written = 0;
    const BOOL started = ::WriteFile(pipe_, &answer, sizeof answer, nullptr, &overlapped);
    return Finish(started, overlapped, written) && written == sizeof answer;
}

void PortServer::Attach(HWND window) {
    window_ = window;
}

std::optional<LRESULT> PortServer::OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (message != CallsArrived) {
        return std::nullopt;
    }
    CarryOutArrived();
    return 0;
}

void PortServer::Detach() {
    window_ = nullptr;
}

void PortServer::Stop(const char* reason) {
    // An error from the module ends the program with its message.
    Win32MessageBoxErrorReporter()(std::string("veldrin-sim stopped: ") + reason, nullptr);
    ::PostQuitMessage(1);
}

} // namespace veldrin::virtualport
