// Durable replacement of a file: the one place where the program writes to
// the file system.
#include "durable_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace rampolo {

namespace {

std::ptrdiff_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemSyncFs(int fd) { return ::syncfs(fd); }

WriteResult failure(WriteError error, int err) { return {error, std::strerror(err)}; }

// Follows symbolic links at the final component so that the rename replaces
// the file a link names instead of the link itself.
std::filesystem::path resolveTarget(std::filesystem::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
            return path;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            return path;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

std::string randomSuffix()
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(10, 'x');
    for (char& c : s)
        c = digits[rng() % (sizeof digits - 1)];
    return s;
}

} // namespace

const FileOps& systemFileOps()
{
    static const FileOps ops{&systemWrite, &systemFsync, &systemRename, &systemSyncFs};
    return ops;
}

WriteResult stageFile(const std::filesystem::path& requested, std::string_view bytes, const FileOps& ops, bool flush,
                      StagedFile& staged)
{
    staged.target = resolveTarget(requested);
    struct stat existing {};
    const bool exists = ::stat(staged.target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failure(WriteError::CouldNotCreate, EISDIR);

    staged.folder = staged.target.parent_path();
    if (staged.folder.empty())
        staged.folder = ".";
    const std::string name = staged.target.filename().string();
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string hidden(1, '.');
        hidden.append(name, 0, 200).append(1, '.').append(randomSuffix()).append(".tmp");
        staged.temporary = staged.folder / hidden;
        fd = ::open(staged.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(WriteError::CouldNotCreate, errno);
    // A replaced file keeps its permissions.
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(staged.temporary.c_str());
        return failure(WriteError::CouldNotWrite, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::ptrdiff_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(errno);
        if (n == 0)
            return abandon(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (flush && ops.fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(staged.temporary.c_str());
        return failure(WriteError::CouldNotWrite, err);
    }
    return {};
}

WriteResult replaceWithStaged(const StagedFile& staged, const FileOps& ops)
{
    if (ops.rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
        const int err = errno;
        ::unlink(staged.temporary.c_str());
        return failure(WriteError::CouldNotReplace, err);
    }
    return {};
}

void discardStaged(const StagedFile& staged) { ::unlink(staged.temporary.c_str()); }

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

WriteResult writeFileDurably(const std::filesystem::path& path, std::string_view bytes, const FileOps& ops)
{
    StagedFile staged;
    WriteResult result = stageFile(path, bytes, ops, true, staged);
    if (!result)
        return result;
    result = replaceWithStaged(staged, ops);
    if (result)
        syncFolder(staged.folder);
    return result;
}

} // namespace rampolo
