#pragma once

#include <memory>
#include <span>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// One way of reaching the video card's ramps: its name (what
// RAMPOLO_VIDEO_CARD takes), whether it can serve this session at all (a
// cheap look at the environment, no connection), and its opener, which
// connects and says why it could not.
struct Backend {
    const char* name;
    bool (*serves)();
    std::unique_ptr<VideoCard> (*open)(std::string& reason);
};

// Every back end built into this program, in the order they are tried.
std::span<const Backend> backends();

// The video card of this session: RAMPOLO_VIDEO_CARD=NAME forces that back
// end; otherwise the first that serves the session and opens. Null with the
// reason (each tried back end's, or the unknown name with the choices).
std::unique_ptr<VideoCard> openVideoCard(std::string& reason);

} // namespace rampolo::display
