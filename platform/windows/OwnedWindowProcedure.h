#pragma once

#include <windows.h>

#include <exception>
#include <optional>

namespace veldrin {

// The window procedure of a window that an object owns. The object passed as
// CreateWindowExW's last argument is kept in the window's user data from
// WM_NCCREATE to WM_NCDESTROY, and in between
// - Owner::Attach(HWND) learns the window's handle at WM_NCCREATE, before
//   CreateWindowExW returns it;
// - Owner::OnMessage(UINT, WPARAM, LPARAM) is given every message and returns
//   its result, or std::nullopt for Windows' default handling;
// - Owner::Detach() runs at WM_NCDESTROY, the window's last message, after
//   which the handle names no window: the owner forgets it there;
// - Owner::Stop(const char* reason) runs when an exception leaves OnMessage,
//   with the exception's text, for the owner to show and end the program: no
//   exception may cross into Windows. The message is then answered with 0.
// Before WM_NCCREATE and after WM_NCDESTROY, Windows' default handling.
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
        owner->Detach();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        if (const std::optional<LRESULT> result = owner->OnMessage(message, wParam, lParam)) {
            return *result;
        }
    } catch (const std::exception& exception) {
        owner->Stop(exception.what());
        return 0;
    } catch (...) {
        owner->Stop("an error of unknown kind was raised.");
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace veldrin
