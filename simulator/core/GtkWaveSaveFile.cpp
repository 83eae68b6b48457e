#include "simulator/core/GtkWaveSaveFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace veldrin::sim {

namespace {

// The window the save file asks for, and its panes' widths: the waves then
// take about 630 of the 1000 pixels.
constexpr int WindowWidth = 1000;
constexpr int WindowHeight = 400;
constexpr int TreeWidth = 276;
constexpr int SignalsWidth = 78;

// GTKWave's zoom is a power of two: -log2(K * T) shows a run of T ns across
// the waves of that window, K as GTKWave's own Zoom Full gives it there
// (3.3.118, Debian 12). A twentieth more keeps the run's last change clear
// of the right edge.
constexpr double ZoomFullFactor = 0.3233 * 1.05;

// The trace's scopes as PinTrace writes them.
constexpr const char* Bus = "emulated_module.bus.";
constexpr const char* Controller = "emulated_module.controller.";

// The paths are UTF-8 on every platform (Windows' own are UTF-16).
std::filesystem::path PathOf(const std::string& utf8) {
    return std::u8string(utf8.begin(), utf8.end());
}

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace

std::string GtkWaveSavePath(const std::string& tracePath) {
    const std::string suffix = ".vcd";
    if (tracePath.size() > suffix.size() &&
        tracePath.compare(tracePath.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return tracePath.substr(0, tracePath.size() - suffix.size()) + ".gtkw";
    }
    return tracePath + ".gtkw";
}

std::string GtkWaveSaveText(const std::string& tracePath, std::int64_t endNs) {
    const double zoom =
        -std::log2(ZoomFullFactor * static_cast<double>(std::max<std::int64_t>(endNs, 1)));
    char zoomLine[64];
    std::snprintf(zoomLine, sizeof zoomLine, "*%.6f -1", zoom);
    std::ostringstream text;
    // Flags 28: one-bit lines in binary; 22: the bus and the address counter
    // in hexadecimal, as the panel's bytes and the datasheet's addresses are
    // written.
    text << "[*] GTKWave save file for a veldrin-sim pin trace\n"
         << "[dumpfile] \"" << tracePath << "\"\n"
         << "[timestart] 0\n"
         << "[size] " << WindowWidth << " " << WindowHeight << "\n"
         << "[pos] -1 -1\n"
         << zoomLine << "\n"
         << "[treeopen] emulated_module.\n"
         << "[sst_width] " << TreeWidth << "\n"
         << "[signals_width] " << SignalsWidth << "\n"
         << "[sst_expanded] 1\n"
         << "@28\n"
         << Bus << "E\n"
         << Bus << "RS\n"
         << "@22\n"
         << Bus << "D[7:0]\n"
         << "@28\n"
         << Controller << "BF\n"
         << "@22\n"
         << Controller << "AC[6:0]\n";
    return text.str();
}

std::optional<std::int64_t> LastTraceTime(const std::string& tracePath) {
    std::ifstream trace(PathOf(tracePath), std::ios::binary);
    if (!trace) {
        return std::nullopt;
    }
    // The last timestamp lies within the final value changes: a few
    // kilobytes from the end are plenty.
    trace.seekg(0, std::ios::end);
    const std::streamoff size = trace.tellg();
    if (size <= 0) {
        return std::nullopt;
    }
    const std::streamoff tail = std::min<std::streamoff>(size, 64 * 1024);
    trace.seekg(size - tail);
    std::string text(static_cast<std::size_t>(tail), '\0');
    trace.read(text.data(), tail);
    std::optional<std::int64_t> last;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 1 && line.front() == '#' &&
            std::all_of(line.begin() + 1, line.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            last = std::stoll(line.substr(1));
        }
    }
    return last;
}

std::optional<std::string> WriteGtkWaveSaveFile(const std::string& tracePath) {
    // A trace sent to a pipe or a device has no folder to sit in.
    std::error_code typeError;
    if (!std::filesystem::is_regular_file(PathOf(tracePath), typeError)) {
        return std::nullopt;
    }
    const std::string savePath = GtkWaveSavePath(tracePath);
    const auto endNs = LastTraceTime(tracePath);
    std::error_code absoluteError;
    const std::filesystem::path absolute =
        std::filesystem::absolute(PathOf(tracePath), absoluteError);
    std::ofstream save(PathOf(savePath), std::ios::out | std::ios::trunc);
    if (save) {
        errno = 0;
        save << GtkWaveSaveText(absoluteError ? tracePath : Utf8Of(absolute), endNs.value_or(0));
        save.close();
    }
    if (!save) {
        return "veldrin-sim: cannot write the GTKWave save file '" + savePath + "'" +
               (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) +
               "; the pin trace itself is whole";
    }
    return std::nullopt;
}

} // namespace veldrin::sim
