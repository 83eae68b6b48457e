/*
 * Gathers trace text in memory and passes it on in large pieces. Characters written to the stream
 * land in pending_, and sync hands them to the output, either at a flush or when Spill finds
 * FlushAt bytes waiting. The first refusal is kept in error_ for good, and from then on sync drops
 * what has gathered.
 */
#include "simulator/core/TraceStream.h"

#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace veldrin::sim {

namespace {

// A stream's worth of trace lines before they go out in the middle of an
// operation rather than at its end.
constexpr std::size_t FlushAt = 64 * 1024;

} // namespace

class TraceStream::Buffer final : public std::streambuf {
public:
    explicit Buffer(std::unique_ptr<TraceOutput> output) : output_(std::move(output)) {}
    ~Buffer() override { sync(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    [[nodiscard]] const std::optional<TraceFileError>& Error() const { return error_; }

protected:
    int_type overflow(int_type character) override {
        if (traits_type::eq_int_type(character, traits_type::eof())) {
            return traits_type::not_eof(character);
        }
        // No put area is ever set, so each single character put into the stream arrives here.
        pending_.push_back(traits_type::to_char_type(character));
        return Spill() ? character : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return Spill() ? count : 0;
    }

    int sync() override {
        // Dropped rather than kept, so that pending_ cannot grow without end after a refusal.
        if (error_) {
            pending_.clear();
            return -1;
        }
        std::string_view rest = pending_;
        while (!rest.empty()) {
            TraceFileError error;
            // The output may take only part of the text, and the loop offers the rest again; 0
            // means refused.
            const std::size_t sent = output_->Write(rest, error);
            if (sent == 0) {
                Fail(std::move(error));
                return -1;
            }
            const std::string_view part = rest.substr(0, sent);
            const auto lastNewline = part.rfind('\n');
            if (lastNewline != std::string_view::npos) {
                // With 100 bytes written and a part of 10 whose last newline is at index 6,
                // lineEnd_ becomes 107 and written_ 110; a refusal next cuts the file to 107.
                lineEnd_ = written_ + lastNewline + 1;
            }
            written_ += sent;
            rest.remove_prefix(sent);
        }
        pending_.clear();
        return 0;
    }

private:
    bool Spill() { return pending_.size() < FlushAt || sync() == 0; }

    void Fail(TraceFileError error) {
        error_ = std::move(error);
        // The view that sync walks points into pending_, so sync must return right after this.
        pending_.clear();
        // A VCD reader takes a cut line for a fault of the whole trace.
        if (lineEnd_ < written_) {
            output_->CutTo(lineEnd_);
        }
    }

    std::unique_ptr<TraceOutput> output_;
    std::string pending_;
    std::uint64_t written_ = 0;
    std::uint64_t lineEnd_ = 0;
    std::optional<TraceFileError> error_;
};

TraceStream::TraceStream(std::unique_ptr<TraceOutput> output)
    : buffer_(std::make_unique<Buffer>(std::move(output))), stream_(buffer_.get()) {}

TraceStream::~TraceStream() {
    stream_.rdbuf(nullptr);
}

bool TraceStream::Flush() {
    stream_.flush();
    return !buffer_->Error();
}

const std::optional<TraceFileError>& TraceStream::Error() const {
    return buffer_->Error();
}

} // namespace veldrin::sim
