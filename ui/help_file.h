#pragma once

#include <QString>

namespace rampolo {

class Platform;

// The user guide beside the program, and whether it is there.
struct HelpFile {
    QString path;
    bool available = false;
};

// The help file's path: the program's path with its file name's extension
// replaced by `extension` (appended when the name has none). Folders with full
// stops in their names are left alone. Both '/' and '\' separate folders.
QString helpPathFor(const QString& programPath, const QString& extension);

// The help file of the program running on `platform`.
HelpFile findHelpFile(Platform& platform);

// What the user is told when the help file is missing.
QString helpWarningText(const QString& helpPath);

} // namespace rampolo
