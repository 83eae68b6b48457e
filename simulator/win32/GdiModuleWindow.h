#pragma once

#include "simulator/core/CursorBlink.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace veldrin::module {
class EmulatedModule;
}

namespace veldrin::sim {

// The simulated hardware beside the panel as a native window: the module's
// glass, drawn with GDI from the pixels simulator/core makes for the
// module's state, and one status line under it. It may be moved or closed
// without ending the program. It learns of the module's changes through the
// module's change listener: the first change of a display operation posts
// it a message, which the message loop hands it once the handler that drives
// the port has returned, ahead of the next click's input, so each operation
// is drawn, and reported to `changed`, on its own.
class GdiModuleWindow {
public:
    struct Behaviour {
        // Closing the window ends the run (the simulator's only window) rather
        // than hiding it beside the panel.
        bool closingEnds = false;
        // `changed` runs once the module has been left alone this long, in
        // milliseconds, rather than after each change's message: the calls of
        // another program come with no operation's end to tell.
        unsigned quietMs = 0;
    };

    // Throws std::runtime_error when Windows cannot make the window. The
    // window is created hidden.
    GdiModuleWindow(module::EmulatedModule& module, std::function<void()> changed,
                    Behaviour behaviour);
    ~GdiModuleWindow();

    GdiModuleWindow(const GdiModuleWindow&) = delete;
    GdiModuleWindow& operator=(const GdiModuleWindow&) = delete;

    [[nodiscard]] HWND Handle() const { return window_; }
    [[nodiscard]] const std::wstring& StatusText() const { return status_; }

    // Shows the window beside `panel` on the panel's monitor, covering no part
    // of it, frames included; with no panel, centred on the primary monitor.
    void ShowBeside(HWND panel);
    // The same once the message loop runs: after the panel's load, which
    // shows the panel only when it succeeds.
    void ShowBesideOnceRunning(HWND panel);

    // For OwnedWindowProcedure.
    void Attach(HWND window);
    std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Detach();
    void Stop(const char* reason);

private:
    // The font and the scale for a monitor of `dpi`.
    void UseDpi(UINT dpi);
    void Refresh();
    // Sizes the client area to the glass and the status line under it.
    void Fit();
    void Paint();
    [[nodiscard]] RECT StatusRect(HDC dc) const;

    module::EmulatedModule& module_;
    std::function<void()> changed_;
    Behaviour behaviour_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
    std::wstring status_;
    bool changePending_ = false;
    glass::CursorBlink blink_;
};

} // namespace veldrin::sim
