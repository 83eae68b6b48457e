// Prints the shell's table of the panel's control places for the scripts that
// click the panel with real X events, made from the layout table itself at
// build time, so that a control that moves moves their clicks with it.
#include "panel/core/PanelLayout.h"

#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

void PrintPlace(std::string_view name, const veldrin::Rect& place) {
    std::printf("    [%.*s]=\"%d %d %d %d\"\n", static_cast<int>(name.size()), name.data(),
                place.left, place.top, place.width, place.height);
}

} // namespace

int main() {
#ifdef _WIN32
    // Lines for bash: LF alone, not the console's CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    namespace panel = veldrin::panel;
    std::printf("# Made by write-panel-controls from panel/core/PanelLayout.h; sourced by the\n"
                "# tests that click the panel with real X events: where each of its controls\n"
                "# stands (left, top, width, height in client pixels at 96 dpi), and the point\n"
                "# in its middle. Global, also when sourced inside a function.\n\n"
                "declare -gA panel_control=(\n");
    PrintPlace(panel::TextBoxName, panel::TextBoxPlace);
    for (const panel::ButtonLayout* button :
         {&panel::SendButton, &panel::InitializeButton, &panel::HomeButton, &panel::ClearButton,
          &panel::NewLineButton, &panel::TimeDateButton}) {
        PrintPlace(button->name, button->place);
    }
    std::printf(")\n\n"
                "# Prints \"X Y\", the middle of CONTROL in the panel's client area.\n"
                "# Usage: panel_control_centre CONTROL\n"
                "panel_control_centre() {\n"
                "    local left top width height\n"
                "    read -r left top width height <<<\"${panel_control[$1]}\"\n"
                "    echo \"$((left + width / 2)) $((top + height / 2))\"\n"
                "}\n");
    return std::ferror(stdout) == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
