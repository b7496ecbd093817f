#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "profile_loading.h"
#include "video_card.h"

namespace rampolo::display {

// Assigning a profile to the monitor on an output, as rampolo-cli assign and
// the Video Card window's Assign... both do: the profile is checked to be one
// a keeper can load, recorded in Rampolo's assignments (monitor_assignments.h),
// offered to colord as the display's default, and the caller is told whether
// a keeper will load it. What only a caller can reach comes in as functions.

// Makes `profile` colord's default for the display on the output named
// `outputName`; false with the reason. False with no reason: there is no
// colord here (Windows), and nothing is to be said of it.
using ColordAssigner =
    std::function<bool(const std::string& outputName, const std::filesystem::path& profile, std::string& reason)>;
// Whether a keeper loads what is assigned: one runs now, or one starts at login.
using KeeperKeeps = std::function<bool()>;

struct ProfileAssignment {
    enum class Failure {
        None,
        Profile, // the profile cannot be loaded as a calibration; reason says why
        Store,   // Rampolo's assignments could not be read or written; reason says why
    };
    enum class Colord {
        Absent,  // no colord to tell (or the assignment failed before it)
        Took,    // colord's default profile for the display too
        Refused, // colord did not take it; colordReason says why
    };
    Failure failure = Failure::None;
    std::string reason;
    // The file recorded (absolute), and the calibration it holds.
    std::filesystem::path kept;
    ExpectedCalibration expected;
    Colord colord = Colord::Absent;
    std::string colordReason;
    bool keeperKeeps = false;

    explicit operator bool() const { return failure == Failure::None; }
};

// Assigns `profile` (a relative path is taken from the current folder) to
// the monitor on `output`. The profile is read before the store is touched:
// one that a keeper could not load is never recorded, and colord is not asked.
// An empty `colord` is the same as no colord here.
ProfileAssignment assignProfile(const Output& output, const std::filesystem::path& profile,
                                const ColordAssigner& colord, const KeeperKeeps& keeperKeeps);

enum class Removal {
    Removed,
    NoneKept, // Rampolo kept no profile for this monitor: nothing changed
    Failed,   // the store could not be read or written; the reason says why
};
// Takes back Rampolo's assignment for the monitor on `output`, so that the
// desktop's own assignment counts again.
Removal removeAssignment(const Output& output, std::string& reason);

} // namespace rampolo::display
