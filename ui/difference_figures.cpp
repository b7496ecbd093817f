/*
 * Compares two calibration tables channel by channel as padded text, and picks the font that keeps
 * the padding aligned. One pass over a channel's entries gathers both the signed peak and the sum
 * of squares. The two functions share no state: the text depends on the font only for its columns.
 */
#include "difference_figures.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <cmath>
#include <cstdlib>

#include "channels.h"
#include "ui_texts.h"

namespace rampolo {

QString differenceFigures(const VcgtTable& onShow, const VcgtTable& compared)
{
    QStringList lines;
    for (const Channel c : kChannels) {
        int largest = 0;
        int at = 0;
        double squares = 0.0;
        for (int i = 0; i < VcgtTable::kEntries; ++i) {
            const int d = int{compared.value(c, i)} - int{onShow.value(c, i)};
            // Widened before multiplying: a difference of 65535 squares to 4294836225, too large
            // for a 32-bit int.
            squares += double(d) * d;
            // Sizes are compared but the sign is kept; being strict, -5 followed by 5 leaves -5
            // and its index. Identical tables give 0 at 0.
            if (std::abs(d) > std::abs(largest)) {
                largest = d;
                at = i;
            }
        }
        const double rms = std::sqrt(squares / VcgtTable::kEntries);
        lines << QString::fromLatin1(texts::kDifferenceLine)
                     .arg(QLatin1String(kChannelNames[c]), -6)
                     .arg(largest, 6)
                     .arg(QStringLiteral("(%1)").arg(largest / 65535.0, 0, 'f', 4), 9)
                     .arg(at, 3)
                     .arg(rms, 7, 'f', 1)
                     .arg(rms / 65535.0, 0, 'f', 4);
    }
    return lines.join(QLatin1Char('\n'));
}

QFont figuresFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch())
        return font;
    // The system's fixed font is missing (Windows names Courier New, which
    // a stripped-down system or Wine may not have): a fixed-pitch family it
    // has, the common ones first.
    const QStringList families = QFontDatabase::families();
    QStringList candidates = {QStringLiteral("Consolas"), QStringLiteral("Courier New"), QStringLiteral("Courier"),
                              QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
    candidates += families;
    for (const QString& family : candidates)
        if (families.contains(family) && QFontDatabase::isFixedPitch(family) && QFontDatabase::isScalable(family)) {
            font.setFamily(family);
            if (QFontInfo(font).fixedPitch())
                return font;
        }
    // No candidate passed, so this may not be fixed-pitch, and it carries the last family tried,
    // if any.
    return font;
}

} // namespace rampolo
