#pragma once

#include <QApplication>

#include <memory>

namespace veldrin {

// Makes the program's QApplication. Where Qt finds no display to open (no
// DISPLAY, an X server that does not answer, a platform that cannot start)
// it would abort; instead this prints one line on standard error, naming
// `program`, the cause and what to do, and ends the process with status 1.
// Qt's other messages while the application starts are passed on once it has
// started. `argc` must outlive the application.
[[nodiscard]] std::unique_ptr<QApplication> StartApplication(int& argc, char** argv,
                                                             const char* program);

// That line, without its newline, for the environment the program runs in.
[[nodiscard]] QString NoDisplayMessage(const char* program);

} // namespace veldrin
