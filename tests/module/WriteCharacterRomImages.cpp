// Writes the pictures of both character ROMs that CharacterRomImageTest
// compares against, after a glyph has been redrawn on purpose:
//   write-character-rom-images tests/module
#include "tests/module/CharacterRomImage.h"

#include <QDir>

#include <iostream>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: write-character-rom-images DIRECTORY\n";
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    using veldrin::module::CharacterRomVariant;
    for (const auto rom : {CharacterRomVariant::A00, CharacterRomVariant::A02}) {
        const QString path =
            directory.filePath(veldrin::module::testing::CharacterRomImageName(rom));
        if (!veldrin::module::testing::CharacterRomImage(rom).save(path, "PNG")) {
            std::cerr << "write-character-rom-images: cannot write " << path.toStdString()
                      << "; give a directory you can write to\n";
            return 1;
        }
        std::cout << path.toStdString() << '\n';
    }
    return 0;
}
