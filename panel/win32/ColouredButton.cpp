#include "panel/win32/ColouredButton.h"

#include "panel/win32/DpiScaling.h"

namespace veldrin {

namespace {

// Inside the bevel's two pixels at 96 dpi: where the focus frame and then
// the caption go.
constexpr int FocusInset = 3;
constexpr int CaptionInset = 4;

RECT Inset(RECT rect, int by) {
    ::InflateRect(&rect, -by, -by);
    return rect;
}

} // namespace

void DrawColouredButton(const DRAWITEMSTRUCT& item, panel::Rgb background,
                        const std::wstring& caption, HFONT font, UINT dpi) {
    HDC dc = item.hDC;
    RECT bounds = item.rcItem;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;

    HBRUSH brush = ::CreateSolidBrush(RGB(background.red, background.green, background.blue));
    ::FillRect(dc, &bounds, brush);
    ::DeleteObject(brush);
    ::DrawEdge(dc, &bounds, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);

    // The caption's height on its lines first, then the same text centred
    // in the space; pressed, it moves one pixel down and right with the bevel.
    RECT space = Inset(bounds, Scaled(CaptionInset, dpi));
    if (pressed) {
        ::OffsetRect(&space, 1, 1);
    }
    const HGDIOBJ previousFont = ::SelectObject(dc, font);
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    RECT measured = space;
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    RECT text = space;
    text.top += ((space.bottom - space.top) - height) / 2;
    text.bottom = text.top + height;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, format);
    ::SelectObject(dc, previousFont);

    // ODS_NOFOCUSRECT is ignored: the panel always shows where Space goes.
    if ((item.itemState & ODS_FOCUS) != 0) {
        // Dotted, inverting what lies beneath: visible on every colour.
        RECT frame = Inset(bounds, Scaled(FocusInset, dpi));
        ::DrawFocusRect(dc, &frame);
    }
}

} // namespace veldrin
