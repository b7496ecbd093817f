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

bool removeFolderIfEmpty(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)) ||
        !std::filesystem::is_empty(folder, ec) || ec)
        return false;
    // remove() takes a folder only while it is empty (rmdir): one that
    // something was put in meanwhile stays.
    return std::filesystem::remove(folder, ec);
}

} // namespace rampolo::display
