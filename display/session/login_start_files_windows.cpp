#include "login_start_files.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "windows_text.h"

namespace rampolo::display {

bool loginStartFiles(LoginStart& files, std::string& reason)
{
    wchar_t* folder = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_DEFAULT, nullptr, &folder);
    if (FAILED(found)) {
        reason = "the Startup folder is not known: " + windowsErrorText(static_cast<unsigned long>(found));
        CoTaskMemFree(folder);
        return false;
    }
    files.shortcut = std::filesystem::path(folder) / L"Rampolo calibration keeper.lnk";
    CoTaskMemFree(folder);
    return true;
}

} // namespace rampolo::display
