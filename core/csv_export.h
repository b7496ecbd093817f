#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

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

// "VCGT_values_" followed by the profile's title.
std::string suggestedExportName(std::string_view title);
// The folder part of a chosen export path, or `current` when it has none.
// A file in the root folder gives the root itself.
std::string exportFolder(std::string_view path, std::string_view current);

// A sentence on a failed export, for a message box or a diagnostic.
std::string exportErrorText(const ExportResult& result);

} // namespace rampolo
