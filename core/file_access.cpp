/*
 * Opens, reads, creates, flushes, renames and removes files through one set of functions with two
 * bodies, Windows and POSIX, chosen at compile time. A durable write asks pathState what is at the
 * target, makes a temporary file with createNewFile, writes and flushes it through FileOps, closes
 * it, renames it over the target and then calls syncFolder. Failures travel as errno values, so
 * the Windows body translates its own codes. A ReadOnlyFile owns its descriptor from open until
 * its destructor.
 */
#include "file_access.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace rampolo {

std::string systemErrorText(int error) { return std::strerror(error); }

#ifdef _WIN32

// Windows: the C runtime's descriptors in binary mode, wide paths throughout,
// MoveFileExW for the replacement (rename cannot replace a file there).
namespace {

std::ptrdiff_t systemWrite(int fd, const void* data, std::size_t size)
{
    // _write returns an int, so one call is capped at 1 GiB; stageFile loops over the remainder,
    // and 3 GiB takes at least three calls.
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int systemFsync(int fd) { return ::_commit(fd); }

// replaceWithStaged reads errno after a failed rename, so Win32 codes are mapped to errno values;
// a code not listed becomes EIO.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

int systemRename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = errnoOf(GetLastError());
    return -1;
}

int noFileSystemSync(int) { return 0; }

} // namespace

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::open(const std::filesystem::path& path, std::string& reason)
{
    // Windows refuses to open a folder with "Permission denied"; say what it is.
    struct _stat64 before {};
    // A failed stat is passed over here, and _wopen below then supplies the reason.
    if (::_wstat64(path.c_str(), &before) == 0 && (before.st_mode & _S_IFMT) == _S_IFDIR) {
        reason = systemErrorText(EISDIR);
        return nullptr;
    }
    const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        reason = systemErrorText(errno);
        return nullptr;
    }
    struct _stat64 st {};
    // st starts zeroed, so if _fstat64 itself fails the mode matches no type and the reason reads
    // "not a regular file".
    if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        reason = (st.st_mode & _S_IFMT) == _S_IFDIR ? systemErrorText(EISDIR) : "not a regular file";
        ::_close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

ReadOnlyFile::~ReadOnlyFile() { ::_close(fd_); }

bool ReadOnlyFile::readAt(void* out, std::size_t size, std::uint64_t offset) const
{
    // A positioned read of the file's handle, so no shared position moves.
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        // The 64-bit position is split into two halves: 0x100000005 gives Offset 5 and OffsetHigh
        // 1.
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        // A range that crosses the end of the file fails as a whole, though out may already hold
        // its first part.
        if (!ReadFile(handle, bytes + done, want, &got, &at) || got == 0)
            return false;
        done += got;
    }
    return true;
}

const FileOps& systemFileOps()
{
    static const FileOps ops{&systemWrite, &systemFsync, &systemRename, &noFileSystemSync};
    return ops;
}

// False makes DurableBatch::add flush each file as it is staged, which is why noFileSystemSync and
// syncFileSystemOf can return 0 without doing anything.
bool canSyncFileSystem() { return false; }

PathState pathState(const std::filesystem::path& path)
{
    struct _stat64 st {};
    if (::_wstat64(path.c_str(), &st) != 0)
        return {};
    return {true, (st.st_mode & _S_IFMT) == _S_IFDIR, (st.st_mode & _S_IFMT) == _S_IFREG,
            static_cast<unsigned>(st.st_mode & 0777)};
}

int createNewFile(const std::filesystem::path& path, int& error)
{
    const int fd =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    // stageFile looks for EEXIST here to try again with another random name; other errors end its
    // attempts.
    error = fd < 0 ? errno : 0;
    return fd;
}

// Permission bits mean little on Windows; a replaced file keeps what the
// new one is given.
void setPermissions(int, unsigned) {}

int closeWrittenFile(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

void removeFile(const std::filesystem::path& path) { ::_wunlink(path.c_str()); }

// Windows has no folder flush; MOVEFILE_WRITE_THROUGH makes the rename durable.
void syncFolder(const std::filesystem::path&) {}

int syncFileSystemOf(const std::filesystem::path&, const FileOps&) { return 0; }

#else

namespace {

std::ptrdiff_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::rename(from.c_str(), to.c_str());
}
int systemSyncFs(int fd) { return ::syncfs(fd); }

} // namespace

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
    // The size is the one seen at open; it does not follow a file that grows or shrinks later.
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

bool ReadOnlyFile::readAt(void* out, std::size_t size, std::uint64_t offset) const
{
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < size) {
        // pread carries its own offset and leaves the descriptor's position alone, so reads do not
        // depend on their order.
        const ssize_t n = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file, so a range reaching past it fails even if its first part
        // was read.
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

bool canSyncFileSystem() { return true; }

PathState pathState(const std::filesystem::path& path)
{
    struct stat st {};
    // stat follows links, so a link whose target is missing counts as nothing there.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits too, which stageFile
    // hands on to setPermissions.
    return {true, S_ISDIR(st.st_mode), S_ISREG(st.st_mode), static_cast<unsigned>(st.st_mode & 07777)};
}

int createNewFile(const std::filesystem::path& path, int& error)
{
    // O_EXCL makes an existing name fail with EEXIST instead of being opened; the umask narrows
    // 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
    return fd;
}

// Unlike the mode given to open, fchmod's is not narrowed by the umask, so a replaced file's 0664
// stays 0664 under umask 022.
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
    // Cleared so that a syncFileSystem that fails without setting errno is reported as EIO, not as
    // an older, unrelated error.
    errno = 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = 0;
    if (dir < 0 || ops.syncFileSystem(dir) != 0)
        err = errno ? errno : EIO;
    if (dir >= 0)
        ::close(dir);
    // Zero or a positive number: commitStaged uses -1 for a folder it has not synced yet.
    return err;
}

#endif

} // namespace rampolo
