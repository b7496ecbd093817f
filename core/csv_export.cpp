#include "csv_export.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace rampolo {

std::string exportText(const VcgtTable& table)
{
    std::string text;
    text.reserve(16 * 1024);
    text += kExportHeader;
    for (int i = 0; i < VcgtTable::kEntries; ++i) {
        text += '\n';
        appendDecimal(text, static_cast<unsigned>(i));
        for (int c = 0; c < VcgtTable::kChannels; ++c) {
            const unsigned v = table.value(c, i);
            text += ",0x";
            appendHex(text, v);
            text += ',';
            appendDecimal(text, v);
            text += ',';
            const double g = table.gamma(c, i);
            if (g <= 0.0)
                text += "---";
            else
                appendFixed2(text, g);
        }
    }
    return text;
}

std::string exportBytes(const VcgtTable& table)
{
    const std::string text = exportText(table);
    std::string bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[2 * i] = text[i];
    return bytes;
}

namespace {

ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }

ExportResult failure(ExportError error, int err)
{
    return {error, std::strerror(err)};
}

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
    static const FileOps ops{&systemWrite, &systemFsync, &systemRename};
    return ops;
}

ExportResult writeBytesAtomically(const std::filesystem::path& requested, std::string_view bytes, const FileOps& ops)
{
    const std::filesystem::path target = resolveTarget(requested);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failure(ExportError::CouldNotCreate, EISDIR);

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = target.filename().string();
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string hidden(1, '.');
        hidden.append(name, 0, 200).append(1, '.').append(randomSuffix()).append(".tmp");
        temporary = folder / hidden;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(ExportError::CouldNotCreate, errno);
    // A replaced file keeps its permissions.
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);

    auto abandon = [&](ExportError error, int err) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure(error, err);
    };

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return abandon(ExportError::CouldNotWrite, errno);
        if (n == 0)
            return abandon(ExportError::CouldNotWrite, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (ops.fsync(fd) != 0)
        return abandon(ExportError::CouldNotWrite, errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return failure(ExportError::CouldNotWrite, err);
    }
    if (ops.rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return failure(ExportError::CouldNotReplace, err);
    }
    // Make the rename itself durable.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

ExportResult writeExport(const std::filesystem::path& path, const VcgtTable& table, const FileOps& ops)
{
    return writeBytesAtomically(path, exportBytes(table), ops);
}

std::string suggestedExportName(std::string_view title)
{
    return "VCGT_values_" + std::string(title);
}

std::string exportFolder(std::string_view path, std::string_view current)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(current);
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string exportErrorText(const ExportResult& result)
{
    switch (result.error) {
    case ExportError::None:
        return {};
    case ExportError::CouldNotCreate:
        return "The VCGT values could not be exported, file open error.";
    case ExportError::CouldNotWrite:
        return "The VCGT values could not be exported, the file could not be written (" + result.reason + ").";
    case ExportError::CouldNotReplace:
        return "The VCGT values could not be exported, the file could not be replaced (" + result.reason + ").";
    }
    return {};
}

} // namespace rampolo
