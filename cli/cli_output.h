#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "csv_export.h"
#include "profile_loading.h"
#include "vcgt_table.h"

namespace rampolo {

// What `export` writes: the CSV file in an encoding, or a .cal file.
struct FileFormat {
    ExportEncoding encoding = ExportEncoding::Utf16le;
    bool calibration = false;
    const char* extension() const { return calibration ? ".cal" : ".csv"; }
};
// The bytes of a table's file in that format; `description` names it in a .cal file.
std::string fileBytes(const VcgtTable& table, const FileFormat& format, std::string_view description);
// Writes them durably.
// Paths here are the UTF-8 strings the tool was given (utf8_path.h).
WriteResult writeFile(const std::string& path, const VcgtTable& table, const FileFormat& format,
                      std::string_view description);
// Writes them to `target`, or to `out` for "-"; 1 with the failure's line
// on `err` when the file could not be written (standard output is checked
// once the command is done).
int writeTarget(const std::string& target, const VcgtTable& table, const FileFormat& format,
                std::string_view description, std::ostream& out, std::ostream& err);

// The line a failure gets on standard error: "path: text (reason)".
std::string failureLine(std::string_view path, std::string_view text, std::string_view reason);
std::string writeFailureLine(std::string_view path, const WriteResult& result);

// Loads a profile; on failure writes (or keeps) its one line.
bool loadOrReport(const std::string& path, VcgtTable& table, std::string& failure, LoadDetails* details = nullptr);
bool loadOrReport(const std::string& path, VcgtTable& table, std::ostream& err, LoadDetails* details = nullptr);

// The 256 rows in aligned columns and the read-out line.
void printTable(const VcgtTable& table, std::ostream& out);

} // namespace rampolo
