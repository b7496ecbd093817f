#pragma once

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QKeySequence>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <filesystem>

#include "dialog_template.h"

namespace rampolo::testing {

inline QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A control of the dialog by its object name.
template <typename T = QWidget>
T* control(QWidget& dialog, Control which)
{
    return dialog.findChild<T*>(QLatin1String(controlName(which)));
}

// What is wrong with the Alt+letters of `window`'s buttons and check boxes:
// one without a letter, or with a letter another has; empty when each has
// its own.
inline QStringList mnemonicFaults(QWidget& window)
{
    QList<QAbstractButton*> buttons;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        buttons << b;
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        buttons << b;
    QStringList faults;
    QHash<QString, QString> taken;
    for (QAbstractButton* b : buttons) {
        const QString key = QKeySequence::mnemonic(b->text()).toString();
        if (key.isEmpty())
            faults << b->text() + QStringLiteral(": none");
        else if (taken.contains(key))
            faults << b->text() + QStringLiteral(": ") + key + QStringLiteral(" as ") + taken[key];
        taken.insert(key, b->text());
    }
    return faults;
}

// Where Tab goes out of the layout's order in `window` (shown): each widget
// it reaches must be below the one before, or beside it to the right. Empty
// when Tab follows the layout.
inline QStringList tabOrderFaults(QWidget& window)
{
    QStringList faults;
    QWidget* previous = nullptr;
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        // A widget that hands its focus on (a tab widget to its bar) is not a stop.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisible() || !window.isAncestorOf(w))
            continue;
        if (previous) {
            const QRect a(previous->mapTo(&window, QPoint()), previous->size());
            const QRect b(w->mapTo(&window, QPoint()), w->size());
            const bool below = b.top() >= a.bottom();
            const bool sameRow = b.top() < a.bottom() && a.top() < b.bottom();
            if (!below && !(sameRow && b.left() >= a.right()))
                faults << previous->objectName() + QStringLiteral(" -> ") + w->objectName();
        }
        previous = w;
    }
    return faults;
}

// Where the figures of `text` (a line per channel: "red    largest ... (...)
// at ..., rms ... (...)") do not stand in columns as `font` draws them: the
// word "largest" starts, and each field of figures ends, at one pixel on
// every line, or the line and the field are named. (The figures are
// right-aligned: a sign or a shorter index moves where a field starts.)
inline QStringList misalignedFigures(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QStringList faults;
    QList<int> first;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral(" largest ")))
            continue;
        // "largest", the end of its figure and fraction, of the index, of
        // the root mean square.
        const qsizetype rms = line.indexOf(QStringLiteral(", rms"));
        const QList<qsizetype> marks = {line.indexOf(QStringLiteral("largest")), line.indexOf(QLatin1Char(')')) + 1, rms,
                                        line.indexOf(QStringLiteral(" ("), rms)};
        QList<int> x;
        for (const qsizetype at : marks)
            x << metrics.horizontalAdvance(line.left(at));
        if (first.isEmpty())
            first = x;
        for (int k = 0; k < x.size(); ++k)
            if (x[k] != first[k])
                faults << QStringLiteral("%1: field %2 at %3 px, not %4").arg(line).arg(k).arg(x[k]).arg(first[k]);
    }
    return faults;
}

} // namespace rampolo::testing
