#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace veldrin::sim {

// A GTKWave save file for a pin trace, written beside it when the run ends
// (trace.vcd gives trace.gtkw), so that `gtkwave trace.gtkw` opens the trace
// with the module's lines E and RS, the data bus D[7:0], and the busy flag
// BF and the address counter AC[6:0] shown, zoomed to the whole run.

// Where the save file goes: the trace's name with .gtkw for .vcd, or with
// .gtkw added.
[[nodiscard]] std::string GtkWaveSavePath(const std::string& tracePath);

// The save file's text for the trace at `tracePath` that ends at `endNs`.
[[nodiscard]] std::string GtkWaveSaveText(const std::string& tracePath, std::int64_t endNs);

// The trace's last timestamp (its "#N" lines), read from its end; none when
// the file cannot be read or holds none. The path is UTF-8.
[[nodiscard]] std::optional<std::int64_t> LastTraceTime(const std::string& tracePath);

// Writes the save file beside the trace, where the trace is an ordinary
// file; where it cannot, returns the message that says so (the trace itself
// is whole). Paths are UTF-8.
[[nodiscard]] std::optional<std::string> WriteGtkWaveSaveFile(const std::string& tracePath);

} // namespace veldrin::sim
