#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "login_start_files.h"

namespace rampolo {

using display::LoginStart;
using display::loginStartFiles;

#ifdef _WIN32
// The Startup folder's shortcut (login_start_windows.cpp), starting
// `program` (an absolute path) with "keep", minimized; false with the reason.
bool writeKeeperShortcut(const std::filesystem::path& shortcut, const std::filesystem::path& program,
                         std::string& reason);
// Opens the shortcut now, as login will: the keeper in a console of its own.
// Its process id, or 0 when Windows does not say.
bool startKeeperShortcut(const std::filesystem::path& shortcut, long& pid, std::string& reason);
#else
using display::kKeeperUnitName;

// The files' texts, starting `program` (an absolute path) with "keep".
std::string keeperUnitText(const std::filesystem::path& program);
std::string keeperAutostartText(const std::filesystem::path& program);
// The links `systemctl --user enable` makes for the unit at `unit`: one in
// the .wants folder beside it of each target its [Install] section names.
// A systemd session starts the unit at login through them, and skips the
// autostart entry, so that one keeper starts either way.
std::vector<std::filesystem::path> keeperUnitLinks(const std::filesystem::path& unit);
#endif

} // namespace rampolo
