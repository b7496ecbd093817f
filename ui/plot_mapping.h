#pragma once

#include <QPointF>
#include <QRectF>

namespace rampolo {

// Data coordinates to pixels and back for a plot area: x grows to the
// right, y grows upwards (pixels grow downwards).
struct PlotMapping {
    QRectF area; // the plot's pixel rectangle
    double xMin = 0.0, xMax = 1.0;
    double yMin = 0.0, yMax = 1.0;

    double xToPixel(double x) const { return area.left() + (x - xMin) / (xMax - xMin) * area.width(); }
    double yToPixel(double y) const { return area.bottom() - (y - yMin) / (yMax - yMin) * area.height(); }
    QPointF toPixel(double x, double y) const { return {xToPixel(x), yToPixel(y)}; }
    double xFromPixel(double px) const { return xMin + (px - area.left()) / area.width() * (xMax - xMin); }
    double yFromPixel(double py) const { return yMin + (area.bottom() - py) / area.height() * (yMax - yMin); }
    // The table index under a pixel column, clamped to 0..255.
    int indexAt(double px) const;
};

// A range around [lo, hi] with a margin and round ends, for an axis that
// shows the data rather than fixed limits.
struct AxisRange {
    double min;
    double max;
    double step; // between grid lines
    static AxisRange around(double lo, double hi);
};

} // namespace rampolo
