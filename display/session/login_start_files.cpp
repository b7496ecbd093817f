#include "login_start_files.h"

#include "user_folders.h"

namespace rampolo::display {

bool loginStartFiles(LoginStart& files, std::string& reason)
{
    std::filesystem::path config;
    if (!userConfigFolder(config, reason))
        return false;
    files.unit = config / "systemd" / "user" / kKeeperUnitName;
    files.autostart = config / "autostart" / "rampolo-keep.desktop";
    return true;
}

} // namespace rampolo::display
