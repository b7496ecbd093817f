#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rampolo::display {

// Starting the keeper at login: a systemd user unit bound to the graphical
// session, and an XDG autostart entry for desktops without a user service
// manager (systemd's autostart generator and GNOME skip it, so one keeper
// starts either way; a second would refuse anyway). On Windows a shortcut
// in the user's Startup folder (login_start_files_windows.cpp). rampolo-cli
// keep --install writes them; the desktop program tells from them whether it
// did.
struct LoginStart {
#ifdef _WIN32
    std::filesystem::path shortcut; // <Startup folder>\Rampolo calibration keeper.lnk
#else
    std::filesystem::path unit;      // $XDG_CONFIG_HOME/systemd/user/rampolo-keep.service
    std::filesystem::path autostart; // $XDG_CONFIG_HOME/autostart/rampolo-keep.desktop
#endif

    // Every one of them, on any system: what --uninstall removes, and what
    // tells that the keeper starts at login.
    std::vector<std::filesystem::path> all() const
    {
#ifdef _WIN32
        return {shortcut};
#else
        return {unit, autostart};
#endif
    }
};

inline constexpr const char* kKeeperUnitName = "rampolo-keep.service";

// Where the files go for this user; false with the reason when neither
// XDG_CONFIG_HOME nor HOME says (Windows: when the Startup folder is not
// known).
bool loginStartFiles(LoginStart& files, std::string& reason);

#ifndef _WIN32
// Removes `folder` when nothing is in it, as the .wants folder of a target
// is once the unit's link has gone; true when it did. A folder that holds
// anything, and a link or file by that name, are left as they are.
bool removeFolderIfEmpty(const std::filesystem::path& folder);
#endif

} // namespace rampolo::display
