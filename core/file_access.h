#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace rampolo {

// The core's one unit that calls the operating system's file interface;
// everything else in the core reads and writes through these functions.

// The system's words for an error number ("No such file or directory").
std::string systemErrorText(int error);

// A regular file opened for reading at any offset.
class ReadOnlyFile {
public:
    // Folders, pipes and devices are refused before a byte is read, and a
    // named pipe never holds the caller at open. Null when the file cannot
    // be opened, with the system's words (or "not a regular file") in `reason`.
    static std::unique_ptr<ReadOnlyFile> open(const std::filesystem::path& path, std::string& reason);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::uint64_t size() const { return size_; }
    // Reads exactly `size` bytes from `offset`; false on an error or at the end.
    bool readAt(void* out, std::size_t size, std::uint64_t offset) const;

private:
    ReadOnlyFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

// The calls a durable write makes that can fail part-way, so tests can make
// them fail (failing_file_ops.h); each returns what its POSIX namesake does,
// with errno set on failure.
struct FileOps {
    std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    // Replaces `to` with `from`.
    int (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
    // Flushes the whole file system that holds the descriptor (nothing to do
    // on Windows, where each file is flushed instead).
    int (*syncFileSystem)(int fd);
};
const FileOps& systemFileOps();

// What is at a path now, links followed.
struct PathState {
    bool exists = false;
    bool isFolder = false;
    bool isRegular = false;
    unsigned permissions = 0; // the mode's permission bits
};
PathState pathState(const std::filesystem::path& path);

// Creates a new file for writing, failing if anything is at the path.
// Returns its descriptor, or -1 with the error number in `error`.
int createNewFile(const std::filesystem::path& path, int& error);
void setPermissions(int fd, unsigned permissions);
// Closes a file written to; returns 0 or the error number.
int closeWrittenFile(int fd);
void removeFile(const std::filesystem::path& path);
// True where one flush of the file system covers many files (POSIX's
// syncfs); where false, each file is flushed before it replaces its target.
bool canSyncFileSystem();
// Makes the renames in a folder durable.
void syncFolder(const std::filesystem::path& folder);
// Flushes the file system holding `folder`; returns 0 or the error number.
int syncFileSystemOf(const std::filesystem::path& folder, const FileOps& ops);

} // namespace rampolo
