#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rampolo::display {

// The user's folders, as the XDG base directories have them (on Windows,
// the roaming application data folder for configuration).

// $XDG_CONFIG_HOME when it is absolute, else ~/.config; %APPDATA% on
// Windows. False with the reason when neither is set.
bool userConfigFolder(std::filesystem::path& folder, std::string& reason);

// $XDG_RUNTIME_DIR when it is absolute: where one session's programs meet
// (the keeper's lock, its report, Wayland's sockets). Nothing when it is not
// set, as outside a login session.
std::optional<std::filesystem::path> userRuntimeFolder();

// Writes `text` to `file` in one of those folders durably
// (core/durable_file.h), making its folder first; false with the reason,
// naming the path.
bool writeUserFile(const std::filesystem::path& file, std::string_view text, std::string& reason);

} // namespace rampolo::display
