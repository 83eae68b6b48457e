// The Win32 panel's events: each button runs its operation through the core,
// the text box keeps to its limit, the keys, the load before the window shows,
// every way of closing, and an error that ends the run.
#include "tests/panel/win32/Win32PanelFixture.h"

#include "tests/support/ButtonOperations.h"
#include "tests/support/DriverFixture.h"

#include "panel/win32/RunPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>

namespace veldrin::testing {
namespace {

std::wstring TextOf(HWND control) {
    // Room for 255 characters and the terminator; longer text would be cut, but the box's limit of
    // 32 characters, 64 UTF-16 units at most, stays well below that.
    wchar_t text[256] = {};
    ::GetWindowTextW(control, text, 256);
    return text;
}

// Sent rather than posted, so the button's handler has finished when this returns and the writes
// can be checked without a Pump.
void Click(HWND button) {
    ::SendMessageW(button, BM_CLICK, 0, 0);
}

TEST(Win32PanelHandlers, EachButtonRunsItsOperation) {
    for (const ButtonOperation& operation : ButtonOperations) {
        const std::string button(operation.button);
        SCOPED_TRACE(button);
        // A fresh panel for each button keeps the writes and the text of one operation out of the
        // next.
        Win32PanelUnderTest panel;
        panel.Load();
        Transcript expected = panel.Expect();
        Click(panel.Control(button.c_str()));
        operation.writes(expected);
        ExpectWritten(panel, expected);
        EXPECT_EQ(TextOf(panel.Control("Text1")), L"Send this data.");
        EXPECT_TRUE(panel.reported.empty());
    }
}

TEST(Win32PanelHandlers, LoadFillsTheTextBoxAndInitialisesWhileHidden) {
    Win32PanelUnderTest panel;
    Transcript expected = panel.Expect();
    // Called directly because the fixture's Load clears the port, and the writes made during the
    // load are what this test checks.
    panel.window.Form_Load();
    ExpectWritten(panel, expected.InitializeDisplay());
    EXPECT_EQ(TextOf(panel.Control("Text1")), L"Send this data.");
    EXPECT_FALSE(::IsWindowVisible(panel.window.Handle()));
}

TEST(Win32PanelHandlers, SendTakesTheWholeTextAsCharacters) {
    Win32PanelUnderTest panel;
    panel.Load();
    // e with acute, the euro sign, and a character beyond UTF-16's first
    // plane, which the display's character set turns into '?'.
    ::SetWindowTextW(panel.Control("Text1"), L"\u00e9\u20ac\xD83D\xDE00!");
    Transcript expected = panel.Expect();
    Click(panel.Control("Send"));
    // Windows-1252 has the accented e at 0xE9 and the euro sign at 0x80. The surrogate pair gives
    // a single '?', not one for each half.
    ExpectWritten(
        panel,
        expected.ClearDisplay().Character(0xE9).Character(0x80).Character('?').Character('!'));
}

// Characters typed one by one, as WM_CHAR brings them.
void Type(HWND box, const std::wstring& text) {
    // Goes by UTF-16 units, so a character beyond the first plane arrives as two WM_CHAR messages,
    // high surrogate first.
    for (const wchar_t unit : text) {
        ::SendMessageW(box, WM_CHAR, unit, 1);
    }
}

TEST(Win32PanelTextBox, TakesThirtyTwoCharactersAndRefusesTheNext) {
    Win32PanelUnderTest panel;
    panel.Load();
    const HWND box = panel.Control("Text1");
    ::SetWindowTextW(box, L"");
    const std::wstring thirtyTwo = L"The quick brown fox jumps 012345";
    // The '6' is the thirty-third character and must leave the text as it was.
    Type(box, thirtyTwo + L"6");
    EXPECT_EQ(TextOf(box), thirtyTwo);

    Transcript expected = panel.Expect();
    Click(panel.Control("Send"));
    // Widening unit by unit gives the right code points only because this text has no surrogates.
    std::u32string sent(thirtyTwo.begin(), thirtyTwo.end());
    ExpectWritten(panel, expected.ClearDisplay().Text(sent));
}

TEST(Win32PanelTextBox, CountsAPairOfSurrogatesAsOneCharacter) {
    // The panel is not loaded, so the default text is not in the box and the comparison sees only
    // what is typed here.
    Win32PanelUnderTest panel;
    const HWND box = panel.Control("Text1");
    const std::wstring smile = L"\xD83D\xDE00";
    std::wstring full;
    // 32 pairs make 64 UTF-16 units; a limit counted in units would stop after 16 of them.
    for (int i = 0; i < 32; ++i) {
        full += smile;
    }
    Type(box, full + smile + L"x");
    EXPECT_EQ(TextOf(box), full);
}

TEST(Win32PanelTextBox, PasteKeepsItsFirstCharactersUpToTheLimit) {
    Win32PanelUnderTest panel;
    const HWND box = panel.Control("Text1");
    ::SetWindowTextW(box, L"0123456789012345678901234567");
    ::SendMessageW(box, EM_SETSEL, 28, 28);
    // The box holds 28 characters with the caret at their end, which leaves room for four. The
    // clipboard has to be open before it can be emptied and filled.
    ASSERT_TRUE(::OpenClipboard(panel.window.Handle()));
    ::EmptyClipboard();
    const std::wstring pasted = L"abcdefgh";
    // The clipboard takes movable memory, here nine units with the terminator. Once
    // SetClipboardData succeeds the system owns the block, so it is not freed here.
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
    std::wcscpy(static_cast<wchar_t*>(::GlobalLock(memory)), pasted.c_str());
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();

    ::SendMessageW(box, WM_PASTE, 0, 0);
    // Of the eight pasted characters the first four fit: 28 + 4 = 32.
    EXPECT_EQ(TextOf(box), L"0123456789012345678901234567abcd");
}

class Win32PanelKeys : public ::testing::Test {
protected:
    void SetUp() override {
        panel.Load();
        panel.window.ShowCentred();
        panel.Pump();
        ASSERT_EQ(::GetFocus(), panel.Control("Initialize")) << "focus when first shown";
    }

