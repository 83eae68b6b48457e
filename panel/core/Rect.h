#pragma once

namespace veldrin {

// A rectangle in pixels: its left and top edges, which lie inside it, and its
// width and height. The panel's layout, the module's glass and the windows'
// frames on the desktop are all measured in it; each window converts it to
// its toolkit's own rectangle where it draws or places one.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace veldrin
