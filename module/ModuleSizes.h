#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veldrin::module {

// How a module's glass shows the controller's DDRAM.
enum class Addressing {
    // Rows 1 and 2 show the controller's lines (a one-line module its one
    // line); rows 3 and 4 of a four-line module continue rows 1 and 2.
    Lines,
    // The common 16x1, addressed as 8x2: its right half shows the second
    // line, from 0x40.
    SplitLine,
    // Two controllers, each with its own E: lines 1-2 on E, 3-4 on E2.
    TwoControllers,
};

struct ModuleSize {
    std::string_view name; // as --size takes it
    int columns;
    int lines;
    Addressing addressing = Addressing::Lines;
};

// Every size HD44780 modules are made in, in the order --size lists them.
// The widths, line counts and sizes that the module and every command line
// accept, and the lists their usage and errors show, all come from here.
inline constexpr std::array ModuleSizes{
    ModuleSize{"8x1", 8, 1},
    ModuleSize{"16x1", 16, 1, Addressing::SplitLine},
    ModuleSize{"16x1a", 16, 1},
    ModuleSize{"20x1", 20, 1},
    ModuleSize{"40x1", 40, 1},
    ModuleSize{"8x2", 8, 2},
    ModuleSize{"16x2", 16, 2},
    ModuleSize{"20x2", 20, 2},
    ModuleSize{"24x2", 24, 2},
    ModuleSize{"40x2", 40, 2},
    ModuleSize{"16x4", 16, 4},
    ModuleSize{"20x4", 20, 4},
    ModuleSize{"40x4", 40, 4, Addressing::TwoControllers},
};

// Numbers drawn from the sizes, each once, in ascending order: the widths
// of the four-line modules, say.
class SizeNumbers {
public:
    constexpr void Add(int number) {
        std::size_t at = 0;
        while (at < count_ && numbers_[at] < number) {
            ++at;
        }
        if (at < count_ && numbers_[at] == number) {
            return;
        }
        for (std::size_t i = count_; i > at; --i) {
            numbers_[i] = numbers_[i - 1];
        }
        numbers_[at] = number;
        ++count_;
    }

    [[nodiscard]] constexpr std::size_t size() const { return count_; }
    [[nodiscard]] constexpr int operator[](std::size_t i) const { return numbers_[i]; }
    [[nodiscard]] constexpr const int* begin() const { return numbers_.data(); }
    [[nodiscard]] constexpr const int* end() const { return numbers_.data() + count_; }

    [[nodiscard]] constexpr bool Contains(int number) const {
        for (const int entry : *this) {
            if (entry == number) {
                return true;
            }
        }
        return false;
    }

private:
    std::array<int, ModuleSizes.size()> numbers_{};
    std::size_t count_ = 0;
};

// The widths, in characters a line, that modules are made in.
inline constexpr SizeNumbers ModuleWidths = [] {
    SizeNumbers widths;
    for (const ModuleSize& size : ModuleSizes) {
        widths.Add(size.columns);
    }
    return widths;
}();

// The line counts that --lines takes: those of several lines. A one-line
// module is chosen by its size, since 16x1 comes in two kinds.
inline constexpr SizeNumbers ModuleLineCounts = [] {
    SizeNumbers counts;
    for (const ModuleSize& size : ModuleSizes) {
        if (size.lines > 1) {
            counts.Add(size.lines);
        }
    }
    return counts;
}();

// The widths of modules of `lines` lines, on one controller or on two.
[[nodiscard]] constexpr SizeNumbers WidthsOf(int lines, bool twoControllers = false) {
    SizeNumbers widths;
    for (const ModuleSize& size : ModuleSizes) {
        if (size.lines == lines &&
            (size.addressing == Addressing::TwoControllers) == twoControllers) {
            widths.Add(size.columns);
        }
    }
    return widths;
}

inline constexpr SizeNumbers OneLineWidths = WidthsOf(1);
inline constexpr SizeNumbers FourLineWidths = WidthsOf(4);

// The size of that name, or nullptr.
[[nodiscard]] constexpr const ModuleSize* SizeNamed(std::string_view name) {
    for (const ModuleSize& size : ModuleSizes) {
        if (size.name == name) {
            return &size;
        }
    }
    return nullptr;
}

[[nodiscard]] constexpr bool IsModuleWidth(int columns) {
    return ModuleWidths.Contains(columns);
}

[[nodiscard]] constexpr bool IsModuleLineCount(int lines) {
    return ModuleLineCounts.Contains(lines);
}

// Whether a module of this many columns and lines is made with one controller.
[[nodiscard]] constexpr bool IsModuleSize(int columns, int lines) {
    return WidthsOf(lines).Contains(columns);
}

// Whether the module needs two controllers (40x4).
[[nodiscard]] constexpr bool IsTwoControllerSize(int columns, int lines) {
    return WidthsOf(lines, true).Contains(columns);
}

// Whether the module is addressed as two lines of half its width (16x1).
[[nodiscard]] constexpr bool IsSplitLineSize(int columns, int lines) {
    for (const ModuleSize& size : ModuleSizes) {
        if (size.columns == columns && size.lines == lines &&
            size.addressing == Addressing::SplitLine) {
            return true;
        }
    }
    return false;
}

namespace detail {
inline std::string ListEntry(int number) {
    return std::to_string(number);
}
inline std::string ListEntry(std::string_view name) {
    return std::string(name);
}
inline std::string ListEntry(const ModuleSize& size) {
    return std::string(size.name);
}
} // namespace detail

// A table's entries joined by `separator`, with `last` before the last one:
// "8|16|20|24|40" or "8, 16, 20, 24 or 40"; sizes by their names.
template <typename Table>
[[nodiscard]] std::string ListOf(const Table& table, const std::string& separator,
                                 const std::string& last) {
    std::string list;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            list += i + 1 == table.size() ? last : separator;
        }
        list += detail::ListEntry(table[i]);
    }
    return list;
}

[[nodiscard]] inline std::string ModuleWidthList(const std::string& separator,
                                                 const std::string& last) {
    return ListOf(ModuleWidths, separator, last);
}

// The names of the sizes of `lines` lines: "8x1, 16x1, 16x1a, 20x1 or 40x1".
[[nodiscard]] inline std::string SizeNamesOf(int lines) {
    std::vector<std::string_view> names;
    for (const ModuleSize& size : ModuleSizes) {
        if (size.lines == lines) {
            names.push_back(size.name);
        }
    }
    return ListOf(names, ", ", " or ");
}

} // namespace veldrin::module
