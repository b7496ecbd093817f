#include "csv_export.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace rampolo {

namespace {

// The longest record: "\n255" and three times ",0xFFFF,65535," with a gamma
// of at most 11 characters ("21474836.47").
constexpr std::size_t kRecordRoom = 4 + 3 * (14 + 11);
constexpr std::string_view kHeader = kExportHeader;

char* formatRecord(char* p, const VcgtTable& table, int i)
{
    *p++ = '\n';
    p = writeDecimal(p, static_cast<unsigned>(i));
    for (int c = 0; c < VcgtTable::kChannels; ++c) {
        const unsigned v = table.value(c, i);
        std::memcpy(p, ",0x", 3);
        p = writeHex(p + 3, v);
        *p++ = ',';
        p = writeDecimal(p, v);
        *p++ = ',';
        p = table.writeGammaText(p, c, i);
    }
    return p;
}

} // namespace

std::string exportText(const VcgtTable& table)
{
    std::string text(kHeader.size() + kRecordRoom * VcgtTable::kEntries, '\0');
    char* p = std::copy(kHeader.begin(), kHeader.end(), text.data());
    for (int i = 0; i < VcgtTable::kEntries; ++i)
        p = formatRecord(p, table, i);
    text.resize(static_cast<std::size_t>(p - text.data()));
    return text;
}

std::string exportBytes(const VcgtTable& table)
{
    const std::string text = exportText(table);
    std::string bytes(text.size() * 2, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        // Widened as 16-bit units, which the compiler does many at a time.
        std::vector<std::uint16_t> units(text.begin(), text.end());
        std::memcpy(bytes.data(), units.data(), bytes.size());
    } else {
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes[2 * i] = text[i];
    }
    return bytes;
}

namespace {

ssize_t systemWrite(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int systemFsync(int fd) { return ::fsync(fd); }
int systemRename(const char* from, const char* to) { return ::rename(from, to); }
int systemSyncFs(int fd) { return ::syncfs(fd); }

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
    static const FileOps ops{&systemWrite, &systemFsync, &systemRename, &systemSyncFs};
    return ops;
}

namespace {

// Creates the temporary file beside the target and writes the bytes; with
// `flush` also forces them to disk. On failure nothing is left behind.
ExportResult stage(const std::filesystem::path& requested, std::string_view bytes, const FileOps& ops, bool flush,
                   StagedExport& staged)
{
    staged.target = resolveTarget(requested);
    struct stat existing {};
    const bool exists = ::stat(staged.target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failure(ExportError::CouldNotCreate, EISDIR);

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
        return failure(ExportError::CouldNotCreate, errno);
    // A replaced file keeps its permissions.
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(staged.temporary.c_str());
        return failure(ExportError::CouldNotWrite, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ops.write(fd, bytes.data() + done, bytes.size() - done);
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
        return failure(ExportError::CouldNotWrite, err);
    }
    return {};
}

ExportResult replaceTarget(const StagedExport& staged, const FileOps& ops)
{
    if (ops.rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
        const int err = errno;
        ::unlink(staged.temporary.c_str());
        return failure(ExportError::CouldNotReplace, err);
    }
    return {};
}

// Makes renames in the folder durable.
void syncFolder(const std::filesystem::path& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

ExportResult writeBytesAtomically(const std::filesystem::path& requested, std::string_view bytes, const FileOps& ops)
{
    StagedExport staged;
    ExportResult result = stage(requested, bytes, ops, true, staged);
    if (!result)
        return result;
    result = replaceTarget(staged, ops);
    if (result)
        syncFolder(staged.folder);
    return result;
}

ExportBatch::ExportBatch(const FileOps& ops, std::size_t chunk) : ops_(ops), chunk_(chunk ? chunk : 1) {}

ExportBatch::~ExportBatch()
{
    // Whatever was never finished is given up, not half-committed.
    for (const auto& [tag, staged] : staged_)
        ::unlink(staged.temporary.c_str());
}

ExportResult ExportBatch::add(const std::filesystem::path& target, std::string_view bytes, std::size_t tag)
{
    StagedExport staged;
    const ExportResult result = stage(target, bytes, ops_, false, staged);
    if (!result)
        return result;
    staged_.emplace_back(tag, std::move(staged));
    if (staged_.size() >= chunk_)
        commitStaged();
    return {};
}

void ExportBatch::commitStaged()
{
    // One sync per file system flushes every staged file at once, where a
    // flush per file would cost a disk round trip each.
    std::vector<std::pair<std::filesystem::path, int>> synced;
    for (auto& [tag, staged] : staged_) {
        int err = -1;
        for (const auto& [folder, result] : synced)
            if (folder == staged.folder)
                err = result;
        if (err < 0) {
            err = 0;
            const int dir = ::open(staged.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || ops_.syncFileSystem(dir) != 0)
                err = errno ? errno : EIO;
            if (dir >= 0)
                ::close(dir);
            synced.emplace_back(staged.folder, err);
        }
        ExportResult result;
        if (err != 0) {
            ::unlink(staged.temporary.c_str());
            result = failure(ExportError::CouldNotWrite, err);
        } else {
            result = replaceTarget(staged, ops_);
        }
        if (!result)
            failures_.emplace_back(tag, std::move(result));
    }
    for (const auto& [folder, err] : synced)
        if (err == 0)
            syncFolder(folder);
    staged_.clear();
}

std::vector<std::pair<std::size_t, ExportResult>> ExportBatch::finish()
{
    commitStaged();
    return std::exchange(failures_, {});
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
