#include "file_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rampolo {

namespace {

std::ptrdiff_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemSyncFs(int fd) { return ::syncfs(fd); }

} // namespace

std::string systemErrorText(int error) { return std::strerror(error); }

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path, std::string& reason)
{
    // O_NONBLOCK keeps a named pipe from holding us at open(); the type is
    // checked on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = systemErrorText(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? systemErrorText(EISDIR) : "not a regular file";
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

bool ReadOnlyFile::readAt(void* out, std::size_t size, std::uint64_t offset) const
{
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

const FileOps& systemFileOps()
{
    static const FileOps ops{&systemWrite, &systemFsync, &systemRename, &systemSyncFs};
    return ops;
}

PathState pathState(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true, S_ISDIR(st.st_mode), static_cast<unsigned>(st.st_mode & 07777)};
}

int createNewFile(const std::filesystem::path& path, int& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    return fd;
}

void setPermissions(int fd, unsigned permissions) { ::fchmod(fd, static_cast<mode_t>(permissions)); }

int closeWrittenFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

void removeFile(const std::filesystem::path& path) { ::unlink(path.c_str()); }

void syncFolder(const std::filesystem::path& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

int syncFileSystemOf(const std::filesystem::path& folder, const FileOps& ops)
{
    errno = 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = 0;
    if (dir < 0 || ops.syncFileSystem(dir) != 0)
        err = errno ? errno : EIO;
    if (dir >= 0)
        ::close(dir);
    return err;
}

} // namespace rampolo
