#pragma once

#include "virtualport/wire/PortCall.h"

#include <windows.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace veldrin::virtualport {

// The serving end of the libraries' pipe, as veldrin-sim.exe --serve makes
// it: on a thread of its own it takes the calls of one connection, the
// library's, and answers every read with `answer`.
class PipeServer {
public:
    explicit PipeServer(std::uint32_t answer)
        : pipe_(::CreateNamedPipeW(PipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                   0, nullptr)) {
        if (pipe_ != INVALID_HANDLE_VALUE) {
            thread_ = std::thread([this, answer] { Serve(answer); });
        }
    }
    ~PipeServer() {
        Finish();
        if (pipe_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(pipe_);
        }
    }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    [[nodiscard]] bool Serving() const { return pipe_ != INVALID_HANDLE_VALUE; }

    // Every record that came, Hello first, once the library has let the pipe
    // go (FreeLibrary).
    [[nodiscard]] std::vector<PortCall> Calls() {
        Finish();
        return calls_;
    }

private:
    void Serve(std::uint32_t answer) {
        // A library that wrote and let go before the wait for it began has
        // left its records in the pipe all the same (ERROR_NO_DATA).
        if (::ConnectNamedPipe(pipe_, nullptr) == FALSE &&
            ::GetLastError() != ERROR_PIPE_CONNECTED && ::GetLastError() != ERROR_NO_DATA) {
            return;
        }
        PortCall call;
        while (ReadWhole(call)) {
            calls_.push_back(call);
            DWORD written = 0;
            if (call.kind == CallKind::Read &&
                ::WriteFile(pipe_, &answer, sizeof answer, &written, nullptr) == FALSE) {
                return;
            }
        }
    }

    // One record, which a byte pipe may hand over in parts.
    bool ReadWhole(PortCall& call) {
        auto* bytes = reinterpret_cast<char*>(&call);
        DWORD have = 0;
        while (have < sizeof call) {
            DWORD got = 0;
            if (::ReadFile(pipe_, bytes + have, sizeof call - have, &got, nullptr) == FALSE ||
                got == 0) {
                return false;
            }
            have += got;
        }
        return true;
    }

    // A library that made no call never connected: a connection of the
    // test's own, closed at once, ends the wait for one.
    void Finish() {
        if (!thread_.joinable()) {
            return;
        }
        const HANDLE nobody = ::CreateFileW(PipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        if (nobody != INVALID_HANDLE_VALUE) {
            ::CloseHandle(nobody);
        }
        thread_.join();
    }

    HANDLE pipe_;
    std::vector<PortCall> calls_;
    std::thread thread_;
};

} // namespace veldrin::virtualport
