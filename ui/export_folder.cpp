#include "export_folder.h"

namespace rampolo {

QString exportFolder(const QString& path, const QString& current)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return current;
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

} // namespace rampolo
