#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "vcgt_table.h"

namespace rampolo {

inline constexpr const char* kExportHeader = "Index,R hex,R dec,R gamma,G hex,G dec,G gamma,B hex,B dec,B gamma";

// The export as characters (all ASCII): the header, then "\n" and one record
// per index. No line break after the last record.
std::string exportText(const VcgtTable& table);
// The file's bytes: exportText as UTF-16 little-endian, no byte-order mark.
std::string exportBytes(const VcgtTable& table);

enum class ExportError { None, CouldNotCreate, CouldNotWrite, CouldNotReplace };

struct ExportResult {
    ExportError error = ExportError::None;
    // The system's words for the failure, empty on success.
    std::string reason;
    explicit operator bool() const { return error == ExportError::None; }
};

// The calls the writer makes to the file system, so tests can make them fail.
struct FileOps {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    // Flushes the whole file system that holds the descriptor.
    int (*syncFileSystem)(int fd) = &::syncfs;
};
const FileOps& systemFileOps();

// Writes the file whole or not at all: a temporary file beside the target,
// flushed, then renamed over it. On failure an existing file keeps its bytes
// and no temporary file is left. A symbolic link keeps pointing where it did;
// the file it names is replaced.
ExportResult writeExport(const std::filesystem::path& path, const VcgtTable& table,
                         const FileOps& ops = systemFileOps());
ExportResult writeBytesAtomically(const std::filesystem::path& path, std::string_view bytes,
                                  const FileOps& ops = systemFileOps());

struct StagedExport {
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::filesystem::path folder;
};

// Many exports with the same promise as writeExport for each file, at a
// fraction of the cost: temporary files are written as they come, then
// flushed with one sync of their file system per chunk, then renamed.
class ExportBatch {
public:
    explicit ExportBatch(const FileOps& ops = systemFileOps(), std::size_t chunk = 256);
    ~ExportBatch();
    ExportBatch(const ExportBatch&) = delete;
    ExportBatch& operator=(const ExportBatch&) = delete;

    // A failure to create or write the temporary file comes back at once;
    // later ones (flush, replace) come from finish(), under the tag.
    ExportResult add(const std::filesystem::path& target, std::string_view bytes, std::size_t tag);
    std::vector<std::pair<std::size_t, ExportResult>> finish();

private:
    void commitStaged();
    const FileOps& ops_;
    std::size_t chunk_;
    std::vector<std::pair<std::size_t, StagedExport>> staged_;
    std::vector<std::pair<std::size_t, ExportResult>> failures_;
};

// "VCGT_values_" followed by the profile's title.
std::string suggestedExportName(std::string_view title);
// The folder part of a chosen export path, or `current` when it has none.
// A file in the root folder gives the root itself.
std::string exportFolder(std::string_view path, std::string_view current);

// A sentence on a failed export, for a message box or a diagnostic.
std::string exportErrorText(const ExportResult& result);

} // namespace rampolo
