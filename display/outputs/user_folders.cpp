#include "user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

#include "durable_file.h"
#include "file_access.h"
#include "utf8_path.h"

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

bool writeUserFile(const std::filesystem::path& file, std::string_view text, std::string& reason)
try {
    std::error_code error;
    if (!file.parent_path().empty())
        std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        reason = utf8String(file.parent_path()) + ": the folder could not be made (" + error.message() + ")";
        return false;
    }
    const WriteResult written = writeFileDurably(file, text);
    if (!written) {
        reason = utf8String(file) + ": " + writeStepText(written.error) + " (" + written.reason + ")";
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

} // namespace rampolo::display
