#pragma once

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
    std::string verdictKey;  // "identical", "loaded", "night light", "scaled evenly", "linear",
                             // "not loaded",
                             // "cannot verify", "no profile",
                             // "switched off"
    std::string verdictText; // the same in words, with the reason where there is one
};

// The status of each output of one listing (a switched-off output's key is
// "switched off").
std::vector<OutputStatus> outputStatuses(VideoCard& card, const std::vector<Output>& outputs);


// Every key a status may carry, each once: what a list of them (the help
// page's) must name.
std::vector<std::string> everyVerdictKey();

// An assigned profile in words: its path, or, for one that exists only as a
// property's bytes, its description (`description`, when it could be read)
// or else its size.
std::string profileWhere(const AssignedProfile& profile, const std::string& description = {});

} // namespace rampolo::display
