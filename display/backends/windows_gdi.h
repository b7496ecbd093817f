#pragma once

#include <memory>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// Windows: each attached monitor's gamma ramp through GDI
// (Get/SetDeviceGammaRamp on the monitor's device context, 3 x 256 entries)
// and the profile Windows assigns to it (GetICMProfileW).
bool windowsServes();
std::unique_ptr<VideoCard> openWindowsVideoCard(std::string& reason);

} // namespace rampolo::display
