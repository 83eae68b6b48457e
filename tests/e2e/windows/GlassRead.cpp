// glass-read: reads the module's glass back from a picture of the module
// window, as a person reading the module would.
//
//   glass-read PICTURE.ppm COLUMNS LINES
//
// PICTURE is a binary PPM (P6) of the window's client area. The glass is
// found by its bezel's colour, then each cell's dots are told lit or unlit
// at the places simulator/core draws them, and each cell's glyph is matched
// against the A00 character ROM. Prints one line a row, "|text|" as the echo
// prints it, then "cursor ROW COLUMN" where a cell shows the cursor's
// underline, or "cursor none". Ends with status 1, saying why, when the
// picture holds no glass or a cell matches no glyph.
#include "simulator/core/GlassPixels.h"

#include "module/CharacterRom.h"
#include "module/PrintedCharacter.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace veldrin::sim;
using namespace veldrin::module;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
    [[nodiscard]] std::uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            throw std::runtime_error("the glass reaches past the picture's edge");
        }
        return rgb[static_cast<std::size_t>(y) * width + x];
    }
};

// The next field of a PPM header; a comment runs from '#' to the line's end.
std::string HeaderField(std::istream& in) {
    std::string field;
    while (in >> field && field[0] == '#') {
        std::string comment;
        std::getline(in, comment);
    }
    return field;
}

Picture ReadPpm(const char* path) {
    std::ifstream in(path, std::ios::binary);
    Picture picture;
    const std::string magic = HeaderField(in);
    const std::string width = HeaderField(in);
    const std::string height = HeaderField(in);
    const std::string maximum = HeaderField(in);
    if (!in || magic != "P6" || maximum != "255") {
        throw std::runtime_error(std::string(path) + " is not a binary PPM with 8-bit samples");
    }
    picture.width = std::stoi(width);
    picture.height = std::stoi(height);
    in.get(); // the one blank after the header
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::uint32_t& pixel : picture.rgb) {
        unsigned char sample[3];
        if (!in.read(reinterpret_cast<char*>(sample), 3)) {
            throw std::runtime_error(std::string(path) + " ends before its last pixel");
        }
        pixel = (std::uint32_t{sample[0]} << 16) | (std::uint32_t{sample[1]} << 8) | sample[2];
    }
    return picture;
}

// The glass's top left: the first bezel pixel, row by row.
std::pair<int, int> GlassOrigin(const Picture& picture) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.At(x, y) == glass::Bezel) {
                return {x, y};
            }
        }
    }
    throw std::runtime_error("the picture shows no glass");
}

Glyph DrawnGlyph(const Picture& picture, std::pair<int, int> origin, int row, int column) {
    Glyph glyph{};
    for (int dotRow = 0; dotRow < 8; ++dotRow) {
        for (int dotColumn = 0; dotColumn < 5; ++dotColumn) {
            const veldrin::Rect dot = glass::DotRect(row, column, dotRow, dotColumn);
            const std::uint32_t colour = picture.At(origin.first + dot.left + dot.width / 2,
                                                    origin.second + dot.top + dot.height / 2);
            if (colour != glass::LitDot && colour != glass::UnlitDot) {
                char message[96];
                std::snprintf(message, sizeof message,
                              "dot (%d,%d) of cell (%d,%d) is neither lit nor unlit: #%06x", dotRow,
                              dotColumn, row, column, static_cast<unsigned>(colour));
                throw std::runtime_error(message);
            }
            if (colour == glass::LitDot) {
                glyph[dotRow] |= static_cast<std::uint8_t>(1 << (4 - dotColumn));
            }
        }
    }
    return glyph;
}

struct Cell {
    std::uint8_t code = 0;
    bool cursor = false;
};

// The ROM's code for a drawn glyph, plain or with the cursor's underline;
// codes from 0x20 up first, so a dark cell reads as a space.
std::optional<Cell> Match(const Glyph& drawn) {
    static const std::array<std::uint8_t, 64> emptyCgram{};
    for (int step = 0; step < 256 - 0x10; ++step) {
        const auto code = static_cast<std::uint8_t>(0x20 + step < 256 ? 0x20 + step : step - 0xD0);
        Glyph glyph =
            veldrin::module::GlyphFor(code, veldrin::module::CharacterRomVariant::A00, emptyCgram);
        if (glyph == drawn) {
            return Cell{code, false};
        }
        glyph[7] = 0x1F;
        if (glyph == drawn) {
            return Cell{code, true};
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: glass-read PICTURE.ppm COLUMNS LINES\n";
        return 2;
    }
    try {
        const Picture picture = ReadPpm(argv[1]);
        const int columns = std::stoi(argv[2]);
        const int lines = std::stoi(argv[3]);
        const auto origin = GlassOrigin(picture);
        std::string cursor = "cursor none";
        for (int row = 0; row < lines; ++row) {
            std::vector<std::uint8_t> codes;
            for (int column = 0; column < columns; ++column) {
                const auto cell = Match(DrawnGlyph(picture, origin, row, column));
                if (!cell) {
                    throw std::runtime_error("cell (" + std::to_string(row) + "," +
                                             std::to_string(column) + ") shows no ROM glyph");
                }
                codes.push_back(cell->code);
                if (cell->cursor) {
                    cursor = "cursor " + std::to_string(row) + " " + std::to_string(column);
                }
            }
            std::cout << "|"
                      << veldrin::module::PrintedText(codes,
                                                      veldrin::module::CharacterRomVariant::A00)
                      << "|\n";
        }
        std::cout << cursor << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "glass-read: " << error.what() << "\n";
        return 1;
    }
}
