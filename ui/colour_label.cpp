/*
 * Keeps a label's colours in its own palette: each colour setter copies the current palette,
 * changes one role and sets it back, so text and background vary independently and the getters
 * read the same two roles.
 */
#include "colour_label.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace rampolo {

ColourLabel::ColourLabel(QWidget* parent) : QLabel(parent)
{
    QPalette p = palette();
    const QPalette system = QApplication::palette();
    p.setColor(QPalette::WindowText, system.color(QPalette::WindowText));
    p.setColor(QPalette::Window, system.color(QPalette::Button));
    setPalette(p);
    // A label does not fill its background by default; without this the Window colour set above
    // and in setBackgroundColor would not show.
    setAutoFillBackground(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

void ColourLabel::setBackgroundColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void ColourLabel::setFontSize(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
    repaint();
}

void ColourLabel::setTextColor(const QColor& color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    repaint();
}

QColor ColourLabel::textColor() const { return palette().color(QPalette::WindowText); }

QColor ColourLabel::backgroundColor() const { return palette().color(QPalette::Window); }

void ColourLabel::showText(const QString& text)
{
    setText(text);
    setAccessibleDescription(text);
}

} // namespace rampolo
