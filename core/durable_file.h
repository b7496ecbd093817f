#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "file_access.h"

namespace rampolo {

// Where a durable write stopped.
enum class WriteError { None, CouldNotCreate, CouldNotWrite, CouldNotReplace };

struct WriteResult {
    WriteError error = WriteError::None;
    // The system's words for the failure, empty on success.
    std::string reason;
    explicit operator bool() const { return error == WriteError::None; }
};

// Replaces the file at `path` with `bytes`, whole or not at all: a temporary
// file beside the target, flushed, renamed over it, then the folder flushed.
// On failure an existing file keeps its bytes and no temporary file is left.
// A symbolic link keeps pointing where it did; the file it names is replaced
// and keeps its permissions.
// A device, a pipe or a read-only file at the path is never replaced.
// The step that failed, in words: "the file could not be replaced".
std::string writeStepText(WriteError error);

WriteResult writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                             const FileOps& ops = systemFileOps());

// The steps of writeFileDurably, for writers that flush many files at once
// (durable_batch.h).
struct StagedFile {
    std::filesystem::path target;    // the file to replace, links followed
    std::filesystem::path temporary; // beside it, holding the new bytes
    std::filesystem::path folder;
    bool replacing = false; // a file was there: the rename replaces it, else it creates one
};
// Creates the temporary file and writes the bytes; with `flush` also forces
// them to disk. On failure nothing is left behind.
WriteResult stageFile(const std::filesystem::path& path, std::string_view bytes, const FileOps& ops, bool flush,
                      StagedFile& staged);
// Renames the temporary file over the target; on failure removes it. A
// rename where no file was failed to create the file (a name too long for
// the folder), not to replace one.
WriteResult replaceWithStaged(const StagedFile& staged, const FileOps& ops);

} // namespace rampolo
