#pragma once

#include <chrono>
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

// The keeper started now where no user service manager starts it.
struct StartedKeeper {
    long pid = 0;         // 0: it could not be started (`said` says why)
    bool running = false; // it holds the keeper's lock, or is still on its way to it
    std::string said;     // when it is not running: why, or the last line it wrote before it ended
};
// Starts `program` (an absolute path) with "keep" now, as login would,
// detached from this process: a session of its own, so that no terminal's
// hang-up ends it, its standard streams none of this process's, its lines
// appended to `log`. Waits until it holds the keeper's lock or has ended,
// at most `patience`; one still starting then (a display server slow to
// answer) counts as running.
StartedKeeper startDetachedKeeper(const std::filesystem::path& program, const std::filesystem::path& log,
                                  std::chrono::milliseconds patience);
#endif

} // namespace rampolo
