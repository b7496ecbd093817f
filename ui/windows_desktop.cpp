/*
 * Wraps Win32 shell, colour and version calls as stateless functions that trade in QString and
 * bool, so callers need no Windows headers.
 */
#include "windows_desktop.h"

#include <windows.h>
#include <icm.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace rampolo::windows {

namespace {

// Borrows the string's own UTF-16 buffer, which works because wchar_t is 16 bits on Windows; the
// pointer lasts only while text lives unmodified.
const wchar_t* wide(const QString& text) { return reinterpret_cast<const wchar_t*>(text.utf16()); }

} // namespace

QString colorDirectory()
{
    wchar_t folder[MAX_PATH] = {};
    // Counted in bytes, not characters: 260 wide characters give 520.
    DWORD size = sizeof folder;
    if (!GetColorDirectoryW(nullptr, folder, &size))
        return {};
    return QString::fromWCharArray(folder);
}

QString documentsFolder()
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    // Needed after failure too; a null pointer is ignored.
    CoTaskMemFree(path);
    return folder;
}

void openWithShell(const QString& folder)
{
    // A named copy keeps the buffer alive through the call below: C:/a becomes C:\a.
    const QString native = QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\'));
    ShellExecuteW(nullptr, L"open", wide(native), nullptr, nullptr, SW_SHOWNORMAL);
}

bool isWindows10OrLater()
{
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 10;
    wanted.dwMinorVersion = 0;
    wanted.wServicePackMajor = 0;
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

} // namespace rampolo::windows
