#pragma once

#include "tests/support/TestRig.h"

#include "panel/win32/frmMain.h"

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace veldrin::testing {

// The Win32 panel on a test rig; an error that would end the program is
// recorded instead of shown in a modal box.
struct Win32PanelUnderTest : TestRig {
    std::vector<std::string> reported;
    frmMain window{port,
                   counter,
                   {Clock(), Windows1252()},
                   [this](const std::string& message, HWND) { reported.push_back(message); }};

    ~Win32PanelUnderTest();

    // The load as the program runs it, its writes then forgotten.
    void Load() {
        window.Form_Load();
        port.Clear();
    }

    [[nodiscard]] HWND Control(const char* name) const { return window.Control(name); }

    // Handles every message waiting for this thread as the program's loop
    // does, the panel's keys first. Returns the exit status of a WM_QUIT met
    // on the way, or -1.
    int Pump();

    // Posts a key's press and release to the focused control, as the
    // keyboard would, and handles them.
    void PressKey(UINT key);
};

// A rectangle as a value that tests compare and print.
struct Box {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    friend bool operator==(const Box&, const Box&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Box& box) {
        return out << "(" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom
                   << ")";
    }
};

// The control's place in its window's client area.
Box PlaceInWindow(HWND control);

} // namespace veldrin::testing
