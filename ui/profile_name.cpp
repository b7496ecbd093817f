/*
 * Turns a path and a description into the three texts windows show, with fixed wording when there
 * is no path.
 */
#include "profile_name.h"

#include <QDir>
#include <QFileInfo>

#include "ui_texts.h"

namespace rampolo {

ProfileName profileName(const QString& path, const QString& description)
{
    const QString described =
        QString::fromLatin1(texts::kTooltipDescription)
            .arg(description.isEmpty() ? QString::fromLatin1(texts::kTooltipNoDescription) : description);
    // Handled first, as an empty path has no file name to put into the texts below.
    if (path.isEmpty())
        return {QString::fromLatin1(texts::kInXProperty), described, QString::fromLatin1(texts::kCalibrationInXProperty)};
    const QString file = QFileInfo(path).fileName();
    return {file, QDir::toNativeSeparators(path) + QLatin1Char('\n') + described, QString::fromLatin1(texts::kCalibrationOf).arg(file)};
}

} // namespace rampolo
