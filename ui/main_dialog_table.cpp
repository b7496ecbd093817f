// The main dialog's table: each column as wide as its texts, the dialog's
// size that shows every column, and the table and read-outs refreshed.
#include "main_dialog.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include "colour_label.h"
#include "column_widths.h"
#include "table_model.h"

namespace rampolo {

namespace {

// A heading's width as the header view sizes its section, also before the
// first load, when the view has no columns yet to ask. Like the view, it
// measures the heading in bold, the look of a highlighted section.
int headerWidth(QHeaderView* header, int column)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.orientation = Qt::Horizontal;
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.text = QString::fromLatin1(kTableColumns[column].heading);
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

} // namespace

void MainDialog::fitColumns()
{
    ColumnNeeds needs;
    for (int column = 0; column < kColumnCount; ++column) {
        needs.headerWidths[column] = headerWidth(view_->horizontalHeader(), column);
        const ColumnKind kind = kTableColumns[column].kind;
        needs.leastWidths[column] = kind == ColumnKind::Index   ? metrics_.indexColumn
                                    : kind == ColumnKind::Gamma ? metrics_.gammaColumn
                                                                : metrics_.valueColumn;
    }
    // The item delegate keeps this much free on each side of a cell's text.
    needs.cellMargins = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1);
    columnWidths_ = fittedColumnWidths(table_, view_->fontMetrics(), needs);
    if (model_->columnCount() > 0)
        for (int column = 0; column < kColumnCount; ++column)
            view_->setColumnWidth(column, columnWidths_[column]);

    // All ten columns, the vertical scroll bar and the frame, without a
    // horizontal scroll bar: the size the dialog asks for grows by whatever
    // the template's table lacks. It may be made smaller, down to the
    // template's least, and the table scrolls.
    int tableWidth = 2 * view_->frameWidth() + view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    for (const int w : columnWidths_)
        tableWidth += w;
    const int extra = std::max(0, tableWidth - placement_.templateRect(layoutOf(Control::TableView)).width());
    const QSize wanted = placement_.templateSize() + QSize(extra, 0);
    // Grown to show wider columns, once each time they widen, so that a
    // size chosen by hand stays from one profile to the next.
    if (wanted != wantedSize_) {
        const QSize fitting = wanted.boundedTo(roomOnScreen()).expandedTo(minimumSize());
        resize(wantedSize_.isEmpty() ? fitting : size().expandedTo(fitting));
        wantedSize_ = wanted;
        updateGeometry();
    }
    placement_.place();
}

QSize MainDialog::roomOnScreen() const
{
    const QScreen* on = screen();
    if (!on)
        return wantedSize_;
    // The window manager's frame is not known before the dialog is shown:
    // a title bar's height is kept free, and a frame's width on each side.
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return on->availableGeometry().size() - QSize(2 * frame, titleBar + 2 * frame);
}

void MainDialog::showTable()
{
    model_->refresh();
    fitColumns();
    for (const Channel c : kChannels)
        readouts_[c]->showText(QString::fromStdString(table_.midpointText(c)));
}

} // namespace rampolo
