#include "user_folders.h"

#include <cstdlib>

namespace rampolo::display {

bool userConfigFolder(std::filesystem::path& folder, std::string& reason)
{
#ifdef _WIN32
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && *appData) {
        folder = appData;
        return true;
    }
    reason = "APPDATA is not set";
    return false;
#else
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        folder = config;
        return true;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::filesystem::path(home) / ".config";
        return true;
    }
    reason = "neither HOME nor an absolute XDG_CONFIG_HOME is set";
    return false;
#endif
}

std::optional<std::filesystem::path> userRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return std::nullopt;
    return std::filesystem::path(runtime);
}

} // namespace rampolo::display
