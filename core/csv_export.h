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
// How the file's characters are stored. UTF-16 little-endian without a
// byte-order mark is the file's documented form, which stored files and
// other programs rely on; UTF-8 (the same ASCII text byte for byte) is what
// spreadsheets read without being told the encoding.
enum class ExportEncoding { Utf16le, Utf8 };

// The file's bytes: exportText in the encoding, no byte-order mark. Empty
// when memory ran out: a caller writes nothing then.
std::string exportBytes(const VcgtTable& table, ExportEncoding encoding = ExportEncoding::Utf16le);

// Writes the export file durably (durable_file.h): whole or not at all.
WriteResult writeExport(const std::filesystem::path& path, const VcgtTable& table,
                        ExportEncoding encoding = ExportEncoding::Utf16le, const FileOps& ops = systemFileOps());

// "VCGT_values_" followed by the profile's title.
std::string suggestedExportName(std::string_view title);

} // namespace rampolo
