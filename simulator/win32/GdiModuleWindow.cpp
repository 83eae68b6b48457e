#include "simulator/win32/GdiModuleWindow.h"

#include "simulator/core/FramePlacement.h"
#include "simulator/core/GlassPixels.h"
#include "simulator/core/StatusLine.h"

#include "panel/core/PanelLayout.h"
#include "panel/win32/DpiScaling.h"
#include "panel/win32/PanelResources.h"
#include "platform/windows/FatalErrorBox.h"
#include "platform/windows/OwnedWindowProcedure.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsErrorText.h"

#include "module/EmulatedModule.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace veldrin::sim {

namespace {

constexpr wchar_t WindowClass[] = L"VeldrinModuleWindow";
constexpr wchar_t Caption[] = L"HD44780 module (simulated)";
// Posted by the change listener; handled once the running operation is done.
constexpr UINT ModuleChanged = WM_APP + 1;
// Posted before the panel's message loop starts, so it comes once the panel
// is on screen, and never when its load failed.
constexpr UINT ShowBesidePanel = WM_APP + 2;
constexpr UINT_PTR BlinkTimer = 1;
constexpr UINT_PTR QuietTimer = 2;
// Around the glass and between it and the status line, at 96 dpi.
constexpr int Margin = 9;

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

Rect Frame(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

GdiModuleWindow::GdiModuleWindow(module::EmulatedModule& module, std::function<void()> changed,
                                 Behaviour behaviour)
    : module_(module), changed_(std::move(changed)), behaviour_(behaviour),
      blink_(module.Options().oscillatorKhz) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = OwnedWindowProcedure<GdiModuleWindow>;
    windowClass.hInstance = Instance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClass;
    windowClass.hIcon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(VELDRIN_PANEL_ICON));
    ::RegisterClassExW(&windowClass);

    // A fixed size: the module's width never changes.
    window_ = ::CreateWindowExW(
        0, WindowClass, Caption, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
        CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr, nullptr, Instance(), this);
    if (window_ == nullptr) {
        throw std::runtime_error("Windows could not make the module's window: " +
                                 WindowsErrorText(::GetLastError()));
    }
    const UINT dpi = ::GetDpiForWindow(window_);
    UseDpi(dpi == 0 ? LayoutDpi : dpi);

    module_.SetChangeListener([this] {
        if (!changePending_) {
            changePending_ = true;
            ::PostMessageW(window_, ModuleChanged, 0, 0);
        }
    });
    status_ = Utf16Of(StatusLine(module_));
    Fit();
}

GdiModuleWindow::~GdiModuleWindow() {
    module_.SetChangeListener({});
    if (window_ != nullptr) {
        ::DestroyWindow(window_);
    }
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
}

