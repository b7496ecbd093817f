/*
 * Draws a table's channels over the input indexes 0 to 255, as stored values, as gammas, or as an
 * overlay table's difference from it. setLoaded and setOverlay change what is shown and keep the
 * cached vertical range in step; mapping() combines that range with the widget's size. paintEvent
 * lays grid, curves, legend and hover box over one another through one such mapping, and mouse
 * moves use it backwards to find the index under the pointer.
 */
#include "curve_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "channel_colours.h"
#include "ui_texts.h"

namespace rampolo {

namespace {

// Margins in pixels around the plot area: the left one holds the value labels, the bottom one the
// index labels and the axis title.
constexpr int kLeft = 64, kRight = 16, kTop = 16, kBottom = 40;
// The plot is drawn as on paper, white with black words whatever the desktop's
// theme: a dark theme's light text would vanish on it, and a saved image
// looks the same wherever it was made.
const QColor kPlotText(0, 0, 0);
const QColor kPlotMutedText(110, 110, 110);

} // namespace

CurvePlot::CurvePlot(Kind kind, const VcgtTable& table, QWidget* parent) : QWidget(parent), kind_(kind), table_(table)
{
    // Without tracking, moves arrive only while a button is held, and the hover box would not
    // follow the pointer.
    setMouseTracking(true);
    // Qt no longer clears the widget before painting, so paintEvent must fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

void CurvePlot::setLoaded(bool loaded)
{
    loaded_ = loaded;
    yRange_ = valueRange();
    update();
}

void CurvePlot::setOverlay(const QString& label, const std::optional<VcgtTable>& table)
{
    overlay_ = table;
    overlayLabel_ = label;
    // Only the difference range depends on the overlay, and valueRange reads overlay_, so it is
    // assigned first. The gamma range comes from table_ alone; overlay gammas outside it are
    // clipped in paintCurves.
    if (kind_ == Kind::Difference)
        yRange_ = valueRange();
    update();
}

AxisRange CurvePlot::valueRange() const
{
    if (kind_ == Kind::Values)
        return {0, 65535, 8192};
    if (kind_ == Kind::Difference) {
        // Starting at 16 keeps equal or nearly equal tables from giving an empty range or
        // magnifying tiny differences. A largest difference of 300 asks for -300 to 300, so zero
        // stays centred.
        int largest = 16;
        if (overlay_)
            for (const Channel c : kChannels)
                for (int i = 0; i < VcgtTable::kEntries; ++i)
                    largest = std::max(largest, std::abs(int{overlay_->value(c, i)} - int{table_.value(c, i)}));
        return AxisRange::around(-largest, largest);
    }
    // The gammas' own range: entries without a gamma are left out.
    double lo = 0, hi = 0;
    // The first gamma found seeds both ends; starting from 0 would drag the range down to zero.
    // With no gamma at all the range is built around 0 to 3.
    bool any = false;
    for (const Channel c : kChannels)
        for (int i = 0; i < VcgtTable::kEntries; ++i) {
            if (!table_.hasGamma(c, i))
                continue;
            const double g = table_.gamma(c, i);
            lo = any ? std::min(lo, g) : g;
            hi = any ? std::max(hi, g) : g;
            any = true;
        }
    return AxisRange::around(any ? lo : 0.0, any ? hi : 3.0);
}

PlotMapping CurvePlot::mapping() const
{
    PlotMapping m;
    // A 320 by 240 widget leaves an area of 240 by 184. The floor of 1 keeps the area from
    // becoming empty or negative when the widget is smaller than its margins.
    m.area = QRectF(kLeft, kTop, std::max(1, width() - kLeft - kRight), std::max(1, height() - kTop - kBottom));
    m.xMin = 0;
    m.xMax = 255;
    m.yMin = yRange_.min;
    m.yMax = yRange_.max;
    return m;
}

QString CurvePlot::hoverText(int index) const
{
    QString text = QString::fromLatin1(texts::kHoverIndex).arg(index);
    for (const Channel c : kChannels)
        text += QString::fromLatin1(texts::kHoverChannel)
                    .arg(QLatin1String(kChannelTitles[c]))
                    .arg(table_.value(c, index))
                    .arg(QString::fromStdString(table_.gammaText(c, index)));
    return text;
}

void CurvePlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    // Also guards the later steps: paintCurves dereferences overlay_ unchecked for a difference
    // plot.
    if (!loaded_ || (kind_ == Kind::Difference && !overlay_)) {
        p.setPen(kPlotMutedText);
        p.drawText(rect(), Qt::AlignCenter,
                   QString::fromLatin1(loaded_ ? texts::kNoComparisonPlot : texts::kNoProfilePlot));
        return;
    }
    const PlotMapping m = mapping();
    paintGrid(p, m);
    paintCurves(p, m);
    paintLegend(p, m);
    if (hover_ >= 0)
        paintHover(p, m);
}

void CurvePlot::paintGrid(QPainter& p, const PlotMapping& m) const
{
    const QFontMetrics fm(font());
    p.setPen(QPen(QColor(225, 225, 225), 1));
    // Steps of 32 would end at 256, one past the last index, so the final line and its label are
    // clamped to 255.
    for (int x = 0; x <= 256; x += 32) {
        const double px = m.xToPixel(std::min(x, 255));
        p.drawLine(QPointF(px, m.area.top()), QPointF(px, m.area.bottom()));
    }
    // Repeated addition of a fractional step can land a hair above the maximum; the tolerance
    // keeps that last line.
    for (double y = yRange_.min; y <= m.yMax + 1e-9; y += yRange_.step)
        p.drawLine(m.toPixel(0, y), m.toPixel(255, y));
    p.setPen(kPlotText);
    for (int x = 0; x <= 256; x += 32) {
        const int v = std::min(x, 255);
        p.drawText(QRectF(m.xToPixel(v) - 20, m.area.bottom() + 4, 40, fm.height()), Qt::AlignHCenter,
                   QString::number(v));
    }
    for (double y = yRange_.min; y <= m.yMax + 1e-9; y += yRange_.step)
        p.drawText(QRectF(0, m.yToPixel(y) - fm.height() / 2.0, kLeft - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter,
                   kind_ == Kind::Values       ? QString::number(static_cast<int>(std::min(y, 65535.0)))
                   : kind_ == Kind::Difference ? QString::number(std::lround(y))
                                               : QString::number(y, 'f', yRange_.step < 0.1 ? 2 : 1));
    // Steps of 8192 reach 57344 and then 65536, which is beyond the range, so the top label is
    // drawn separately.
    if (kind_ == Kind::Values)
        p.drawText(QRectF(0, m.yToPixel(65535) - fm.height() / 2.0, kLeft - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("65535"));
    p.drawText(QRectF(m.area.left(), height() - fm.height() - 2, m.area.width(), fm.height()), Qt::AlignHCenter,
               QString::fromLatin1(texts::kInputAxis));
    // No brush is set yet, so only the frame is drawn. The legend leaves a brush behind; after it,
    // this rectangle would cover the grid.
    p.drawRect(m.area);

    // The diagonal where output equals input, for judging how far a curve bends.
    if (kind_ == Kind::Values) {
        p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
        p.drawLine(m.toPixel(0, 0), m.toPixel(255, 65535));
    }
}

void CurvePlot::paintCurves(QPainter& p, const PlotMapping& m) const
{
    p.save();
    // Two pixels of slack keep a thick line at the very edge, such as value 0 or 65535, from being
    // cut in half. The save and restore confine the clip to the curves.
    p.setClipRect(m.area.adjusted(-2, -2, 2, 2));
    if (kind_ == Kind::Difference) {
        // The zero line, then each channel's difference.
        p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
        p.drawLine(m.toPixel(0, 0), m.toPixel(255, 0));
        for (const Channel c : kChannels) {
            QPen pen(kPlotColours[c], 2);
            pen.setCosmetic(true);
            p.setPen(pen);
            QPolygonF run;
            // Positive where the overlay is higher: 33000 against 32768 plots at +232.
            for (int i = 0; i < VcgtTable::kEntries; ++i)
                run << m.toPixel(i, int{overlay_->value(c, i)} - int{table_.value(c, i)});
            p.drawPolyline(run);
        }
    } else {
        paintTable(p, m, table_, Qt::SolidLine);
        if (overlay_)
            paintTable(p, m, *overlay_, Qt::DashLine);
    }
    p.restore();
}

void CurvePlot::paintTable(QPainter& p, const PlotMapping& m, const VcgtTable& table, Qt::PenStyle style) const
{
    // Polylines with a cosmetic pen skip the general stroker.
    QPolygonF run;
    run.reserve(VcgtTable::kEntries);
    for (const Channel c : kChannels) {
        QPen pen(kPlotColours[c], 2, style);
        pen.setCosmetic(true);
        p.setPen(pen);
        run.clear();
        for (int i = 0; i < VcgtTable::kEntries; ++i) {
            // The run so far is drawn and emptied, so no line bridges the gap; neighbouring gaps
            // just draw an empty run.
            if (kind_ == Kind::Gammas && !table.hasGamma(c, i)) {
                // No gamma here: the line breaks.
                p.drawPolyline(run);
                run.clear();
                continue;
            }
            run << m.toPixel(i, kind_ == Kind::Values ? table.value(c, i) : table.gamma(c, i));
        }
        p.drawPolyline(run);
    }
}

void CurvePlot::paintLegend(QPainter& p, const PlotMapping& m) const
{
    const QFontMetrics fm(font());
    const int lineHeight = fm.height();
    const bool dashedLine = overlay_ && kind_ != Kind::Difference;
    const QString dashed = dashedLine ? QString::fromLatin1(texts::kOverlayLegend).arg(overlayLabel_) : QString();
    const int textWidth = std::max(fm.horizontalAdvance(QLatin1String(kChannelTitles[Green])),
                                   dashedLine ? fm.horizontalAdvance(dashed) : 0);
    // Text starts 30 pixels in, after the line sample, and the other 6 pad the right side. Width
    // is measured from the Green title and the overlay label only, so a longer title elsewhere
    // would need measuring too.
    QRectF legend(m.area.left() + 8, m.area.top() + 8, textWidth + 36,
                  lineHeight * (kChannelCount + (dashedLine ? 1 : 0)) + 8);
    p.setPen(QColor(200, 200, 200));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(legend);
    for (const Channel c : kChannels) {
        // Half a line centres the sample in its row: with a line height of 16 the first row lies
        // 12 pixels below the top. This relies on channels numbering from 0.
        const double y = legend.top() + 4 + lineHeight * (static_cast<int>(c) + 0.5);
        p.setPen(QPen(kPlotColours[c], 2));
        p.drawLine(QPointF(legend.left() + 6, y), QPointF(legend.left() + 24, y));
        p.setPen(kPlotText);
        p.drawText(QPointF(legend.left() + 30, y + fm.ascent() / 2.0 - 1), QLatin1String(kChannelTitles[c]));
    }
    if (overlay_ && kind_ != Kind::Difference) {
        const double y = legend.top() + 4 + lineHeight * (kChannelCount + 0.5);
        p.setPen(QPen(kPlotText, 2, Qt::DashLine));
        p.drawLine(QPointF(legend.left() + 6, y), QPointF(legend.left() + 24, y));
        p.setPen(kPlotText);
        p.drawText(QPointF(legend.left() + 30, y + fm.ascent() / 2.0 - 1), dashed);
    }
}

void CurvePlot::paintHover(QPainter& p, const PlotMapping& m) const
{
    const QFontMetrics fm(font());
    const double px = m.xToPixel(hover_);
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    p.drawLine(QPointF(px, m.area.top()), QPointF(px, m.area.bottom()));
    const QString text = hoverText(hover_);
    QRectF box = fm.boundingRect(QRect(0, 0, 400, 200), 0, text);
    box.adjust(-6, -4, 6, 4);
    box.moveTopLeft(QPointF(px + 10, m.area.top() + 8));
    // The box flips to the pointer's left when it would pass the right edge: with the edge at 304,
    // a 150-pixel box at index position 200 would end at 360, so it ends at 190 instead.
    if (box.right() > m.area.right())
        box.moveRight(px - 10);
    p.setPen(QColor(160, 160, 160));
    p.setBrush(QColor(255, 255, 225));
    p.drawRect(box);
    p.setPen(kPlotText);
    p.drawText(box.adjusted(6, 4, -6, -4), 0, text);
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event)
{
    const PlotMapping m = mapping();
    // -1 means no hover, used when nothing is loaded or the pointer is in the margins. Repainting
    // only on a changed index spares redraws for moves within one.
    const int index = loaded_ && m.area.contains(event->position()) ? m.indexAt(event->position().x()) : -1;
    if (index != hover_) {
        hover_ = index;
        update();
    }
}

void CurvePlot::leaveEvent(QEvent*)
{
    // No move event follows once the pointer has left, so the last hover box would otherwise
    // remain.
    hover_ = -1;
    update();
}

} // namespace rampolo
