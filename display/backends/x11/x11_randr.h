#pragma once

#include <memory>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// Serves a session whose DISPLAY is set.
bool x11Serves();
// The X server DISPLAY names, through RandR 1.2+. Null with the reason when
// there is no X server, RandR is older than 1.2, or the server is Xwayland
// (whose gamma calls fail).
std::unique_ptr<VideoCard> openX11VideoCard(std::string& reason);

} // namespace rampolo::display
