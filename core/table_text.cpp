// The table's own texts: its cells as the table view shows them and its
// read-outs. How each cell is written is in table_text.h.
#include "table_text.h"

namespace rampolo {

std::string VcgtTable::cellText(int row, int column) const
{
    char buf[kMaxCellChars];
    return std::string(buf, writeCell(buf, *this, row, column, CellStyle::Padded));
}

VcgtTable::RowTexts VcgtTable::cellTexts(int row) const
{
    RowTexts cells;
    for (int column = 0; column < kColumnCount; ++column)
        cells[column] = cellText(row, column);
    return cells;
}

std::string VcgtTable::midpointText(int channel) const
{
    // A midpoint without a gamma reads "---", as in the table, never the
    // internal lowest value; before any load it is 0 and reads 0.00.
    const std::int32_t hundredths = gammaHundredths(channel, kMidpointIndex);
    if (hundredths < 0)
        return "---";
    char buf[kMaxCellChars];
    return std::string(buf, writeHundredthsFixed(buf, hundredths));
}

std::string VcgtTable::gammaText(int channel, int index) const
{
    char buf[kMaxCellChars];
    return std::string(buf, writeGammaText(buf, gammaHundredths(channel, index)));
}

} // namespace rampolo
