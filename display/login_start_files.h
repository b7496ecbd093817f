#pragma once

#include <filesystem>
#include <string>

namespace rampolo::display {

// Starting the keeper at login: a systemd user unit bound to the graphical
// session, and an XDG autostart entry for desktops without a user service
// manager (systemd's autostart generator and GNOME skip it, so one keeper
// starts either way; a second would refuse anyway). rampolo-cli keep
// --install writes them; the desktop program tells from them whether it did.
struct LoginStart {
    std::filesystem::path unit;      // $XDG_CONFIG_HOME/systemd/user/rampolo-keep.service
    std::filesystem::path autostart; // $XDG_CONFIG_HOME/autostart/rampolo-keep.desktop
};

inline constexpr const char* kKeeperUnitName = "rampolo-keep.service";

// Where the two files go for this user; false with the reason when neither
// XDG_CONFIG_HOME nor HOME says.
bool loginStartFiles(LoginStart& files, std::string& reason);

} // namespace rampolo::display
