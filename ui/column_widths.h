#pragma once

#include <QFontMetrics>
#include <array>
#include <vector>

#include "table_columns.h"
#include "vcgt_table.h"

namespace rampolo {

// What a column needs besides its cells' texts.
struct ColumnNeeds {
    std::array<int, kColumnCount> headerWidths{}; // each heading's section size hint
    std::array<int, kColumnCount> leastWidths{};  // the widths below which no column goes
    int cellMargins = 0;                          // the delegate's margins left and right together
};

// The width of each column that shows its heading and the widest of its
// texts for `table` in the cells' font, so nothing is ever cut. The texts are
// bounded by their length times the widest character they can hold, which
// keeps this to a few dozen measurements however many rows there are.
std::array<int, kColumnCount> fittedColumnWidths(const VcgtTable& table, const QFontMetrics& cellFont,
                                                 const ColumnNeeds& needs);

// Widths for columns that want `wanted` within `room` pixels: all as wanted
// when they fit, else the widest cut down to one common width and the rest
// left whole, so a long cell costs its own column and no other.
std::vector<int> fitWithin(std::vector<int> wanted, int room);

} // namespace rampolo
