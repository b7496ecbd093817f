/*
 * Writes a ramp's three channels one after another into an anonymous memory file and hands over
 * its descriptor, closing it itself when a step fails.
 */
#include "gamma_table_file.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace rampolo::display {

int gammaTableFile(const VideoRamp& ramp, std::string& reason)
{
    const int fd = memfd_create("rampolo-gamma", MFD_CLOEXEC);
    if (fd < 0) {
        reason = std::string("cannot make the table's memory file: ") + std::strerror(errno);
        return -1;
    }
    bool written = true;
    for (const Channel c : kChannels) {
        const auto* bytes = reinterpret_cast<const char*>(ramp.channels[c].data());
        // With 256 entries, a channel takes 512 bytes and the table 1536.
        std::size_t left = ramp.channels[c].size() * sizeof(std::uint16_t);
        while (written && left > 0) {
            const ssize_t n = write(fd, bytes, left);
            if (n < 0 && errno == EINTR)
                continue;
            // write may take fewer bytes than asked, so the loop goes on from n; a return of 0
            // counts as failure and cannot loop for ever.
            written = n > 0;
            if (written) {
                bytes += n;
                left -= static_cast<std::size_t>(n);
            }
        }
    }
    if (!written || lseek(fd, 0, SEEK_SET) != 0) {
        reason = std::string("cannot write the table's memory file: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace rampolo::display
