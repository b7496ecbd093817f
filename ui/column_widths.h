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

// Widths for columns that share `room` pixels: each has `least` first, then,
// column by column in `order` (indexes, those that matter most first), as
// much more as it wants while room is left; what is left once every column
// has all it wants goes to the last column. So the columns that must not be
// cut take the width first, and the ones that may be cut give it up.
std::vector<int> shareInOrder(const std::vector<int>& wanted, const std::vector<int>& least,
                              const std::vector<int>& order, int room);

} // namespace rampolo
