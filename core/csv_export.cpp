// The CSV export file: where each of its bytes is made.
#include "csv_export.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "file_access.h"
#include "table_text.h"

namespace rampolo {

namespace {

std::string joinedHeadings()
{
    std::string header;
    for (const TableColumn& column : kTableColumns) {
        if (!header.empty())
            header += ',';
        header += column.heading;
    }
    return header;
}

// A record is "\n", then the ten cells separated by commas.
constexpr std::size_t kRecordRoom = 1 + kColumnCount * (kMaxCellChars + 1);

} // namespace

std::string_view exportHeader()
{
    static const std::string header = joinedHeadings();
    return header;
}

std::string exportText(const VcgtTable& table)
{
    const std::string_view header = exportHeader();
    std::string text(header.size() + kRecordRoom * VcgtTable::kEntries, '\0');
    char* p = text.data();
    std::memcpy(p, header.data(), header.size());
    p += header.size();
    for (int row = 0; row < VcgtTable::kEntries; ++row) {
        *p++ = '\n';
        p = writeRow<CellStyle::Csv>(p, table, row, ',');
    }
    text.resize(static_cast<std::size_t>(p - text.data()));
    return text;
}

std::string exportBytes(const VcgtTable& table, ExportEncoding encoding)
try {
    std::string text = exportText(table);
    if (encoding == ExportEncoding::Utf8)
        return text; // ASCII is already UTF-8
    std::string bytes(text.size() * 2, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        // Widened as 16-bit units, which the compiler does many at a time:
        // 6.5 against 11.3 us for the whole export (bench/core_bench
        // BM_CsvText), where a byte-by-byte loop does one at a time.
        std::vector<std::uint16_t> units(text.begin(), text.end());
        std::memcpy(bytes.data(), units.data(), bytes.size());
    } else {
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes[2 * i] = text[i];
    }
    return bytes;
} catch (const std::bad_alloc&) {
    return {};
}

WriteResult writeExport(const std::filesystem::path& path, const VcgtTable& table, ExportEncoding encoding,
                        const FileOps& ops)
{
    const std::string bytes = exportBytes(table, encoding);
    if (bytes.empty())
        return {WriteError::CouldNotWrite, "the file's text could not be made: " + systemErrorText(ENOMEM)};
    return writeFileDurably(path, bytes, ops);
}

std::string suggestedExportName(std::string_view title) { return "VCGT_values_" + std::string(title); }

} // namespace rampolo
