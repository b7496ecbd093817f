/*
 * Derives the help file's path from the program's, checks that it exists, and words the warning,
 * which can name the path because it is filled in either way.
 */
#include "help_file.h"

#include <algorithm>

#include "platform.h"
#include "ui_texts.h"

namespace rampolo {

QString helpPathFor(const QString& programPath, const QString& extension)
{
    // Without a separator, -1 + 1 gives 0. For "/opt/app.d/rampolo" the name starts at 11 and the
    // dot is at 8, so the extension is appended.
    const qsizetype nameStart =
        std::max(programPath.lastIndexOf(QLatin1Char('/')), programPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = programPath.lastIndexOf(QLatin1Char('.'));
    // A leading full stop marks a hidden file, not an extension.
    if (dot > nameStart)
        return programPath.left(dot) + extension;
    return programPath + extension;
}

HelpFile findHelpFile(Platform& platform)
{
    HelpFile help;
    help.path = helpPathFor(platform.programPath(), platform.helpExtension());
    help.available = platform.fileExists(help.path);
    return help;
}

QString helpWarningText(const QString& helpPath)
{
    return QLatin1String(texts::kHelpMissingBefore) + helpPath + QLatin1String(texts::kHelpMissingAfter);
}

} // namespace rampolo
