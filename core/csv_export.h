#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "durable_file.h"
#include "vcgt_table.h"

namespace rampolo {

// The export's header line: the ten column headings joined by commas.
std::string_view exportHeader();

// The export as characters (all ASCII): the header, then "\n" and one record
// per index. No line break after the last record.
std::string exportText(const VcgtTable& table);
// The file's bytes: exportText as UTF-16 little-endian, no byte-order mark.
std::string exportBytes(const VcgtTable& table);

// Writes the export file durably (durable_file.h): whole or not at all.
WriteResult writeExport(const std::filesystem::path& path, const VcgtTable& table,
                        const FileOps& ops = systemFileOps());

// "VCGT_values_" followed by the profile's title.
std::string suggestedExportName(std::string_view title);

} // namespace rampolo
