#include "durable_file.h"

#include <cerrno>
#include <new>
#include <random>

namespace rampolo {

namespace {

WriteResult failure(WriteError error, int err) { return {error, systemErrorText(err)}; }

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

WriteResult stageFile(const std::filesystem::path& requested, std::string_view bytes, const FileOps& ops, bool flush,
                      StagedFile& staged)
{
    staged.target = resolveTarget(requested);
    const PathState existing = pathState(staged.target);
    if (existing.isFolder)
        return failure(WriteError::CouldNotCreate, EISDIR);
    // The rename would put a file where a device or a pipe was, and over a
    // file its owner made read-only (which Windows refuses anyway).
    if (existing.exists && !existing.isRegular)
        return {WriteError::CouldNotReplace, "not a regular file"};
    if (existing.exists && (existing.permissions & 0222) == 0)
        return {WriteError::CouldNotReplace, "the file is read-only"};

    staged.replacing = existing.exists;
    staged.folder = staged.target.parent_path();
    if (staged.folder.empty())
        staged.folder = ".";
    // A hidden name beside the target, so the rename stays on one file system.
    const std::string name = staged.target.filename().string();
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string hidden(1, '.');
        hidden.append(name, 0, 200).append(1, '.').append(randomSuffix()).append(".tmp");
        staged.temporary = staged.folder / hidden;
        fd = createNewFile(staged.temporary, err);
        if (fd < 0 && err != EEXIST)
            break;
    }
    // A file the user may write is still replaced by a new one: where its
    // folder refuses new files, the reason says so.
    if (fd < 0 && (err == EACCES || err == EPERM))
        return {WriteError::CouldNotCreate, systemErrorText(err) + ": its folder takes no new file"};
    if (fd < 0)
        return failure(WriteError::CouldNotCreate, err);
    // A replaced file keeps its permissions.
    if (existing.exists)
        setPermissions(fd, existing.permissions);

    auto abandon = [&](int error) {
        closeWrittenFile(fd);
        removeFile(staged.temporary);
        return failure(WriteError::CouldNotWrite, error);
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
    if (const int closeError = closeWrittenFile(fd); closeError != 0) {
        removeFile(staged.temporary);
        return failure(WriteError::CouldNotWrite, closeError);
    }
    return {};
}

WriteResult replaceWithStaged(const StagedFile& staged, const FileOps& ops)
{
    if (ops.rename(staged.temporary, staged.target) != 0) {
        const int err = errno;
        removeFile(staged.temporary);
        return failure(staged.replacing ? WriteError::CouldNotReplace : WriteError::CouldNotCreate, err);
    }
    return {};
}

WriteResult writeFileDurably(const std::filesystem::path& path, std::string_view bytes, const FileOps& ops)
{
    StagedFile staged;
    bool replaced = false;
    try {
        WriteResult result = stageFile(path, bytes, ops, true, staged);
        if (!result)
            return result;
        result = replaceWithStaged(staged, ops);
        replaced = static_cast<bool>(result);
        if (replaced)
            syncFolder(staged.folder);
        return result;
    } catch (const std::bad_alloc&) {
        // Memory ran out between the steps: a file already renamed into
        // place stays; a temporary one goes.
        if (replaced)
            return {};
        if (!staged.temporary.empty())
            removeFile(staged.temporary);
        return {WriteError::CouldNotCreate, systemErrorText(ENOMEM)};
    }
}

std::string writeStepText(WriteError error)
{
    switch (error) {
    case WriteError::CouldNotCreate:
        return "the file could not be created";
    case WriteError::CouldNotWrite:
        return "the file could not be written";
    case WriteError::CouldNotReplace:
        return "the file could not be replaced";
    case WriteError::None:
        break;
    }
    return {};
}

} // namespace rampolo
