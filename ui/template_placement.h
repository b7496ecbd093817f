#pragma once

#include <QFont>
#include <QRect>
#include <span>
#include <vector>

#include "dialog_template.h"

class QWidget;

namespace rampolo {

// The font a template names, at its size: its family where installed, else
// the system's UI font.
QFont templateFont(const DialogLayout& layout);

// A dialog template made real on a dialog: its caption and font, every
// control it lists (of its kind, with its text, name, style and tab stop),
// and each control's place, kept as the dialog is made larger or smaller.
class TemplatePlacement {
public:
    // Gives `dialog` the template's caption and font, its size in that
    // font's dialog units and its least size as the minimum, then makes the
    // controls as its children, in the template's order.
    TemplatePlacement(QWidget& dialog, const DialogLayout& layout, std::span<const ControlLayout> controls);

    const DialogUnits& units() const { return units_; }
    // In pixels: the template's size, and a control's place before the
    // dialog grows.
    QSize templateSize() const;
    // The least size the template allows, also the dialog's minimum.
    QSize leastSize() const;
    QRect templateRect(const ControlLayout& entry) const;

    // Each control at its template place moved and stretched by what the
    // dialog has grown or shrunk, as its anchors say.
    void place() const;

private:
    struct Placed {
        QWidget* widget;
        const ControlLayout* entry;
        const ControlLayout* group; // the group box it belongs to, if any
    };

    QWidget& dialog_;
    const DialogLayout& layout_;
    DialogUnits units_{};
    std::vector<Placed> placed_;
};

} // namespace rampolo
