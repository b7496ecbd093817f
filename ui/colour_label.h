#pragma once

#include <QLabel>

namespace rampolo {

// A static text with its own text colour, background colour and font size.
// Until styled it looks like any label of the desktop: window-text colour on
// the button face, in the default GUI font.
class ColourLabel : public QLabel {
    Q_OBJECT
public:
    explicit ColourLabel(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    // The character height in pixels.
    void setFontSize(int pixels);
    void setTextColor(const QColor& color);
    // Its text, also as its accessible description: its accessible name says
    // what it is, so a screen reader would not otherwise hear the text.
    void showText(const QString& text);

    QColor textColor() const;
    QColor backgroundColor() const;
};

} // namespace rampolo
