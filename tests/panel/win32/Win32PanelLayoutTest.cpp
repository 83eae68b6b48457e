// The Win32 panel's window and controls: their places at 96 dpi and scaled,
// the frame and styles, the icon, and what the window draws.
#include "tests/panel/win32/Win32PanelFixture.h"

#include "panel/core/PanelLayout.h"
#include "panel/win32/DpiScaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace veldrin::testing {
namespace {

#include "panel/icon/veldrin.xpm"

Box Expected(long left, long top, long width, long height) {
    return {left, top, left + width, top + height};
}

struct ControlPlace {
    const char* name;
    Box at96;
    Box at144; // one and a half: each edge rounded to the nearest pixel
};

const ControlPlace Places[] = {
    {"TimeDate", Expected(376, 88, 73, 33), {564, 132, 674, 182}},
    {"Home", Expected(112, 88, 73, 33), {168, 132, 278, 182}},
    {"Clear", Expected(200, 88, 73, 33), {300, 132, 410, 182}},
    {"NewLine", Expected(288, 88, 73, 33), {432, 132, 542, 182}},
    {"Text1", Expected(24, 48, 337, 19), {36, 72, 542, 101}},
    {"Send", Expected(376, 40, 73, 33), {564, 60, 674, 110}},
    {"Initialize", Expected(24, 88, 73, 33), {36, 132, 146, 182}},
};

class Win32PanelLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(panel.window.Dpi(), 96u) << "the virtual display runs at 96 dpi";
    }

    Win32PanelUnderTest panel;
};

TEST_F(Win32PanelLayout, WindowIsAPlainResizableTopLevelCaptionedVeldrin) {
    const HWND window = panel.window.Handle();
    wchar_t caption[32] = {};
    ::GetWindowTextW(window, caption, 32);
    EXPECT_STREQ(caption, L"Veldrin");
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    for (const DWORD part :
         {WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME}) {
        EXPECT_EQ(style & part, part) << std::hex << part;
    }
    EXPECT_EQ(::GetMenu(window), nullptr);
    EXPECT_EQ(::GetParent(window), nullptr);
    EXPECT_FALSE(::IsWindowVisible(window)) << "shown before the load";
    RECT client;
    ::GetClientRect(window, &client);
    EXPECT_EQ((Box{client.left, client.top, client.right, client.bottom}),
              Expected(0, 0, 474, 145));
}

