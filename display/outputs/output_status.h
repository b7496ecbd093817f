#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "profile_loading.h"
#include "video_card.h"

namespace rampolo::display {

// What one output holds against the profile assigned to it.
struct OutputStatus {
    Output output;
    VideoRamp ramp; // what the card holds (empty when it could not be read)
    std::optional<AssignedProfile> profile;
    // The assigned profile's calibration: what the ramp should be.
    std::optional<ExpectedCalibration> expected;
    Comparison comparison;   // the ramp against the assigned profile's calibration
    std::string verdictKey;  // "identical", "loaded", "rampolo night light", "night light", "scaled evenly", "linear",
                             // "not loaded",
                             // "cannot verify", "no profile",
                             // "switched off"
    std::string verdictText; // the same in words, with the reason where there is one
};

// Rampolo's night light as its keeper says an output shows it, in kelvin
// (night_light_report.h: 6500 for none). Asked only for a ramp that is not
// the calibration itself.
using NightLightShown = std::function<int(const std::string& output)>;

// The status of each output of one listing (a switched-off output's key is
// "switched off"); a ramp that is its calibration warmed by Rampolo's night
// light, where `night` says the output shows it, is "rampolo night light".
// Whether a night-light tool runs in the session (session_programs.h),
// asked at most once, where a ramp is a black body over the linear ramp:
// where none runs, that is the calibration not loaded. Without it, such a
// ramp is called a night light.
using NightLightToolRuns = std::function<bool()>;
std::vector<OutputStatus> outputStatuses(VideoCard& card, const std::vector<Output>& outputs,
                                         const NightLightShown& night = {},
                                         const NightLightToolRuns& nightLightTool = {});


// Every key a status may carry, each once: what a list of them (the help
// page's) must name.
std::vector<std::string> everyVerdictKey();

// An assigned profile in words: its path, or, for one that exists only as a
// property's bytes, its description (`description`, when it could be read)
// or else its size.
std::string profileWhere(const AssignedProfile& profile, const std::string& description = {});

} // namespace rampolo::display
