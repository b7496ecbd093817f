#pragma once

#include <QProxyStyle>

namespace rampolo {

// The application's style with a ring round a list or table that has the
// keyboard focus. Fusion, the style on most Linux desktops, marks a focused
// button or field but draws a list's frame alike with or without the
// focus, so Tab into a table showed nothing; each item view's frame is two
// pixels wide, in the frame's colour, and in the highlight colour while the
// view has the focus.
class FocusRingStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over the style named, or the platform's own when none is named.
    explicit FocusRingStyle(const QString& baseKey = {});

    static constexpr int kRingWidth = 2;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

} // namespace rampolo
