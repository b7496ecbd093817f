#include "column_widths.h"

#include <QString>
#include <algorithm>

#include "table_text.h"

namespace rampolo {

namespace {

int widestAdvance(const QFontMetrics& fm, const char* characters)
{
    int widest = 0;
    for (const char* c = characters; *c; ++c)
        widest = std::max(widest, fm.horizontalAdvance(QLatin1Char(*c)));
    return widest;
}

// The longest cell text of a column over all rows, in characters: fixed by
// the padded formats for numbers ("%4u ", "%4X ", "%5u " of at most 65535),
// the data's own for gammas.
int longestText(const VcgtTable& table, const TableColumn& column)
{
    switch (column.kind) {
    case ColumnKind::Index:
    case ColumnKind::Hex:
        return 5;
    case ColumnKind::Decimal:
        return 6;
    case ColumnKind::Gamma:
        break;
    }
    int longest = 0;
    char buf[kMaxCellChars];
    for (int row = 0; row < VcgtTable::kEntries; ++row)
        longest =
            std::max(longest, static_cast<int>(writeGammaText(buf, table.gammaHundredths(column.channel, row)) - buf));
    return longest;
}

} // namespace

std::array<int, kColumnCount> fittedColumnWidths(const VcgtTable& table, const QFontMetrics& cellFont,
                                                 const ColumnNeeds& needs)
{
    // Every character a cell of each kind can hold, the padding space among them.
    const int hexChar = widestAdvance(cellFont, " 0123456789ABCDEF");
    const int decimalChar = widestAdvance(cellFont, " 0123456789");
    const int gammaChar = widestAdvance(cellFont, "-.0123456789");
    std::array<int, kColumnCount> widths{};
    for (int column = 0; column < kColumnCount; ++column) {
        const ColumnKind kind = kTableColumns[column].kind;
        const int perChar = kind == ColumnKind::Hex ? hexChar : kind == ColumnKind::Gamma ? gammaChar : decimalChar;
        // Gamma columns keep room for "99.99", so an ordinary profile after a
        // flat one does not make them jump.
        const int chars = std::max(longestText(table, kTableColumns[column]), kind == ColumnKind::Gamma ? 5 : 0);
        const int text = chars * perChar + needs.cellMargins;
        widths[column] = std::max({text, needs.headerWidths[column], needs.leastWidths[column]});
    }
    return widths;
}

std::vector<int> fitWithin(std::vector<int> wanted, int room)
{
    std::vector<int> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    // The common width: the largest at which the columns narrower than it,
    // whole, and the others at it, take no more than the room.
    int used = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const int rest = static_cast<int>(sorted.size() - k);
        if (used + sorted[k] * rest > room) {
            const int cap = std::max(0, (room - used) / rest);
            for (int& w : wanted)
                w = std::min(w, cap);
            return wanted;
        }
        used += sorted[k];
    }
    return wanted;
}

} // namespace rampolo
