#include "curves_window.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "csv_export.h"
#include "platform.h"

namespace rampolo {

namespace {

const QColor kChannelColours[3] = {QColor(250, 20, 20), QColor(20, 200, 90), QColor(36, 160, 255)};
const char* const kChannelNames[3] = {"Red", "Green", "Blue"};
constexpr int kLeft = 64, kRight = 16, kTop = 16, kBottom = 40;

} // namespace

CurvePlot::CurvePlot(Kind kind, const VcgtTable& table, QWidget* parent) : QWidget(parent), kind_(kind), table_(table)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

void CurvePlot::setLoaded(bool loaded)
{
    loaded_ = loaded;
    update();
}

PlotMapping CurvePlot::mapping() const
{
    PlotMapping m;
    m.area = QRectF(kLeft, kTop, std::max(1, width() - kLeft - kRight), std::max(1, height() - kTop - kBottom));
    m.xMin = 0;
    m.xMax = 255;
    if (kind_ == Kind::Values) {
        m.yMin = 0;
        m.yMax = 65535;
        return m;
    }
    // The gammas' own range: entries without a gamma are left out.
    double lo = 0, hi = 0;
    bool any = false;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < VcgtTable::kEntries; ++i) {
            const double g = table_.gamma(c, i);
            if (g <= 0)
                continue;
            lo = any ? std::min(lo, g) : g;
            hi = any ? std::max(hi, g) : g;
            any = true;
        }
    const AxisRange range = AxisRange::around(any ? lo : 0.0, any ? hi : 3.0);
    m.yMin = range.min;
    m.yMax = range.max;
    return m;
}

QString CurvePlot::hoverText(int index) const
{
    QString text = QStringLiteral("Index %1").arg(index);
    for (int c = 0; c < 3; ++c)
        text += QStringLiteral("\n%1 %2  gamma %3")
                    .arg(QLatin1String(kChannelNames[c]))
                    .arg(table_.value(c, index))
                    .arg(QString::fromStdString(VcgtTable::gammaText(table_.gamma(c, index))));
    return text;
}

void CurvePlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    if (!loaded_) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No profile loaded"));
        return;
    }
    const PlotMapping m = mapping();
    const QFontMetrics fm(font());

    // Grid and axis labels.
    p.setPen(QPen(QColor(225, 225, 225), 1));
    for (int x = 0; x <= 256; x += 32) {
        const double px = m.xToPixel(std::min(x, 255));
        p.drawLine(QPointF(px, m.area.top()), QPointF(px, m.area.bottom()));
    }
    const AxisRange yAxis = kind_ == Kind::Values ? AxisRange{0, 65535, 8192} : AxisRange::around(m.yMin, m.yMax);
    for (double y = yAxis.min; y <= m.yMax + 1e-9; y += yAxis.step)
        p.drawLine(m.toPixel(0, y), m.toPixel(255, y));
    p.setPen(palette().color(QPalette::WindowText));
    for (int x = 0; x <= 256; x += 32) {
        const int v = std::min(x, 255);
        p.drawText(QRectF(m.xToPixel(v) - 20, m.area.bottom() + 4, 40, fm.height()), Qt::AlignHCenter,
                   QString::number(v));
    }
    for (double y = yAxis.min; y <= m.yMax + 1e-9; y += yAxis.step)
        p.drawText(QRectF(0, m.yToPixel(y) - fm.height() / 2.0, kLeft - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   kind_ == Kind::Values ? QString::number(static_cast<int>(std::min(y, 65535.0)))
                                         : QString::number(y, 'f', yAxis.step < 0.1 ? 2 : 1));
    if (kind_ == Kind::Values)
        p.drawText(QRectF(0, m.yToPixel(65535) - fm.height() / 2.0, kLeft - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("65535"));
    p.drawText(QRectF(m.area.left(), height() - fm.height() - 2, m.area.width(), fm.height()), Qt::AlignHCenter,
               QStringLiteral("Input (index)"));
    p.drawRect(m.area);

    if (kind_ == Kind::Values) {
        p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
        p.drawLine(m.toPixel(0, 0), m.toPixel(255, 65535));
    }

    p.save();
    p.setClipRect(m.area.adjusted(-2, -2, 2, 2));
    // Polylines with a cosmetic pen skip the general stroker.
    QPolygonF run;
    run.reserve(VcgtTable::kEntries);
    for (int c = 0; c < 3; ++c) {
        QPen pen(kChannelColours[c], 2);
        pen.setCosmetic(true);
        p.setPen(pen);
        run.clear();
        for (int i = 0; i < VcgtTable::kEntries; ++i) {
            const double y = kind_ == Kind::Values ? table_.value(c, i) : table_.gamma(c, i);
            if (kind_ == Kind::Gammas && y <= 0) {
                // No gamma here: the line breaks.
                p.drawPolyline(run);
                run.clear();
                continue;
            }
            run << m.toPixel(i, y);
        }
        p.drawPolyline(run);
    }
    p.restore();

    // Legend.
    const int lineHeight = fm.height();
    QRectF legend(m.area.left() + 8, m.area.top() + 8, fm.horizontalAdvance(QStringLiteral("Green")) + 36,
                  lineHeight * 3 + 8);
    p.setPen(QColor(200, 200, 200));
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRect(legend);
    for (int c = 0; c < 3; ++c) {
        const double y = legend.top() + 4 + lineHeight * (c + 0.5);
        p.setPen(QPen(kChannelColours[c], 2));
        p.drawLine(QPointF(legend.left() + 6, y), QPointF(legend.left() + 24, y));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QPointF(legend.left() + 30, y + fm.ascent() / 2.0 - 1), QLatin1String(kChannelNames[c]));
    }

    if (hover_ >= 0) {
        const double px = m.xToPixel(hover_);
        p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
        p.drawLine(QPointF(px, m.area.top()), QPointF(px, m.area.bottom()));
        const QString text = hoverText(hover_);
        QRectF box = fm.boundingRect(QRect(0, 0, 400, 200), 0, text);
        box.adjust(-6, -4, 6, 4);
        box.moveTopLeft(QPointF(px + 10, m.area.top() + 8));
        if (box.right() > m.area.right())
            box.moveRight(px - 10);
        p.setPen(QColor(160, 160, 160));
        p.setBrush(QColor(255, 255, 225));
        p.drawRect(box);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(box.adjusted(6, 4, -6, -4), 0, text);
    }
}

