#pragma once

#include "tests/support/Transcript.h"

#include <array>
#include <string_view>

namespace veldrin::testing {

// Which display operation each of the panel's buttons runs, as the writes a
// click makes on a TestRig after the load: Send with the load's line still in
// the box, TimeDate with the rig's clock face. The core's, the Qt window's
// and the Win32 window's tests all check a click against this one table.
struct ButtonOperation {
    std::string_view button; // the control's name
    void (*writes)(Transcript&);
};

inline constexpr std::array<ButtonOperation, 6> ButtonOperations{{
    {"TimeDate",
     [](Transcript& t) {
         t.ClearDisplay().Text(U"Time 14:05:09").MoveToLineTwo().Text(U"Date 22.12.2026");
     }},
    {"Initialize", [](Transcript& t) { t.InitializeDisplay(); }},
    {"Send", [](Transcript& t) { t.ClearDisplay().Text(U"Send this data."); }},
    {"NewLine", [](Transcript& t) { t.MoveToLineTwo(); }},
    {"Clear", [](Transcript& t) { t.ClearDisplay(); }},
    {"Home", [](Transcript& t) { t.ReturnHome(); }},
}};

} // namespace veldrin::testing
