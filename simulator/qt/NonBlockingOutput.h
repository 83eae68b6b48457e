#pragma once

#include <QObject>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace veldrin::sim {

// A stream onto a descriptor (standard output, standard error) that never
// makes the window's thread wait for the reader: the text goes out as far as the pipe, terminal
// or socket takes it without blocking, always in whole lines, the rest waits
// in a buffer of at most Bound bytes and goes out as soon as there is room,
// and a flush's text that finds the buffer full is dropped whole. Once room
// returns, one line says how many lines were dropped from `name` ("standard
// output"), and the last text
// dropped follows it unless newer text came since: the reader who catches
// up always ends with the newest text. A reader that has gone (EPIPE) ends
// the output. Each flush of Stream() hands its text over, lines that belong
// together (the module's rows) in one flush.
class NonBlockingOutput : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t Bound = 64 * 1024;

    NonBlockingOutput(int descriptor, std::string name, QObject* parent = nullptr);
    ~NonBlockingOutput() override;
    NonBlockingOutput(const NonBlockingOutput&) = delete;
    NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

    [[nodiscard]] std::ostream& Stream() { return stream_; }

    // At the run's end: hands over what is left, the note of dropped lines
    // included, waiting for the reader to take it until `stop` (a closing
    // signal's descriptor) is readable.
    void FinishWaiting(int stop);
    // Hands over what the reader takes now, without waiting.
    void Finish();

private:
    class Buffer;

    void Append(std::string_view text);
    void Send();
    // The note of the lines dropped and the newest text dropped, once they fit.
    void CatchUp();

    int descriptor_;
    std::string name_;
    bool ownDescriptor_ = false;
    bool socket_ = false;
    bool closed_ = false;
    std::string pending_;
    std::size_t droppedLines_ = 0;
    std::string newestDropped_; // the last flush's text while it was dropped
    QSocketNotifier* writable_ = nullptr;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
};

} // namespace veldrin::sim