void GdiModuleWindow::ShowBeside(HWND panel) {
    RECT frame{};
    ::GetWindowRect(window_, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT panelFrame{};
    if (panel != nullptr) {
        ::GetWindowRect(panel, &panelFrame);
        ::GetMonitorInfoW(::MonitorFromWindow(panel, MONITOR_DEFAULTTONEAREST), &monitor);
        const FramePoint place =
            ModuleFramePlace(Frame(panelFrame), Frame(frame), Frame(monitor.rcWork));
        ::SetWindowPos(window_, nullptr, place.x, place.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // Serving: clear of the screen's middle, where the programs' windows
        // open, as beside a Veldrin panel there (its frame as this one's).
        ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT client{};
        ::GetClientRect(window_, &client);
        const int frameWidth = frame.right - frame.left - client.right;
        const int frameHeight = frame.bottom - frame.top - client.bottom;
        const FramePoint place =
            ServedModuleFramePlace(Scaled(veldrin::panel::ClientWidth, dpi_) + frameWidth,
                                   Scaled(veldrin::panel::ClientHeight, dpi_) + frameHeight,
                                   Frame(frame), Frame(monitor.rcWork));
        ::SetWindowPos(window_, nullptr, place.x, place.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Beside the panel, not in front of it: the panel keeps the focus.
    ::ShowWindow(window_, panel != nullptr ? SW_SHOWNOACTIVATE : SW_SHOW);
}

void GdiModuleWindow::UseDpi(UINT dpi) {
    dpi_ = dpi;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
    font_ = ::CreateFontIndirectW(&metrics.lfMessageFont);
}

void GdiModuleWindow::ShowBesideOnceRunning(HWND panel) {
    ::PostMessageW(window_, ShowBesidePanel, 0, reinterpret_cast<LPARAM>(panel));
}

void GdiModuleWindow::Refresh() {
    switch (blink_.Follow(module_)) {
    case glass::CursorBlink::TimerChange::Start:
        ::SetTimer(window_, BlinkTimer, static_cast<UINT>(blink_.TimerInterval().count()), nullptr);
        break;
    case glass::CursorBlink::TimerChange::Stop:
        ::KillTimer(window_, BlinkTimer);
        break;
    case glass::CursorBlink::TimerChange::Keep:
        break;
    }
    const std::wstring status = Utf16Of(StatusLine(module_));
    if (status != status_) {
        status_ = status;
        Fit();
    }
    ::InvalidateRect(window_, nullptr, FALSE);
}

RECT GdiModuleWindow::StatusRect(HDC dc) const {
    const glass::Size glass = glass::GlassSize(module_);
    const int margin = Scaled(Margin, dpi_);
    RECT text{margin, 2 * margin + Scaled(glass.height, dpi_), margin + Scaled(glass.width, dpi_),
              0};
    const HGDIOBJ previous = ::SelectObject(dc, font_);
    // A long timing report wraps under the glass instead of widening the window.
    RECT measured = text;
    ::DrawTextW(dc, status_.c_str(), static_cast<int>(status_.size()), &measured,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    text.bottom = measured.bottom;
    return text;
}

void GdiModuleWindow::Fit() {
    const HDC dc = ::GetDC(window_);
    const RECT status = StatusRect(dc);
    ::ReleaseDC(window_, dc);
    const int margin = Scaled(Margin, dpi_);
    RECT frame{0, 0, status.right + margin, status.bottom + margin};
    ::AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(::GetWindowLongW(window_, GWL_STYLE)),
                               FALSE, 0, dpi_);
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GdiModuleWindow::Paint() {
    PAINTSTRUCT paint{};
    const HDC dc = ::BeginPaint(window_, &paint);
    const glass::Pixels pixels = glass::GlassPixels(module_, blink_.BlockShown());
    // The pixels are 0xRRGGBB words, as a 32-bit DIB holds them; a negative
    // height puts the first row at the top.
    BITMAPINFO bitmap{};
    bitmap.bmiHeader.biSize = sizeof bitmap.bmiHeader;
    bitmap.bmiHeader.biWidth = pixels.size.width;
    bitmap.bmiHeader.biHeight = -pixels.size.height;
    bitmap.bmiHeader.biPlanes = 1;
    bitmap.bmiHeader.biBitCount = 32;
    bitmap.bmiHeader.biCompression = BI_RGB;
    const int margin = Scaled(Margin, dpi_);
    // Every dot stays a whole block of pixels at any scale.
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchDIBits(dc, margin, margin, Scaled(pixels.size.width, dpi_),
                    Scaled(pixels.size.height, dpi_), 0, 0, pixels.size.width, pixels.size.height,
                    pixels.rgb.data(), &bitmap, DIB_RGB_COLORS, SRCCOPY);

    RECT status = StatusRect(dc);
    const HGDIOBJ previous = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::FillRect(dc, &status, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawTextW(dc, status_.c_str(), static_cast<int>(status_.size()), &status,
                DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, previous);
    ::EndPaint(window_, &paint);
}

std::optional<LRESULT> GdiModuleWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ModuleChanged:
        changePending_ = false;
        Refresh();
        if (behaviour_.quietMs > 0) {
            // Started again at every change: it fires once the calls pause.
            ::SetTimer(window_, QuietTimer, behaviour_.quietMs, nullptr);
        } else {
            changed_();
        }
        return 0;
    case ShowBesidePanel:
        ShowBeside(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == BlinkTimer) {
            blink_.Tick();
            ::InvalidateRect(window_, nullptr, FALSE);
        } else if (wParam == QuietTimer) {
            ::KillTimer(window_, QuietTimer);
            changed_();
        }
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI: the glass and the status line
        // at the new scale, from the place Windows suggests.
        UseDpi(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Fit();
        ::InvalidateRect(window_, nullptr, TRUE);
        return 0;
    }
    case WM_CLOSE:
        ::ShowWindow(window_, SW_HIDE);
        // Otherwise only hidden: the panel and the module run on without it.
        if (behaviour_.closingEnds) {
            ::PostQuitMessage(0);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

void GdiModuleWindow::Attach(HWND window) {
    window_ = window;
}

void GdiModuleWindow::Detach() {
    window_ = nullptr;
}

void GdiModuleWindow::Stop(const char* reason) {
    // An error from the module or the echo ends the program with its message,
    // as the panel's handlers do.
    Win32MessageBoxErrorReporter()(std::string("veldrin-sim stopped: ") + reason, nullptr);
    ::PostQuitMessage(1);
}

} // namespace veldrin::sim
