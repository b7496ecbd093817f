#pragma once

#include <QWidget>
#include <optional>

#include "plot_mapping.h"
#include "vcgt_table.h"

class QPainter;

namespace rampolo {

// One plot: the three calibration curves (values) or the effective gammas.
class CurvePlot : public QWidget {
    Q_OBJECT
public:
    // Difference: the second calibration minus the first, per index, in 16-bit units.
    enum class Kind { Values, Gammas, Difference };
    CurvePlot(Kind kind, const VcgtTable& table, QWidget* parent = nullptr);

    void setLoaded(bool loaded);
    // A second calibration drawn dashed over the first, in the same colours.
    void setOverlay(const QString& label, const std::optional<VcgtTable>& table);
    bool loaded() const { return loaded_; }
    // The mapping for the widget's current size.
    PlotMapping mapping() const;
    // What hovering over a table index shows.
    QString hoverText(int index) const;

    QSize sizeHint() const override { return {640, 480}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The y axis: fixed for the values, the data's own for the gammas.
    AxisRange valueRange() const;
    void paintGrid(QPainter& p, const PlotMapping& m) const;
    void paintCurves(QPainter& p, const PlotMapping& m) const;
    void paintTable(QPainter& p, const PlotMapping& m, const VcgtTable& table, Qt::PenStyle style) const;
    void paintLegend(QPainter& p, const PlotMapping& m) const;
    void paintHover(QPainter& p, const PlotMapping& m) const;

    Kind kind_;
    const VcgtTable& table_;
    bool loaded_ = false;
    int hover_ = -1;
    std::optional<VcgtTable> overlay_;
    QString overlayLabel_;
    // Worked out once per load, not on every paint or mouse move.
    AxisRange yRange_{0, 1, 1};
};

} // namespace rampolo
