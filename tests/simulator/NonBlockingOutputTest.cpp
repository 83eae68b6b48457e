// The echo's output never waits for its reader: into a pipe that is full,
// text waits in the bounded buffer, then is dropped, and once the reader has
// taken what was there, a note says how many lines were dropped. A real pipe.
#include "simulator/qt/NonBlockingOutput.h"

#include <QTest>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using veldrin::sim::NonBlockingOutput;

namespace {

// Everything the pipe holds now, without waiting.
std::string ReadAll(int descriptor) {
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(descriptor, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace

class NonBlockingOutputTest : public QObject {
    Q_OBJECT

private slots:
    void FullPipeBuffersThenDropsWithANoteOnceRoomReturns() {
        int pipe[2];
        QCOMPARE(::pipe2(pipe, O_CLOEXEC), 0);
        QCOMPARE(::fcntl(pipe[0], F_SETFL, O_NONBLOCK), 0);
        NonBlockingOutput output(pipe[1]);
        const std::string line(99, 'x');
        // Far more than the pipe and the buffer together hold: not one write waits.
        const int lines = 4000;
        for (int i = 0; i < lines; ++i) {
            output.Stream() << line << '\n' << std::flush;
        }

        std::string received = ReadAll(pipe[0]);
        output.Stream() << "after\n" << std::flush; // room again: the buffer goes out
        received += ReadAll(pipe[0]);
        output.Stream() << "last\n" << std::flush;
        received += ReadAll(pipe[0]);

        const auto noteAt = received.find("veldrin-sim: ");
        QVERIFY(noteAt != std::string::npos);
        const std::string note = received.substr(noteAt, received.find('\n', noteAt) - noteAt);
        const auto kept = static_cast<int>(noteAt / (line.size() + 1));
        const int dropped = lines - kept;
        QVERIFY2(dropped > 0, note.c_str());
        QCOMPARE(note, "veldrin-sim: " + std::to_string(dropped) +
                           " lines dropped here: standard output was not read in time");
        // Whole lines before the note, and what came after it.
        QCOMPARE(received.substr(0, noteAt).size() % (line.size() + 1), std::size_t{0});
        QVERIFY(received.size() > noteAt);
        ::close(pipe[0]);
        ::close(pipe[1]);
    }
};

QTEST_GUILESS_MAIN(NonBlockingOutputTest)
#include "NonBlockingOutputTest.moc"
