// The window procedure of a window an object owns, on a message-only window
// of the test's own: the owner's handle from WM_NCCREATE to WM_NCDESTROY, the
// owner's answers and Windows' default handling, and the exceptions that
// never reach Windows.
#include "platform/windows/OwnedWindowProcedure.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veldrin {
namespace {

constexpr wchar_t WindowClass[] = L"VeldrinOwnedWindowTest";
constexpr UINT Answered = WM_APP + 1;
constexpr UINT ThrowsRuntimeError = WM_APP + 2;
constexpr UINT ThrowsUnknown = WM_APP + 3;
constexpr LRESULT Answer = 42;

class Owner {
public:
    Owner() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = OwnedWindowProcedure<Owner>;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = WindowClass;
        ::RegisterClassExW(&windowClass);
        created_ = ::CreateWindowExW(0, WindowClass, L"glass", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleW(nullptr), this);
    }
    ~Owner() {
        if (window_ != nullptr) {
            ::DestroyWindow(window_);
        }
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    void Attach(HWND window) {
        window_ = window;
        attachedBeforeCreateReturned_ = created_ == nullptr;
    }
    std::optional<LRESULT> OnMessage(UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
        messages_.push_back(message);
        switch (message) {
        case Answered:
            return Answer;
        case ThrowsRuntimeError:
            throw std::runtime_error("the glass cracked");
        case ThrowsUnknown:
            throw 7;
        default:
            return std::nullopt;
        }
    }
    void Detach() {
        window_ = nullptr;
        ++detached_;
    }
    void Stop(const char* reason) { stops_.emplace_back(reason); }

    HWND created_ = nullptr;
    HWND window_ = nullptr;
    bool attachedBeforeCreateReturned_ = false;
    int detached_ = 0;
    std::vector<UINT> messages_;
    std::vector<std::string> stops_;
};

TEST(OwnedWindowProcedure, OwnerHoldsTheHandleFromCreationToItsLastMessage) {
    Owner owner;
    ASSERT_NE(owner.created_, nullptr);
    EXPECT_EQ(owner.window_, owner.created_);
    EXPECT_TRUE(owner.attachedBeforeCreateReturned_);
    EXPECT_EQ(owner.messages_.front(), static_cast<UINT>(WM_NCCREATE));

    ::DestroyWindow(owner.created_);
    EXPECT_EQ(owner.window_, nullptr);
    EXPECT_EQ(owner.detached_, 1);
    EXPECT_EQ(::IsWindow(owner.created_), FALSE);
    // WM_NCDESTROY itself is the procedure's, not the owner's.
    for (const UINT message : owner.messages_) {
        EXPECT_NE(message, static_cast<UINT>(WM_NCDESTROY));
    }
}

TEST(OwnedWindowProcedure, OwnersAnswerOrWindowsDefaultHandling) {
    Owner owner;
    ASSERT_NE(owner.created_, nullptr);
    EXPECT_EQ(::SendMessageW(owner.created_, Answered, 0, 0), Answer);
    // The owner leaves the caption's messages to Windows, which kept the
    // caption given at creation.
    wchar_t caption[16] = {};
    EXPECT_EQ(::GetWindowTextW(owner.created_, caption, 16), 5);
    EXPECT_EQ(std::wstring(caption), L"glass");
    EXPECT_TRUE(owner.stops_.empty());
}

TEST(OwnedWindowProcedure, AnExceptionStopsTheOwnerAndIsAnsweredWithZero) {
    struct Case {
        UINT message;
        std::string reason;
    };
    const Case cases[] = {
        {ThrowsRuntimeError, "the glass cracked"},
        {ThrowsUnknown, "an error of unknown kind was raised."},
    };
    for (const Case& c : cases) {
        Owner owner;
        ASSERT_NE(owner.created_, nullptr);
        EXPECT_EQ(::SendMessageW(owner.created_, c.message, 0, 0), 0);
        EXPECT_EQ(owner.stops_, std::vector<std::string>{c.reason});
        // The window goes on taking messages.
        EXPECT_EQ(::SendMessageW(owner.created_, Answered, 0, 0), Answer);
    }
}

} // namespace
} // namespace veldrin
