/*
 * Wraps a base style and rings the item view that has keyboard focus. pixelMetric reserves the
 * frame width that drawControl paints over, so both use kRingWidth and the same item-view test;
 * otherwise the ring could cover the view's contents. Other metrics and controls pass through to
 * the base style.
 */
#include "focus_ring_style.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace rampolo {

namespace {

bool isItemView(const QWidget* widget) { return qobject_cast<const QAbstractItemView*>(widget) != nullptr; }

} // namespace

FocusRingStyle::FocusRingStyle(const QString& baseKey)
    : QProxyStyle(baseKey.isEmpty() ? nullptr : QStyleFactory::create(baseKey))
{
}

int FocusRingStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    // The same width focused or not, so that nothing moves as the focus comes.
    if (metric == PM_DefaultFrameWidth && isItemView(widget))
        return std::max(base, kRingWidth);
    return base;
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Checked after the base style has drawn, so the ring lies on top of the ordinary frame.
    if (element != CE_ShapedFrame || !isItemView(widget) || !(option->state & State_HasFocus))
        return;
    const QRect r = option->rect;
    const QColor ring = option->palette.color(QPalette::Active, QPalette::Highlight);
    const int w = kRingWidth;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), w), ring);
    // QRect's bottom() is top + height - 1: for top 0 and height 100 this fills rows 98 and 99.
    painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), ring);
    painter->fillRect(QRect(r.left(), r.top(), w, r.height()), ring);
    painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), ring);
}

} // namespace rampolo
