#pragma once

#include <memory>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// A card with no outputs, for machines and tests that must touch no display:
// chosen only by name (RAMPOLO_VIDEO_CARD=none), never by itself.
bool noVideoCardServes();
std::unique_ptr<VideoCard> openNoVideoCard(std::string& reason);

} // namespace rampolo::display
