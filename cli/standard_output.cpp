/*
 * Buffers a command's output in memory and passes it to a descriptor, holding on to the system's
 * words for the first failure. Characters and short runs gather in the buffer; a full buffer, a
 * flush or destruction drains it through one write loop, and a run too long for the space left
 * goes there directly. Once a failure is recorded that loop refuses further work, and the closing
 * check turns it into a line for the user. The two process-wide preparations belong before
 * anything is opened or written.
 */
#include "standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>

#include "cli_texts.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace rampolo {

bool DescriptorBuffer::writeAll(const char* s, std::size_t n)
{
    if (!failure_.empty())
        return false;
    while (n > 0) {
#ifdef _WIN32
        const int chunk = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
        const int written = ::_write(descriptor_, s, static_cast<unsigned>(chunk));
#else
        const ssize_t written = ::write(descriptor_, s, n);
        if (written < 0 && errno == EINTR)
            continue;
#endif
        // Zero counts as a failure too, or the loop might never end; errno says nothing then,
        // hence the fixed text.
        if (written <= 0) {
            failure_ = written < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        s += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool DescriptorBuffer::drain()
{
    // Counted before setp, which moves pptr back to the start; the bytes themselves stay in place.
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return writeAll(buffer_.data(), pending);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n)
{
    const auto size = static_cast<std::size_t>(n);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(n));
        return n;
    }
    // Too large for what is left: what is held goes first, then the rest
    // straight to the descriptor.
    if (!drain() || !writeAll(s, size))
        return 0;
    return n;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

bool finishStandardOutput(std::ostream& out, std::string_view subject, std::ostream& err)
{
    out.flush();
    if (out)
        return true;
    const auto* explained = dynamic_cast<const ExplainedBuffer*>(out.rdbuf());
    const std::string reason = explained ? explained->failure() : std::string();
    err << "-: " << subject << cli_texts::kUnwritten << " (" << (reason.empty() ? "the stream refused it" : reason)
        << ")\n";
    return false;
}

void occupyClosedStandardDescriptors()
{
#ifndef _WIN32
    // In ascending order, so that the lower standard descriptors have been dealt with when open()
    // looks for the lowest free one.
    for (const int fd : {0, 1, 2}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor: this one.
        const int taken = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (taken != fd && taken >= 0)
            ::close(taken);
    }
#endif
}

void reportBrokenPipes()
{
#ifndef _WIN32
    // Writing to such a pipe then fails with EPIPE, which writeAll records.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

} // namespace rampolo