TEST_F(Win32PanelLayout, ControlsStandAtTheirPlaces) {
    for (const ControlPlace& place : Places) {
        SCOPED_TRACE(place.name);
        const HWND control = panel.Control(place.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(PlaceInWindow(control), place.at96);
        const auto id = ::GetDlgCtrlID(control);
        EXPECT_NE(id, IDOK) << "Enter would click it";
        EXPECT_NE(id, IDCANCEL) << "Escape would click it";
    }
}

// The manifest that veldrin.exe and these tests carry: Windows then leaves the
// scaling to the panel instead of stretching a 96 dpi bitmap.
TEST_F(Win32PanelLayout, ProgramIsPerMonitorDpiAware) {
    EXPECT_EQ(::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

// The em size, in pixels, of the font the text box shows.
long TextBoxTypeSize(HWND textBox) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(textBox, WM_GETFONT, 0, 0));
    ::GetObjectW(handle, sizeof font, &font);
    return -font.lfHeight;
}

TEST_F(Win32PanelLayout, AtAnotherDpiEveryPlaceAndTheTypeSizeScale) {
    EXPECT_EQ(TextBoxTypeSize(panel.Control("Text1")), panel::FontPixels);
    RECT suggested{0, 0, 800, 300};
    ::SendMessageW(panel.window.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                   reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(panel.window.Dpi(), 144u);
    for (const ControlPlace& place : Places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(PlaceInWindow(panel.Control(place.name)), place.at144);
    }
    EXPECT_EQ(TextBoxTypeSize(panel.Control("Text1")), panel::FontPixels * 3 / 2);
}

TEST_F(Win32PanelLayout, ButtonsAreOwnerDrawnAndTheTextBoxIsOneLine) {
    for (const char* name : {"TimeDate", "Home", "Clear", "NewLine", "Send", "Initialize"}) {
        const auto style = ::GetWindowLongPtrW(panel.Control(name), GWL_STYLE);
        EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW) << name;
    }
    const auto style = ::GetWindowLongPtrW(panel.Control("Text1"), GWL_STYLE);
    EXPECT_EQ(style & (ES_MULTILINE | WS_VSCROLL | WS_HSCROLL), 0);
}

// The XPM drawing's pixels by colour: "None" is transparent.
std::map<char, COLORREF> XpmColours(int colours) {
    std::map<char, COLORREF> table;
    for (int i = 1; i <= colours; ++i) {
        const char* line = veldrin_xpm[i];
        unsigned value = 0;
        if (std::sscanf(line + 1, " c #%6x", &value) == 1) {
            table[line[0]] = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        }
    }
    return table;
}

TEST_F(Win32PanelLayout, IconIsThePixelArtOfTheDrawing) {
    const auto icon =
        reinterpret_cast<HICON>(::SendMessageW(panel.window.Handle(), WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr);
    int width = 0;
    int height = 0;
    int colours = 0;
    std::sscanf(veldrin_xpm[0], "%d %d %d", &width, &height, &colours);
    ASSERT_EQ(width, 32);
    ASSERT_EQ(::GetSystemMetrics(SM_CXICON), 32);

    // Drawn over a colour the drawing does not use, so the transparent
    // pixels show it, into a top-down 32-bit bitmap that is read directly.
    constexpr COLORREF Background = RGB(255, 0, 255);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = ::CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);
    HBRUSH brush = ::CreateSolidBrush(Background);
    RECT all{0, 0, width, height};
    ::FillRect(dc, &all, brush);
    ::DeleteObject(brush);
    ASSERT_TRUE(::DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL));
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);

    const std::map<char, COLORREF> table = XpmColours(colours);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        const char* row = veldrin_xpm[1 + colours + y];
        for (int x = 0; x < width; ++x) {
            const auto entry = table.find(row[x]);
            const COLORREF expected = entry == table.end() ? Background : entry->second;
            // The bitmap holds blue, green, red from the lowest byte up.
            const std::uint32_t pixel = pixels[y * width + x];
            const COLORREF drawn = RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            if (drawn != expected && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << drawn
                              << ", the drawing has " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// What the shown window looks like, read back from its surface.
class Win32PanelDrawing : public Win32PanelLayout {
protected:
    void SetUp() override {
        Win32PanelLayout::SetUp();
        panel.Load();
        panel.window.ShowCentred();
        panel.Pump();
        ::RedrawWindow(panel.window.Handle(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        dc_ = ::GetDC(panel.window.Handle());
    }
    void TearDown() override { ::ReleaseDC(panel.window.Handle(), dc_); }

    // A pixel of the client area.
    [[nodiscard]] COLORREF At(int x, int y) const { return ::GetPixel(dc_, x, y); }

    HDC dc_ = nullptr;
};

TEST_F(Win32PanelDrawing, FrameIsAThreePixelOutlineWithTheSurfaceInside) {
    const COLORREF line = ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF surface = ::GetSysColor(COLOR_BTNFACE);
    // Down the left edge, at a height where nothing else stands.
    EXPECT_EQ(At(7, 80), surface);
    EXPECT_EQ(At(8, 80), line);
    EXPECT_EQ(At(10, 80), line);
    EXPECT_EQ(At(11, 80), surface);
    // Along the bottom edge, and the right edge.
    EXPECT_EQ(At(300, 133), surface);
    EXPECT_EQ(At(300, 134), line);
    EXPECT_EQ(At(300, 136), line);
    EXPECT_EQ(At(463, 80), line);
    EXPECT_EQ(At(460, 80), surface);
}

// Label1's place reaches down over the frame's top line: the line shows
// through where the label has no text.
TEST_F(Win32PanelDrawing, LabelsAreTransparent) {
    EXPECT_EQ(At(140, 25), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(At(20, 25), ::GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(Win32PanelDrawing, ButtonsShowTheirColoursAndBlackCaptions) {
    const std::map<std::string, COLORREF> colours{
        {"TimeDate", RGB(255, 0, 255)}, {"Home", RGB(255, 0, 255)},
        {"Clear", RGB(255, 0, 255)},    {"NewLine", RGB(255, 0, 255)},
        {"Send", RGB(255, 255, 0)},     {"Initialize", RGB(0, 255, 255)}};
    for (const auto& [name, colour] : colours) {
        SCOPED_TRACE(name);
        const Box place = PlaceInWindow(panel.Control(name.c_str()));
        // Just inside the bevel, where neither the caption nor the focus
        // frame reaches.
        EXPECT_EQ(At(place.left + 5, place.top + 4), colour);
        EXPECT_EQ(At(place.right - 5, place.bottom - 4), colour);
        int black = 0;
        for (int y = place.top + 4; y < place.bottom - 4; ++y) {
            for (int x = place.left + 4; x < place.right - 4; ++x) {
                black += At(x, y) == RGB(0, 0, 0) ? 1 : 0;
            }
        }
        EXPECT_GT(black, 20) << "no caption drawn in black";
    }
}

// The dotted frame three pixels inside the focused button's edge, there
// from the start, before any key has been pressed.
TEST_F(Win32PanelDrawing, FocusedButtonShowsItsFocusFrame) {
    const auto changedPixelsOnFrameLine = [this](const char* name) {
        const Box place = PlaceInWindow(panel.Control(name));
        const COLORREF background = At(place.left + 5, place.top + 4);
        int changed = 0;
        for (int x = place.left + 6; x < place.right - 6; ++x) {
            changed += At(x, place.top + 3) != background ? 1 : 0;
        }
        return changed;
    };
    ASSERT_EQ(::GetFocus(), panel.Control("Initialize"));
    EXPECT_GT(changedPixelsOnFrameLine("Initialize"), 10);
    EXPECT_EQ(changedPixelsOnFrameLine("Home"), 0);
}

} // namespace
} // namespace veldrin::testing