    // Posted messages do not change the thread's key state, so Shift is set there directly: 0x80
    // marks the key as down. It is released afterwards so that later keys are not taken as
    // shifted.
    void Tab(bool backwards = false) {
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = backwards ? 0x80 : 0;
        ::SetKeyboardState(keys);
        panel.PressKey(VK_TAB);
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
    }

    Win32PanelUnderTest panel;
};

TEST_F(Win32PanelKeys, TabAndBacktabFollowTheFocusOrder) {
    // Starts after Initialize, which has the focus when first shown, and ends on it, so the
    // seventh Tab also proves the wrap-around.
    const char* order[] = {"Send", "Text1", "NewLine", "Clear", "Home", "TimeDate", "Initialize"};
    for (const char* name : order) {
        Tab();
        EXPECT_EQ(::GetFocus(), panel.Control(name)) << "Tab to " << name;
    }
    // The focus is now on order[6], so the first step back reaches order[5], TimeDate, and the
    // last one order[0], Send.
    for (int i = 5; i >= 0; --i) {
        Tab(true);
        EXPECT_EQ(::GetFocus(), panel.Control(order[i])) << "Shift+Tab to " << order[i];
    }
    EXPECT_TRUE(panel.port.Writes().empty());
}

TEST_F(Win32PanelKeys, SpaceClicksTheFocusedButton) {
    Transcript expected = panel.Expect();
    // A button clicks when Space is released, so this depends on PressKey posting both halves of
    // the keystroke.
    panel.PressKey(VK_SPACE);
    ExpectWritten(panel, expected.InitializeDisplay());
}

TEST_F(Win32PanelKeys, EnterAndEscapeRunNothing) {
    for (const char* focus : {"Initialize", "Send", "Text1"}) {
        SCOPED_TRACE(focus);
        ::SetFocus(panel.Control(focus));
        panel.PressKey(VK_RETURN);
        panel.PressKey(VK_ESCAPE);
    }
    EXPECT_TRUE(panel.port.Writes().empty());
    EXPECT_EQ(TextOf(panel.Control("Text1")), L"Send this data.");
    // Escape must not have closed the window either.
    EXPECT_TRUE(::IsWindow(panel.window.Handle()));
}

TEST(Win32PanelClosing, EveryWayOfClosingParksThePortOnce) {
    struct Case {
        const char* way;
        std::function<void(HWND)> close;
    };
    // The session's end is followed by a WM_CLOSE, and that case still expects the port to be
    // parked a single time.
    const Case cases[] = {
        {"WM_CLOSE", [](HWND window) { ::SendMessageW(window, WM_CLOSE, 0, 0); }},
        {"system menu or Alt+F4",
         [](HWND window) { ::SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"end of the session",
         [](HWND window) {
             ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
             ::SendMessageW(window, WM_CLOSE, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        Win32PanelUnderTest panel;
        panel.Load();
        // Kept from before the closing, since IsWindow is asked about this handle once the window
        // is gone.
        const HWND window = panel.window.Handle();
        Transcript expected = panel.Expect();
        c.close(window);
        ExpectWritten(panel, expected.ParkPort());
        // Pump returns -1 when it meets no WM_QUIT, so 0 also proves that the closing posted one.
        EXPECT_EQ(panel.Pump(), 0) << "the loop ends with status 0";
        EXPECT_FALSE(::IsWindow(window));
    }
}

TEST(Win32PanelFailure, AnErrorIsReportedOnceEndsTheLoopAndNothingRunsAfter) {
    Win32PanelUnderTest panel;
    panel.Load();
    // The argument counts the writes already made: those at 0 and 1 go through and the third
    // attempt throws.
    panel.port.FailWith([](std::size_t made) {
        if (made >= 2) {
            throw std::runtime_error("Cannot reach the parallel port.");
        }
    });
    Click(panel.Control("Home"));
    EXPECT_EQ(panel.Pump(), 1);
    // With the failure lifted, Clear and the closing could write again. That the count stays at
    // two shows that the panel itself holds them back.
    panel.port.FailWith({});
    Click(panel.Control("Clear"));
    ::SendMessageW(panel.window.Handle(), WM_CLOSE, 0, 0);

    EXPECT_EQ(panel.port.Writes().size(), 2u) << "nothing after the failing write, no parking";
    ASSERT_EQ(panel.reported.size(), 1u);
    EXPECT_EQ(panel.reported.front(), "Veldrin stopped while sending the cursor home.\n\n"
                                      "Cannot reach the parallel port.\n\n"
                                      "The program ends now and leaves the display and the port "
                                      "lines as they are.");
}

TEST(Win32RunPanel, LoadsHiddenThenShowsCentredAndEndsWithTheClosing) {
    Win32PanelUnderTest panel;
    const HWND window = panel.window.Handle();
    // Starts as true so that the test also fails if no write ever reaches the callback.
    bool visibleAtFirstWrite = true;
    // This callback never throws; it only notes the window's state just before the first write.
    panel.port.FailWith([&](std::size_t made) {
        if (made == 0) {
            visibleAtFirstWrite = ::IsWindowVisible(window) != FALSE;
        }
    });
    // Taken by the loop once the window shows.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    Transcript expected = panel.Expect();
    EXPECT_EQ(RunPanel(panel.window), 0);
    EXPECT_FALSE(visibleAtFirstWrite);
    ExpectWritten(panel, expected.InitializeDisplay().ParkPort());
}

TEST(Win32RunPanel, WindowComesUpCentredWithTheFocusOnInitialize) {
    Win32PanelUnderTest panel;
    panel.Load();
    panel.window.ShowCentred();
    RECT window;
    ::GetWindowRect(panel.window.Handle(), &window);
    // GetMonitorInfoW fails unless cbSize is set beforehand.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(panel.window.Handle(), MONITOR_DEFAULTTOPRIMARY),
                      &monitor);
    const RECT& work = monitor.rcWork;
    // Each sum is twice a centre, so 1 allows half a pixel, for when the spare space is odd. A
    // window 485 wide on a work area from 0 to 1920 may stand at 717 to 1202: 1919 against 1920.
    EXPECT_LE(std::abs((window.left + window.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) - (work.top + work.bottom)), 1);
    EXPECT_TRUE(::IsWindowVisible(panel.window.Handle()));
    EXPECT_EQ(::GetFocus(), panel.Control("Initialize"));
}

TEST(Win32RunPanel, FailedLoadReturnsOneWithoutShowingTheWindow) {
    Win32PanelUnderTest panel;
    // Throws from the first write on, so the load fails before anything reaches the port.
    panel.port.FailWith(
        [](std::size_t) { throw std::runtime_error("Cannot reach the parallel port."); });
    EXPECT_EQ(RunPanel(panel.window), 1);
    EXPECT_FALSE(::IsWindowVisible(panel.window.Handle()));
    EXPECT_TRUE(panel.port.Writes().empty());
    ASSERT_EQ(panel.reported.size(), 1u);
    // Only the part naming the stage is checked, which tells a failed load from a failed button.
    EXPECT_NE(panel.reported.front().find("at start-up"), std::string::npos);
}

} // namespace
} // namespace veldrin::testing
