#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "video_card.h"

namespace rampolo::display {

// The profile a monitor keeps, and for people reading the file, the
// monitor's name and the output it was on when it was assigned (no program
// reads these two; the keeper says in its log where a monitor moved).
struct MonitorAssignment {
    std::filesystem::path profile; // absolute, without "." and ".."
    std::string monitorName;
    std::string lastOutput;
};

// Which profile each monitor keeps, by monitor id (monitor_identity.h), as
// JSON: {"monitors": {"edid:DEL40F4-4C4E3031": {"profile": "/home/...",
// "name": "DELL U2415", "lastOutput": "DP-1"}}}. A path whose bytes are not
// UTF-8 cannot be a JSON string: it is kept exactly as "profileBytes" in
// hexadecimal, and "profile" shows it with U+FFFD for people.
class MonitorAssignments {
public:
    // The store the JSON `text` holds; false with what is wrong with it.
    static bool parse(std::string_view text, MonitorAssignments& assignments, std::string& reason);
    // The JSON text, indented for people, ending with a line feed.
    std::string text() const;

    // Assigns `profile` to the monitor on `output`. A relative path is taken
    // from the current folder; false with the reason when that cannot be
    // known. The path is kept without "." and ".." (the file's own path
    // where a symbolic link comes before a ".."); bytes that are not UTF-8
    // are kept as they are.
    bool set(const Output& output, const std::filesystem::path& profile, std::string& reason);
    // False when the monitor had no assignment.
    bool remove(const std::string& monitorId);
    // The monitor's assignment, or null.
    const MonitorAssignment* find(const std::string& monitorId) const;
    const std::map<std::string, MonitorAssignment>& all() const { return byMonitor_; }

private:
    std::map<std::string, MonitorAssignment> byMonitor_;
};

// $XDG_CONFIG_HOME/rampolo/assignments.json, or ~/.config/rampolo/... when
// XDG_CONFIG_HOME is unset or relative (as the XDG base directories have
// it); %APPDATA%\rampolo\assignments.json on Windows. False with the reason
// when none of these is set.
bool assignmentsFile(std::filesystem::path& file, std::string& reason);

// The store in `file`: a missing file is an empty store; one that cannot be
// read or is not such JSON is an error, with the path and the reason.
bool readAssignments(const std::filesystem::path& file, MonitorAssignments& assignments, std::string& reason);
// Writes the store durably (core/durable_file.h), making its folder first.
bool writeAssignments(const std::filesystem::path& file, const MonitorAssignments& assignments, std::string& reason);

// The profile the monitor on `output` keeps: Rampolo's assignment (source
// kRampoloAssignment), else the one the desktop assigns (the card's own
// chain of places).
inline constexpr const char* kRampoloAssignment = "Rampolo's assignment";
std::optional<AssignedProfile> profileToKeep(VideoCard& card, const Output& output,
                                             const MonitorAssignments& assignments);
// Rampolo's assignments as they are now; an empty store when there are none
// or they cannot be read.
MonitorAssignments currentAssignments();

} // namespace rampolo::display
