#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "number_format.h"
#include "table_columns.h"
#include "vcgt_table.h"

namespace rampolo {

// How a cell is written:
// - Padded: the table view's texts, printf's "%4u ", "%4X ", "%5u " and the gamma;
// - Plain: the bare number ("%u", "%X") and the gamma, for aligned text output;
// - Csv: as Plain but the hexadecimal written "0x%X".
enum class CellStyle { Padded, Plain, Csv };

// Room one cell needs: "21474836.47" is the longest gamma, "0xFFFF" the
// longest hexadecimal.
inline constexpr int kMaxCellChars = 16;

// A gamma of n hundredths as "%1.2f" prints n / 100.0, or "---" when n <= 0.
inline char* writeGammaText(char* out, std::int32_t hundredths)
{
    if (hundredths <= 0) {
        std::memcpy(out, "---", 3);
        return out + 3;
    }
    return writeHundredths(out, static_cast<unsigned>(hundredths));
}

// printf "%1.2f" of n / 100.0 for any 32-bit n, with a full stop whatever the locale.
inline char* writeHundredthsFixed(char* out, std::int32_t hundredths)
{
    std::int64_t n = hundredths;
    if (n < 0) {
        *out++ = '-';
        n = -n;
    }
    return writeHundredths(out, static_cast<unsigned>(n));
}

// One cell of a column.
inline char* writeCellAs(char* out, const TableColumn& col, const VcgtTable& table, int row, CellStyle style)
{
    if (col.kind == ColumnKind::Gamma)
        return writeGammaText(out, table.gammaHundredths(col.channel, row));
    const unsigned v = col.kind == ColumnKind::Index ? static_cast<unsigned>(row) : table.value(col.channel, row);
    const bool hex = col.kind == ColumnKind::Hex;
    if (style != CellStyle::Padded) {
        if (hex && style == CellStyle::Csv) {
            std::memcpy(out, "0x", 2);
            out += 2;
        }
        return hex ? writeHex(out, v) : writeDecimal(out, v);
    }
    // printf's "%4u ", "%4X ", "%5u ": right-aligned, then one space.
    char digits[12];
    const char* const end = hex ? writeHex(digits, v) : writeDecimal(digits, v);
    const int len = static_cast<int>(end - digits);
    for (int k = len; k < (col.kind == ColumnKind::Decimal ? 5 : 4); ++k)
        *out++ = ' ';
    std::memcpy(out, digits, static_cast<std::size_t>(len));
    out += len;
    *out++ = ' ';
    return out;
}

// Writes one cell into `out` (room for kMaxCellChars), returning the end.
inline char* writeCell(char* out, const VcgtTable& table, int row, int column, CellStyle style)
{
    return writeCellAs(out, kTableColumns[static_cast<std::size_t>(column)], table, row, style);
}

// A whole row, the cells separated by `separator`. The columns are unrolled
// when compiling, so each cell's kind is known there: the CSV export writes
// 2,560 cells per file, and looking each column up at run time made it 9.1
// instead of 6.5 us (bench/core_bench BM_CsvText).
template <CellStyle Style>
inline char* writeRow(char* out, const VcgtTable& table, int row, char separator)
{
    const auto cell = [&](std::size_t column) {
        if (column > 0)
            *out++ = separator;
        out = writeCellAs(out, kTableColumns[column], table, row, Style);
    };
    [&]<std::size_t... Column>(std::index_sequence<Column...>) { (cell(Column), ...); }
    (std::make_index_sequence<kColumnCount>{});
    return out;
}

} // namespace rampolo
