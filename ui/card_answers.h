#pragma once

#include <string>

#include "video_card.h"

namespace rampolo {

// Whether the display server behind `card` answers now, asked by listing
// the outputs again; false with the reason. A ramp that cannot be read is
// the output's fault (BadMatch, its CRTC gone) only while the server still
// answers: a stopped or busy server fails every request for a while and
// then answers again, the output untouched.
bool cardAnswers(display::VideoCard& card, std::string& reason);

} // namespace rampolo