void CurvePlot::mouseMoveEvent(QMouseEvent* event)
{
    const PlotMapping m = mapping();
    const int index = loaded_ && m.area.contains(event->position()) ? m.indexAt(event->position().x()) : -1;
    if (index != hover_) {
        hover_ = index;
        update();
    }
}

void CurvePlot::leaveEvent(QEvent*)
{
    hover_ = -1;
    update();
}

CurvesWindow::CurvesWindow(const VcgtTable& table, Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window), platform_(platform)
{
    setObjectName(QStringLiteral("curvesWindow"));
    setWindowTitle(QStringLiteral("Rampolo - Curves"));
    tabs_ = new QTabWidget(this);
    values_ = new CurvePlot(CurvePlot::Kind::Values, table, tabs_);
    gammas_ = new CurvePlot(CurvePlot::Kind::Gammas, table, tabs_);
    tabs_->addTab(values_, QStringLiteral("Curves"));
    tabs_->addTab(gammas_, QStringLiteral("Gamma"));
    save_ = new QPushButton(QStringLiteral("Save Image..."), this);
    save_->setObjectName(QStringLiteral("saveImage"));
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, &CurvesWindow::saveImage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    resize(720, 560);
}

void CurvesWindow::showProfile(const QString& title)
{
    setWindowTitle(QStringLiteral("Rampolo - Curves - %1").arg(title));
    setProperty("profileTitle", title);
    values_->setLoaded(true);
    gammas_->setLoaded(true);
    save_->setEnabled(true);
}

void CurvesWindow::saveImage()
{
    const QString title = property("profileTitle").toString();
    SaveFileRequest request;
    request.title = QStringLiteral("Save Image");
    request.filter = QStringLiteral("PNG Image (*.png)");
    request.initialFolder = platform_.documentsFolder();
    request.initialName = QStringLiteral("VCGT_curves_%1").arg(title);
    request.defaultExtension = QStringLiteral("png");
    const std::optional<QString> chosen = platform_.saveFile(this, request);
    if (!chosen)
        return;
    auto* plot = static_cast<CurvePlot*>(tabs_->currentWidget());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    plot->grab().toImage().save(&buffer, "PNG");
    const ExportResult result = writeBytesAtomically(QFile::encodeName(*chosen).toStdString(),
                                                     std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (!result) {
        std::string text = exportErrorText(result);
        const std::string prefix = "The VCGT values";
        text.replace(0, prefix.size(), "The image");
        platform_.message(this, MessageKind::Error, QString::fromStdString(text), QStringLiteral("VCGT"));
    }
}

} // namespace rampolo
