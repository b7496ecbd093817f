#pragma once

#include <string>

#include "video_ramp.h"

namespace rampolo::display {

// The table wlroots' gamma control takes: the three channels, red then
// green then blue, 16 bits each in the machine's order, in a memory file
// whose offset is at its start (the compositor reads from the offset the
// descriptor sent shares with this one). Its descriptor, which the caller
// closes, or -1 with the reason.
int gammaTableFile(const VideoRamp& ramp, std::string& reason);

} // namespace rampolo::display
