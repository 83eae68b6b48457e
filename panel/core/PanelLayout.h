#pragma once

#include "panel/core/Rect.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace veldrin::panel {

// The panel's window and controls as both windows build them: pixels at
// 96 dpi from the top left of the client area, scaled with the screen's DPI.

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

inline constexpr Rgb Magenta{255, 0, 255};
inline constexpr Rgb Yellow{255, 255, 0};
inline constexpr Rgb Cyan{0, 255, 255};
// The captions on those fills: black reads on all three (contrast of at
// least 6.7:1), whatever colours the desktop's theme gives text.
inline constexpr Rgb CaptionColour{0, 0, 0};

inline constexpr std::string_view WindowCaption = "Veldrin";
inline constexpr int ClientWidth = 474;
inline constexpr int ClientHeight = 145;

// The type size of every control's text, in points at 96 dpi. The layout is
// fixed, so the type is too: at this size each caption fits its button on at
// most two lines and each label its height, whatever size the desktop's font
// has. Like the layout it is scaled with the screen's DPI, so a window sets it
// in the same pixels at 96 dpi as the places.
inline constexpr int FontPoints = 9;
inline constexpr int FontPixels = FontPoints * 96 / 72;
static_assert(FontPoints * 96 % 72 == 0, "the type size is a whole number of pixels at 96 dpi");

// The characters the text box takes from the user, typed or pasted, and the
// line the load puts into it.
inline constexpr int TextCharacters = 32;
inline constexpr std::u32string_view LoadText = U"Send this data.";

struct ButtonLayout {
    std::string_view name;
    std::string_view caption;
    Rect place;
    Rgb background;
};

// The buttons in the order the window creates them.
inline constexpr ButtonLayout TimeDateButton{
    "TimeDate", "Display Time", {376, 88, 73, 33}, Magenta};
inline constexpr ButtonLayout HomeButton{"Home", "Home LCD", {112, 88, 73, 33}, Magenta};
inline constexpr ButtonLayout ClearButton{"Clear", "Clear LCD", {200, 88, 73, 33}, Magenta};
inline constexpr ButtonLayout NewLineButton{"NewLine", "New Line", {288, 88, 73, 33}, Magenta};
inline constexpr ButtonLayout SendButton{"Send", "Send LCD Data", {376, 40, 73, 33}, Yellow};
inline constexpr ButtonLayout InitializeButton{
    "Initialize", "Initialize LCD", {24, 88, 73, 33}, Cyan};

inline constexpr std::string_view TextBoxName = "Text1";
inline constexpr Rect TextBoxPlace{24, 48, 337, 19};

enum class LabelAlignment { Left, Centre };

struct LabelLayout {
    std::string_view name;
    std::string_view caption;
    Rect place;
    LabelAlignment alignment;
};

inline constexpr LabelLayout Label2Layout{
    "Label2", "LCD Data", {24, 32, 337, 17}, LabelAlignment::Centre};
inline constexpr LabelLayout Label1Layout{
    "Label1", "Veldrin Tests", {16, 8, 129, 17}, LabelAlignment::Left};

// The frame around the controls: an unfilled outline, a solid line 3 pixels wide.
inline constexpr std::string_view OutlineName = "Shape1";
inline constexpr Rect OutlinePlace{8, 24, 457, 113};
inline constexpr int OutlineLineWidth = 3;

// Tab and Shift+Tab move through these in this order; the first has the
// focus when the window is first shown.
inline constexpr std::array<std::string_view, 7> FocusOrder{
    "Initialize", "Send", "Text1", "NewLine", "Clear", "Home", "TimeDate"};

} // namespace veldrin::panel
