#include "panel/qt/FatalErrorReporter.h"

#include <QMessageBox>

#include <iostream>

namespace veldrin {

FatalErrorReporter MessageBoxErrorReporter() {
    return [](const QString& message) {
        // Standard error first, so the text is there even if no box can be
        // shown (no display server) or the user never dismisses it.
        std::cerr << message.toStdString() << std::endl;
        QMessageBox::critical(nullptr, QStringLiteral("Veldrin"), message);
    };
}

} // namespace veldrin
