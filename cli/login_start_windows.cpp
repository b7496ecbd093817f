// Starting the keeper at login on Windows: a shortcut in the user's Startup
// folder, which Explorer opens at every login. A standard user may write it
// (no elevation, unlike a scheduled task for all users), and it starts the
// keeper with fixed arguments and no shell.
#include "login_start.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "windows_text.h"

namespace rampolo {

namespace {

// COM for this thread, in scope; the shell's objects need it.
struct ComScope {
    HRESULT started;
    ComScope() : started(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope()
    {
        // S_FALSE: already started on this thread, still counted.
        if (SUCCEEDED(started))
            CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// A COM interface pointer, released in scope.
template <typename T>
struct Com {
    T* p = nullptr;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
};

} // namespace

bool writeKeeperShortcut(const std::filesystem::path& shortcut, const std::filesystem::path& program,
                         std::string& reason)
{
    const ComScope com;
    Com<IShellLinkW> link;
    Com<IPersistFile> file;
    const std::wstring folder = program.parent_path().wstring();
    HRESULT done = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link.p));
    if (SUCCEEDED(done))
        done = link->SetPath(program.c_str());
    if (SUCCEEDED(done))
        done = link->SetArguments(L"keep");
    if (SUCCEEDED(done))
        done = link->SetWorkingDirectory(folder.c_str());
    if (SUCCEEDED(done))
        done = link->SetDescription(L"Keeps each monitor's calibration loaded (Rampolo)");
    // Minimized: the keeper's console, on the taskbar, shows its log without
    // standing in the way.
    if (SUCCEEDED(done))
        done = link->SetShowCmd(SW_SHOWMINNOACTIVE);
    if (SUCCEEDED(done))
        done = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
    if (SUCCEEDED(done))
        done = file->Save(shortcut.c_str(), TRUE);
    if (FAILED(done))
        reason = display::windowsErrorText(static_cast<unsigned long>(done));
    return SUCCEEDED(done);
}

bool startKeeperShortcut(const std::filesystem::path& shortcut, long& pid, std::string& reason)
{
    const ComScope com;
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    // A console of its own: the keeper outlives this one.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NO_CONSOLE | SEE_MASK_FLAG_NO_UI;
    const std::wstring file = shortcut.wstring();
    run.lpFile = file.c_str();
    run.nShow = SW_SHOWMINNOACTIVE;
    if (!ShellExecuteExW(&run)) {
        reason = display::windowsErrorText(GetLastError());
        return false;
    }
    pid = 0;
    if (run.hProcess) {
        pid = static_cast<long>(GetProcessId(run.hProcess));
        CloseHandle(run.hProcess);
    }
    return true;
}

} // namespace rampolo
