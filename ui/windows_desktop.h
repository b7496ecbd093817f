#pragma once

#include <QString>

// What the program asks of Windows itself: where it keeps colour profiles
// and the user's documents, its shell, and its version.
namespace rampolo::windows {

// The system's colour-profile folder (the colour system's own answer), or
// nothing when it has none.
QString colorDirectory();
// The user's Documents folder from the known-folder API, created when
// missing; nothing when Windows has none for this user.
QString documentsFolder();
// Opens the folder with the shell's "open" verb, as Explorer would.
void openWithShell(const QString& folder);
// Windows 10.0 or later, service pack 0 or later, as the system reports it
// to a program whose manifest declares Windows 10.
bool isWindows10OrLater();

} // namespace rampolo::windows
