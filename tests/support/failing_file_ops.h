#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <filesystem>

#include "durable_file.h"

namespace rampolo::testing {

// File-system calls that fail as a disk or a busy file would, to put in a
// FileOps in place of the system's.
struct FailingFileOps {
    // shortWrites: this many writes succeed, each writing half of what was
    // asked; then every write fails with `failWith`.
    static inline int writesBeforeFailure = 0;
    static inline int failWith = ENOSPC;

    static std::ptrdiff_t shortWrites(int fd, const void* data, std::size_t size)
    {
        if (writesBeforeFailure-- <= 0) {
            errno = failWith;
            return -1;
        }
        return systemFileOps().write(fd, data, size > 1 ? size / 2 : size);
    }
    static std::ptrdiff_t diskFull(int, const void*, std::size_t) { return errno = ENOSPC, -1; }
    static int fsyncFails(int) { return errno = EIO, -1; }
    static int syncFails(int) { return errno = EIO, -1; }
    static int renameAcrossDevices(const std::filesystem::path&, const std::filesystem::path&)
    {
        return errno = EXDEV, -1;
    }
    static int renameBusy(const std::filesystem::path&, const std::filesystem::path&) { return errno = EBUSY, -1; }
    // Busy only for targets whose path holds "second".
    static int renameSecondBusy(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        if (to.filename().string().find("second") != std::string::npos)
            return errno = EBUSY, -1;
        return systemFileOps().rename(from, to);
    }
};

// The system's calls with some replaced.
inline FileOps fileOpsWith(decltype(FileOps::write) write = nullptr, decltype(FileOps::fsync) fsync = nullptr,
                           decltype(FileOps::rename) rename = nullptr,
                           decltype(FileOps::syncFileSystem) syncFileSystem = nullptr)
{
    FileOps ops = systemFileOps();
    if (write)
        ops.write = write;
    if (fsync)
        ops.fsync = fsync;
    if (rename)
        ops.rename = rename;
    if (syncFileSystem)
        ops.syncFileSystem = syncFileSystem;
    return ops;
}

} // namespace rampolo::testing
