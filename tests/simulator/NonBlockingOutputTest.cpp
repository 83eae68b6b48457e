// The echo's output never waits for its reader: into a pipe that is full,
// text waits in the bounded buffer, then whole flushes are dropped; a reader
// that catches up gets whole lines, one note of how many were dropped, and
// the newest text last. A real pipe.
#include "simulator/qt/NonBlockingOutput.h"

#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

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

// The echo of one text of a two-line module: its rows in one flush.
std::string Rows(int number) {
    char rows[64];
    std::snprintf(rows, sizeof rows, "|%08d        |\n|                |\n", number);
    return rows;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            reader = ends[0];
            writer = ends[1];
            ::fcntl(reader, F_SETFL, O_NONBLOCK);
        }
    }
    ~Pipe() {
        ::close(reader);
        ::close(writer);
    }
    int reader = -1;
    int writer = -1;
};

constexpr int Texts = 4000; // far more than the pipe and the buffer together hold

// Texts, none waited for.
void Flood(NonBlockingOutput& output) {
    for (int i = 0; i < Texts; ++i) {
        output.Stream() << Rows(i) << std::flush;
    }
}

// The reader catching up, taking what the pipe holds each time, after
// `received`.
std::string CatchUp(const Pipe& pipe, NonBlockingOutput& output, std::string received = {}) {
    for (std::string taken = ReadAll(pipe.reader); !taken.empty(); taken = ReadAll(pipe.reader)) {
        received += taken;
        output.Finish();
    }
    return received;
}

} // namespace

class NonBlockingOutputTest : public QObject {
    Q_OBJECT

private slots:
    void AReaderThatCatchesUpGetsWholeLinesTheNoteAndTheNewestText() {
        Pipe pipe;
        NonBlockingOutput output(pipe.writer, "standard output");
        Flood(output); // not one of them waits for the reader
        const std::string received = CatchUp(pipe, output);

        const auto lines = Lines(received);
        QVERIFY(!received.empty() && received.back() == '\n');
        // The texts kept, in order, each whole; then the note; then the newest.
        std::size_t kept = 0;
        while (kept < lines.size() && lines[kept] != "|                |" &&
               lines[kept].rfind("|", 0) == 0) {
            QCOMPARE(lines[kept] + "\n" + lines[kept + 1] + "\n", Rows(static_cast<int>(kept / 2)));
            kept += 2;
        }
        QVERIFY(kept > 0);
        QCOMPARE(lines.size(), kept + 3);
        const auto dropped = static_cast<std::size_t>(2 * Texts) - kept - 2;
        QCOMPARE(lines[kept], "veldrin-sim: " + std::to_string(dropped) +
                                  " lines dropped here: standard output was not read in time");
        QCOMPARE(lines[kept + 1] + "\n" + lines[kept + 2] + "\n", Rows(Texts - 1));
    }

    void TextThatComesOnceThereIsRoomFollowsTheNoteAlone() {
        Pipe pipe;
        NonBlockingOutput output(pipe.writer, "standard output");
        Flood(output);
        std::string received = ReadAll(pipe.reader);
        // Room again, and a newer text than any dropped.
        output.Stream() << Rows(Texts) << std::flush;
        received = CatchUp(pipe, output, received);

        const auto note = received.find("veldrin-sim: ");
        QVERIFY(note != std::string::npos);
        QCOMPARE(received.find("veldrin-sim: ", note + 1), std::string::npos);
        const std::string after = received.substr(received.find('\n', note) + 1);
        QCOMPARE(after, Rows(Texts));
    }

    // Standard error's timing reports go out as the echo does.
    void TheNoteNamesTheStreamNotReadInTime() {
        Pipe pipe;
        NonBlockingOutput output(pipe.writer, "standard error");
        Flood(output);
        const std::string received = CatchUp(pipe, output);
        QVERIFY2(received.find(" dropped here: standard error was not read in time\n") !=
                     std::string::npos,
                 received.substr(received.find("veldrin-sim: ")).c_str());
    }

    void TheEndWaitsForTheReaderUntilTold() {
        Pipe pipe;
        int stop[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, stop), 0);
        {
            NonBlockingOutput output(pipe.writer, "standard output");
            Flood(output);
            // Told to end at once: the end hands over what the pipe takes and goes.
            QCOMPARE(::write(stop[0], "x", 1), ssize_t{1});
            output.FinishWaiting(stop[1]);
        }
        const std::string received = ReadAll(pipe.reader);
        QVERIFY(!received.empty() && received.back() == '\n');
        QCOMPARE(received.find("veldrin-sim: "), std::string::npos);
        ::close(stop[0]);
        ::close(stop[1]);
    }
};

QTEST_GUILESS_MAIN(NonBlockingOutputTest)
#include "NonBlockingOutputTest.moc"
