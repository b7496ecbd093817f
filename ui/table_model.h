#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "table_columns.h"
#include "vcgt_table.h"

namespace rampolo {

// The ten columns of the table view over the dialog's VcgtTable. Empty (no
// columns, no rows) until the first successful load.
class VcgtTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Index,
        RedHex,
        RedDec,
        RedGamma,
        GreenHex,
        GreenDec,
        GreenGamma,
        BlueHex,
        BlueDec,
        BlueGamma,
        NumColumns
    };

    static_assert(NumColumns == kColumnCount);

    explicit VcgtTableModel(const VcgtTable& table, QObject* parent = nullptr);

    // Shows the table's current contents; the first call brings the columns.
    // Texts are made when the view asks for them, so this costs nothing per row.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const VcgtTable& table_;
    bool shown_ = false;
};

} // namespace rampolo
