/*
 * Runs the window's messages on the test's own thread: posted keys wait in the queue until Pump
 * handles them, so their effects are complete when PressKey returns.
 */
#include "tests/panel/win32/Win32PanelFixture.h"

namespace veldrin::testing {

Win32PanelUnderTest::~Win32PanelUnderTest() {
    // A closing posts WM_QUIT; the next test starts with an empty queue.
    Pump();
}

int Win32PanelUnderTest::Pump() {
    int quit = -1;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        if (message.message == WM_QUIT) {
            quit = static_cast<int>(message.wParam);
            // Draining goes on after the quit message, so nothing queued behind it is left over.
            continue;
        }
        if (!window.HandleKey(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return quit;
}

void Win32PanelUnderTest::PressKey(UINT key) {
    const HWND focused = ::GetFocus();
    // The scan code fills lParam from bit 16; the release adds bit 30, previously down, and bit
    // 31, going up.
    const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    ::PostMessageW(focused, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageW(focused, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
    Pump();
}

Box PlaceInWindow(HWND control) {
    RECT rect;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace veldrin::testing
