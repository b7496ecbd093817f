#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace rampolo {

// A stream buffer that can say why its writing failed. An ostream keeps only
// a failure bit; the tool's line for a full disk or a closed pipe needs the
// system's words.
class ExplainedBuffer : public std::streambuf {
public:
    // The reason of the first failed write, or empty.
    virtual std::string failure() const = 0;
};

// A file descriptor (standard output: 1) as a buffered stream buffer that
// keeps the system's reason of the first write that fails. Later writes are
// refused, so a stream that failed half-way never resumes.
class DescriptorBuffer : public ExplainedBuffer {
public:
    explicit DescriptorBuffer(int descriptor) : descriptor_(descriptor)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~DescriptorBuffer() override { sync(); }
    std::string failure() const override { return failure_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char* s, std::size_t n);

    int descriptor_;
    std::string failure_;
    std::array<char, 65536> buffer_;
};

// Flushes `out` after a command; when that or an earlier write failed,
// writes the one line "-: <subject>, standard output could not be written.
// (<reason>)" to `err` and returns false.
bool finishStandardOutput(std::ostream& out, std::string_view subject, std::ostream& err);

// Gives standard input, output and error a file when the tool was started
// with one of them closed, so that no file it opens takes their place and
// receives what was meant for them. Standard output gets a file opened for
// reading only: writing to it fails, and says so.
void occupyClosedStandardDescriptors();

// A pipe whose reader has gone must end in the tool's failure line, not in
// a silent death by SIGPIPE.
void reportBrokenPipes();

} // namespace rampolo
