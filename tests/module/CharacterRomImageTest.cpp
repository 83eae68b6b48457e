// Both character ROMs whole, dot for dot against the committed pictures
// (tests/module/character-rom-A00.png and -A02.png), which were checked by eye
// against the datasheet's tables. After redrawing a glyph on purpose, make
// them again with write-character-rom-images and look at them.
#include "tests/module/CharacterRomImage.h"

#include <gtest/gtest.h>

#include <QDir>

namespace veldrin::module {

void PrintTo(CharacterRomVariant rom, std::ostream* out) {
    *out << (rom == CharacterRomVariant::A00 ? "A00" : "A02");
}

namespace testing {
namespace {

class CharacterRomImageTest : public ::testing::TestWithParam<CharacterRomVariant> {};

TEST_P(CharacterRomImageTest, EveryCodeDrawsAsThePictureShows) {
    const QString path =
        QDir(QStringLiteral(CHARACTER_ROM_IMAGES_DIR)).filePath(CharacterRomImageName(GetParam()));
    const QImage expected(path);
    ASSERT_FALSE(expected.isNull()) << "cannot read " << path.toStdString();
    const QImage drawn = CharacterRomImage(GetParam());
    ASSERT_EQ(expected.size(), drawn.size());

    constexpr int CellWidth = 6;  // five dots and the gap
    constexpr int CellHeight = 9; // eight dots and the gap
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const bool lit = qGray(drawn.pixel(x, y)) < 128;
            const bool expectedLit = qGray(expected.pixel(x, y)) < 128;
            EXPECT_EQ(lit, expectedLit)
                << "code 0x" << std::hex << (x / CellWidth) * 16 + y / CellHeight << std::dec
                << ", dot row " << y % CellHeight << ", dot column " << x % CellWidth;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothRoms, CharacterRomImageTest,
                         ::testing::Values(CharacterRomVariant::A00, CharacterRomVariant::A02),
                         [](const auto& info) {
                             return info.param == CharacterRomVariant::A00 ? "A00" : "A02";
                         });

} // namespace
} // namespace testing
} // namespace veldrin::module
