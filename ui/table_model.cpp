/*
 * Serves a VcgtTable to a Qt view: each cell's text is made from the table when the view asks, so
 * nothing is cached here. The table is held by reference and must outlive the model, and refresh
 * must follow a change to it for views to notice. Before the first refresh both counts are 0, and
 * the range checks in data and headerData use them, so cells and headings are empty too.
 */
#include "table_model.h"

#include "ui_texts.h"

namespace rampolo {

namespace {

// The index column reads left-aligned, as in every report list; numbers
// line up on the right.
Qt::Alignment alignment(int column)
{
    // Indexes kTableColumns unchecked; both callers test the column's range first.
    return Qt::AlignVCenter | (kTableColumns[column].kind == ColumnKind::Index ? Qt::AlignLeft : Qt::AlignRight);
}

} // namespace

VcgtTableModel::VcgtTableModel(const VcgtTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

void VcgtTableModel::refresh()
{
    // The flag changes inside the reset because the first call takes the rows from 0 to kEntries,
    // a change views must be told of.
    beginResetModel();
    shown_ = true;
    endResetModel();
}

int VcgtTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() || !shown_ ? 0 : VcgtTable::kEntries;
}

int VcgtTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !shown_ ? 0 : NumColumns;
}

QVariant VcgtTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string text = table_.cellText(index.row(), index.column());
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    default:
        return {};
    }
}

QVariant VcgtTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kTableColumns[section].heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    // A linear ramp reads 2.20 throughout, which asks for a word on how.
    if (role == Qt::ToolTipRole && kTableColumns[section].kind == ColumnKind::Gamma)
        return QString::fromLatin1(texts::kGammaColumnTip);
    return {};
}

} // namespace rampolo
