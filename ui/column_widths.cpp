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

std::vector<int> shareInOrder(const std::vector<int>& wanted, const std::vector<int>& least,
                              const std::vector<int>& order, int room)
{
    std::vector<int> widths = least;
    int left = room;
    for (const int w : widths)
        left -= w;
    for (const int c : order) {
        const int more = std::clamp(wanted[static_cast<std::size_t>(c)] - widths[static_cast<std::size_t>(c)], 0,
                                    std::max(left, 0));
        widths[static_cast<std::size_t>(c)] += more;
        left -= more;
    }
    if (left > 0 && !widths.empty())
        widths.back() += left;
    return widths;
}

} // namespace rampolo
