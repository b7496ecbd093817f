#include "mnemonic.h"

namespace rampolo {

QString withMnemonic(const char* caption, char key)
{
    QString text = QString::fromLatin1(caption);
    const qsizetype at = text.indexOf(QLatin1Char(key));
    // A key its caption does not hold is a mistake in ui_texts.h; the
    // windows' tests find it, as the button would then have no mnemonic.
    if (at >= 0)
        text.insert(at, QLatin1Char('&'));
    return text;
}

} // namespace rampolo
