#pragma once

#include <windows.h>

namespace veldrin {

// The window procedure of a window that an object owns: the object passed as
// CreateWindowExW's last argument is kept in the window's user data from
// WM_NCCREATE on and given each message through Owner::Route, which must let
// no exception out (none may cross into Windows). Before WM_NCCREATE and
// after WM_NCDESTROY, Windows' default handling. Owner::Attach learns the
// window's handle at WM_NCCREATE, before CreateWindowExW returns it.
template <typename Owner>
LRESULT CALLBACK OwnedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* owner =
            static_cast<Owner*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        owner->Attach(window);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    }
    auto* owner = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return owner->Route(message, wParam, lParam);
}

} // namespace veldrin
