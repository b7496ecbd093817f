#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "profile_loading.h"
#include "video_card.h"

namespace rampolo::display {

class MonitorAssignments;

// The decisions of a program that keeps each monitor's calibration loaded:
// one check reads every kept output's ramp, compares it with the profile
// its monitor keeps, and loads the calibration again where something took
// it away. When to check (events, an interval) is the loop's business
// (keep_loop.h); nothing here waits or names a window system.
class Keeper {
public:
    using Clock = std::chrono::steady_clock;
    // One line per event: output, monitor, what was found, what was done.
    using Log = std::function<void(const std::string& line)>;
    // Rampolo's own assignments as they are now (read again at every check,
    // so an assignment made while the keeper runs counts at the next one);
    // false with the reason when they cannot be read.
    using Assignments = std::function<bool(MonitorAssignments& assignments, std::string& reason)>;

    struct Options {
        std::vector<std::string> outputs; // only these; empty: every connected output
        // A program that overwrites an output more often than this within
        // a minute is not fought: the keeper leaves that output alone for
        // a minute, then tries again.
        int mostRestoresPerMinute = 5;
        std::chrono::seconds backOff{60};
    };

    Keeper(VideoCard& card, Options options, Assignments assignments, Log log);

    // Checks every kept output now. False with the reason when the outputs
    // cannot be listed (the display server went away): the keeper's end.
    bool check(Clock::time_point now, std::string& lost);

private:
    struct Kept; // the profile a monitor keeps and what it expects
    struct MonitorState {
        std::string output;                     // where it was last seen
        std::string profileKey;                 // which profile it was checked against
        std::string said;                       // the last finding logged, so each is said once
        std::deque<Clock::time_point> restores; // within the last minute
        bool held = false;                      // its calibration was found or loaded since its profile was chosen
        std::optional<Clock::time_point> backedOffUntil;
        std::string published; // the profile published for it, by key
    };

    void checkOutput(const Output& output, const MonitorAssignments& assignments, Clock::time_point now);
    bool chooseProfile(const Output& output, const MonitorAssignments& assignments, Kept& kept);
    void say(MonitorState& state, const Output& output, const std::string& finding, const std::string& done = {});

    VideoCard& card_;
    Options options_;
    Assignments assignments_;
    Log log_;
    std::map<std::string, MonitorState> monitors_; // by monitor id
    std::string assignmentsProblem_;
    std::set<std::string> absentSaid_; // outputs asked for and not connected, said so
};

// "DUMMY0 (DELL U2415)": an output and the monitor on it, as log lines and
// listings name them.
std::string outputAndMonitor(const Output& output);

} // namespace rampolo::display
