#pragma once

#include <optional>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// The default profile colord holds for the display whose device has the
// property XRANDR_name = `outputName`, asked over the system D-Bus (sd-bus).
// Nothing when there is no system bus, no colord, no such device or no
// profile for it; never waits more than a second or two.
std::optional<AssignedProfile> colordProfile(const std::string& outputName);

} // namespace rampolo::display
