#include "login_start_files.h"

#include <cstdlib>

namespace rampolo::display {

bool loginStartFiles(LoginStart& files, std::string& reason)
{
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    else {
        reason = "neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    files.unit = config / "systemd" / "user" / kKeeperUnitName;
    files.autostart = config / "autostart" / "rampolo-keep.desktop";
    return true;
}

} // namespace rampolo::display
