#include "panel/win32/frmMain.h"

#include "panel/core/TextBoxLimit.h"
#include "panel/win32/ColouredButton.h"
#include "panel/win32/DpiScaling.h"
#include "panel/win32/PanelResources.h"
#include "platform/windows/OwnedWindowProcedure.h"

#include "platform/windows/WideText.h"
#include "platform/windows/WindowsErrorText.h"

#include <stdexcept>

namespace veldrin {

namespace {

constexpr const wchar_t* WindowClass = L"VeldrinPanel";

// Control identifiers: from 100, clear of IDOK and IDCANCEL, which Enter and
// Escape stand for in dialogs.
constexpr WORD FirstControlId = 100;
constexpr WORD TextBoxId = FirstControlId + 6;

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

void RegisterWindowClass(WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = Instance();
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClass;
    // Registered once for the process; a second window finds it there.
    ::RegisterClassExW(&windowClass);
}

HWND MakeChild(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, WORD id) {
    return ::CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0,
                             0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                             Instance(), nullptr);
}

std::wstring Wide(std::string_view text) {
    return Utf16Of(std::string(text));
}

void Place(HWND control, const Rect& place, UINT dpi) {
    const RECT rect = ScaledRect(place, dpi);
    ::MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 TRUE);
}

// The window's outer size for the layout's client area at `dpi`.
SIZE WindowSizeFor(HWND window, UINT dpi) {
    RECT rect{0, 0, Scaled(panel::ClientWidth, dpi), Scaled(panel::ClientHeight, dpi)};
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const auto extendedStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&rect, style, FALSE, extendedStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The icon at the size Windows wants for `metric` at `dpi`, made from the
// nearest picture in the resource.
HICON LoadPanelIcon(int metric, UINT dpi) {
    const int size = ::GetSystemMetricsForDpi(metric, dpi);
    return static_cast<HICON>(::LoadImageW(Instance(), MAKEINTRESOURCEW(VELDRIN_PANEL_ICON),
                                           IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

frmMain::frmMain(PortWriter& port, HighResolutionCounter& counter,
                 ClockAndCharacterSet clockAndCharacterSet, Win32FatalErrorReporter reportFatal)
    : reportFatal_(std::move(reportFatal)),
      core_(
          port, counter, [this](const std::string& message) { ReportFatal(message); },
          std::move(clockAndCharacterSet.clock), std::move(clockAndCharacterSet.characterSet)),
      buttons_{{{&panel::TimeDateButton, nullptr, &frmMain::TimeDate_Click},
                {&panel::HomeButton, nullptr, &frmMain::Home_Click},
                {&panel::ClearButton, nullptr, &frmMain::Clear_Click},
                {&panel::NewLineButton, nullptr, &frmMain::NewLine_Click},
                {&panel::SendButton, nullptr, &frmMain::Send_Click},
                {&panel::InitializeButton, nullptr, &frmMain::Initialize_Click}}} {
    RegisterWindowClass(&OwnedWindowProcedure<frmMain>);
    // Hidden until RunPanel shows it; the ordinary resizable frame with its
    // system menu, minimise, maximise and close buttons, and no menu bar.
    window_ = ::CreateWindowExW(0, WindowClass, Wide(panel::WindowCaption).c_str(),
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                0, 0, nullptr, nullptr, Instance(), this);
    if (window_ == nullptr) {
        throw std::runtime_error("Windows could not make the panel's window: " +
                                 WindowsErrorText(::GetLastError()));
    }
    // 0 only for a window that is gone.
    const UINT dpi = ::GetDpiForWindow(window_);
    dpi_ = dpi == 0 ? LayoutDpi : dpi;
    CreateControls();
    Arrange(dpi_);
    const SIZE size = WindowSizeFor(window_, dpi_);
    ::SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

frmMain::~frmMain() {
    if (window_ != nullptr) {
        SetIcon(ICON_BIG, nullptr);
        SetIcon(ICON_SMALL, nullptr);
        ::DestroyWindow(window_);
    }
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
}

void frmMain::CreateControls() {
    // In the layout's order of creation: four buttons, the text box, two more
    // buttons. Owner-drawn buttons, for their own colours and wrapped captions.
    WORD id = FirstControlId;
    for (Button& button : buttons_) {
        if (button.layout == &panel::SendButton) {
            // Single line, scrolling sideways; empty until the load fills it.
            Text1 = MakeChild(window_, L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER, TextBoxId);
        }
        button.handle =
            MakeChild(window_, L"BUTTON", Wide(button.layout->caption), BS_OWNERDRAW, id++);
    }
}

void frmMain::Arrange(UINT dpi) {
    dpi_ = dpi;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    // The desktop's face at the layout's type size, scaled as the places are;
    // a negative height gives the em size, as Qt's pixel size does.
    metrics.lfMessageFont.lfHeight = -::MulDiv(panel::FontPixels, static_cast<int>(dpi), 96);
    HFONT font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    for (const Button& button : buttons_) {
        Place(button.handle, button.layout->place, dpi);
        ::SendMessageW(button.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    Place(Text1, panel::TextBoxPlace, dpi);
    ::SendMessageW(Text1, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
    font_ = font;

    SetIcon(ICON_BIG, LoadPanelIcon(SM_CXICON, dpi));
    SetIcon(ICON_SMALL, LoadPanelIcon(SM_CXSMICON, dpi));
    ::InvalidateRect(window_, nullptr, TRUE);
}

void frmMain::SetIcon(WPARAM kind, HICON icon) {
    const auto previous = reinterpret_cast<HICON>(
        ::SendMessageW(window_, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon)));
    if (previous != nullptr) {
        ::DestroyIcon(previous);
    }
}

HWND frmMain::Control(std::string_view name) const {
    if (name == panel::TextBoxName) {
        return Text1;
    }
    for (const Button& button : buttons_) {
        if (button.layout->name == name) {
            return button.handle;
        }
    }
    return nullptr;
}

void frmMain::TimeDate_Click() {
    core_.TimeDate();
}

void frmMain::Initialize_Click() {
    core_.Initialize();
}

void frmMain::Send_Click() {
    // One element per character: a surrogate pair becomes one code point.
    core_.Send(CodePointsOf(TextBoxText()));
}

void frmMain::NewLine_Click() {
    core_.NewLine();
}

void frmMain::Clear_Click() {
    core_.Clear();
}

void frmMain::Home_Click() {
    core_.Home();
}

void frmMain::Form_Load() {
    core_.Load(
        [this](std::u32string_view text) { ::SetWindowTextW(Text1, Utf16Of(text).c_str()); });
}

void frmMain::Form_Unload(bool& /*Cancel*/) {
    core_.Unload();
}

void frmMain::ShowCentred() {
    const SIZE size = WindowSizeFor(window_, dpi_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                   work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    lastFocus_ = Control(panel::FocusOrder.front());
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    ::SetForegroundWindow(window_);
    // Given when the window is first shown, so Space then runs Initialize_Click.
    ::SetFocus(lastFocus_);
}

bool frmMain::HandleKey(const MSG& message) {
    if (message.hwnd != window_ && ::IsChild(window_, message.hwnd) == FALSE) {
        return false;
    }
    if (message.message == WM_KEYDOWN) {
        switch (message.wParam) {
        case VK_TAB:
            MoveFocus(::GetKeyState(VK_SHIFT) < 0);
            return true;
        case VK_RETURN:
        case VK_ESCAPE:
            // No default and no cancel button, and the text box is one line.
            return true;
        default:
            return false;
        }
    }
    if (message.message == WM_CHAR) {
        // The characters of those keys, however they arrive (Ctrl+Enter gives
        // a line feed).
        switch (message.wParam) {
        case L'\t':
        case L'\r':
        case L'\n':
        case 0x1B:
            return true;
        default:
            return false;
        }
    }
    return false;
}

void frmMain::MoveFocus(bool backwards) {
    const HWND focused = ::GetFocus();
    const auto count = static_cast<int>(panel::FocusOrder.size());
    int index = backwards ? 0 : count - 1; // so that an unknown focus goes to either end
    for (int i = 0; i < count; ++i) {
        if (Control(panel::FocusOrder[static_cast<std::size_t>(i)]) == focused) {
            index = i;
        }
    }
    index = (index + (backwards ? count - 1 : 1)) % count;
    const HWND next = Control(panel::FocusOrder[static_cast<std::size_t>(index)]);
    ::SetFocus(next);
    if (next == Text1) {
        // As in a dialog: the text is selected, so typing replaces it.
        ::SendMessageW(Text1, EM_SETSEL, 0, -1);
    }
}

void frmMain::Close() {
    bool cancel = false;
    Form_Unload(cancel);
    if (!cancel) {
        ::DestroyWindow(window_);
        ::PostQuitMessage(core_.Failed() ? 1 : 0);
    }
}

void frmMain::ReportFatal(const std::string& message) {
    reportFatal_(message, ::IsWindowVisible(window_) != FALSE ? window_ : nullptr);
    // Ends the message loop if it runs; before it, RunPanel sees Failed().
    ::PostQuitMessage(1);
}

std::wstring frmMain::TextBoxText() const {
    const int length = ::GetWindowTextLengthW(Text1);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(Text1, text.data(), length + 1)));
    return text;
}

void frmMain::KeepTextBoxToItsLimit() {
    if (limitingText_) {
        return;
    }
    const std::wstring text = TextBoxText();
    DWORD selectionEnd = 0;
    ::SendMessageW(Text1, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&selectionEnd));
    std::u16string limited(text.begin(), text.end());
    std::size_t caret = selectionEnd;
    if (panel::LimitTextBox(limited, caret, panel::TextCharacters)) {
        limitingText_ = true;
        ::SetWindowTextW(Text1, std::wstring(limited.begin(), limited.end()).c_str());
        ::SendMessageW(Text1, EM_SETSEL, caret, caret);
        limitingText_ = false;
    }
}

void frmMain::OnCommand(WORD id, WORD notification, HWND control) {
    if (control == Text1) {
        if (notification == EN_CHANGE) {
            KeepTextBoxToItsLimit();
        }
        return;
    }
    if (notification != BN_CLICKED) {
        return;
    }
    for (const Button& button : buttons_) {
        if (button.handle == control && id >= FirstControlId) {
            (this->*button.click)();
            return;
        }
    }
}

void frmMain::OnDrawItem(const DRAWITEMSTRUCT& item) {
    for (const Button& button : buttons_) {
        if (button.handle == item.hwndItem) {
            DrawColouredButton(item, button.layout->background, Wide(button.layout->caption), font_,
                               dpi_);
            return;
        }
    }
}

void frmMain::Paint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window_, &paint);

    // Shape1: four bands of whole pixels, exact at any line width.
    const RECT frame = ScaledRect(panel::OutlinePlace, dpi_);
    const int line = Scaled(panel::OutlineLineWidth, dpi_);
    const HBRUSH ink = ::GetSysColorBrush(COLOR_WINDOWTEXT);
    const RECT bands[] = {
        {frame.left, frame.top, frame.right, frame.top + line},
        {frame.left, frame.bottom - line, frame.right, frame.bottom},
        {frame.left, frame.top, frame.left + line, frame.bottom},
        {frame.right - line, frame.top, frame.right, frame.bottom},
    };
    for (const RECT& band : bands) {
        ::FillRect(dc, &band, ink);
    }

    // The labels: their text alone, over whatever the surface shows.
    const HGDIOBJ previousFont = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    for (const panel::LabelLayout* label : {&panel::Label2Layout, &panel::Label1Layout}) {
        RECT place = ScaledRect(label->place, dpi_);
        const UINT across = label->alignment == panel::LabelAlignment::Centre ? DT_CENTER : DT_LEFT;
        const std::wstring caption = Wide(label->caption);
        ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &place,
                    across | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ::SelectObject(dc, previousFont);
    ::EndPaint(window_, &paint);
}

std::optional<LRESULT> frmMain::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_DRAWITEM:
        OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ACTIVATE:
        // A plain window forgets its focused control when it is deactivated;
        // the panel keeps it, as a dialog does.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focused = ::GetFocus();
            if (focused != nullptr && ::IsChild(window_, focused) != FALSE) {
                lastFocus_ = focused;
            }
        } else if (HIWORD(wParam) == 0 && lastFocus_ != nullptr) {
            ::SetFocus(lastFocus_);
        }
        return 0;
    case WM_SETFOCUS:
        if (lastFocus_ != nullptr) {
            ::SetFocus(lastFocus_);
        }
        return 0;
    case WM_DPICHANGED: {
        // Moved to a monitor of another DPI (or its scale was changed): the
        // layout again at the new scale, in the place Windows suggests.
        Arrange(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                       suggested.right - suggested.left, suggested.bottom - suggested.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE:
        // The close button, the system menu's Close and Alt+F4 all end here.
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Windows is signing out or shutting down, and ends the program
        // without closing its window.
        if (wParam != FALSE) {
            bool cancel = false;
            Form_Unload(cancel);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

void frmMain::Attach(HWND window) {
    window_ = window;
}

void frmMain::Detach() {
    window_ = nullptr;
}

void frmMain::Stop(const char* reason) {
    // The core catches the handlers' own errors; anything else ends the
    // program as they do.
    ReportFatal(std::string("Veldrin stopped: ") + reason);
}

} // namespace veldrin
