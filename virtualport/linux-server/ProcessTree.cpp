#include "virtualport/linux-server/ProcessTree.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace veldrin::virtualport {

namespace {

struct Entry {
    pid_t parent = 0;
    bool running = false;
};

// /proc/PID/stat: "PID (COMMAND) STATE PARENT ...", where COMMAND may hold
// spaces and parentheses itself: the fields after it start at its last ')'.
bool Read(const std::filesystem::path& stat, Entry& entry) {
    std::ifstream file(stat);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(close + 1));
    char state = 0;
    fields >> state >> entry.parent;
    entry.running = state != 'Z' && state != 'X';
    return !fields.fail();
}

} // namespace

std::vector<pid_t> RunningDescendants(pid_t root, const std::string& procFolder) {
    std::map<pid_t, Entry> processes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(procFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        pid_t pid = 0;
        const auto [rest, failure] = std::from_chars(name.data(), name.data() + name.size(), pid);
        Entry process;
        if (failure == std::errc() && rest == name.data() + name.size() &&
            Read(entry->path() / "stat", process)) {
            processes[pid] = process;
        }
    }
    // Parents before children is not the order of process ids, so the tree
    // is walked from the root down.
    std::multimap<pid_t, pid_t> children;
    for (const auto& [pid, process] : processes) {
        children.emplace(process.parent, pid);
    }
    std::vector<pid_t> below;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            if (processes[child->second].running) {
                below.push_back(child->second);
            }
            pending.push_back(child->second);
        }
    }
    return below;
}

} // namespace veldrin::virtualport
