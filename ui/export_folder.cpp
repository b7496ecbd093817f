#include "export_folder.h"

#include <algorithm>

namespace rampolo {

QString exportFolder(const QString& path, const QString& current)
{
    // Both separators, as Windows writes paths either way.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (slash < 0)
        return current;
    if (slash == 0)
        return path.left(1);
    // A file at a drive's root gives the root: "C:\out.csv" gives "C:\".
    if (slash == 2 && path.at(1) == QLatin1Char(':'))
        return path.left(3);
    return path.left(slash);
}

} // namespace rampolo
