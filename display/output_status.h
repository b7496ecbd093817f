#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "video_card.h"

namespace rampolo::display {

// What one output holds against the profile assigned to it.
struct OutputStatus {
    Output output;
    VideoRamp ramp; // what the card holds (empty when it could not be read)
    std::optional<AssignedProfile> profile;
    Comparison comparison;   // the ramp against the assigned profile's calibration
    std::string verdictKey;  // "identical", "loaded", "night light", "linear", "not loaded",
                             // "cannot verify", "no profile"
    std::string verdictText; // the same in words, with the reason where there is one
};

// Every connected output's status; false with the reason when the outputs
// cannot be listed.
bool outputStatuses(VideoCard& card, std::vector<OutputStatus>& statuses, std::string& reason);

// The word for a verdict, as in OutputStatus::verdictKey.
const char* verdictKey(Verdict verdict);

// An output's name with those that share its CRTC: "DP-1+DP-2".
std::string outputLabel(const Output& output);

// Where an assigned profile is, in words: its path, or its size when it
// exists only as a property's bytes.
std::string profileWhere(const AssignedProfile& profile);

} // namespace rampolo::display
