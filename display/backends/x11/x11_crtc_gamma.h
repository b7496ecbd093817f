#pragma once

#include <string>
#include <xcb/randr.h>

#include "video_ramp.h"
#include "x11_answers.h"

namespace rampolo::display {

// Moving ramps in and out of a RandR CRTC.

// The ramp in `reply` (RRGetCrtcGamma's); false with the reason when its
// channels do not agree with its size.
bool rampFromReply(const xcb_randr_get_crtc_gamma_reply_t& reply, VideoRamp& ramp, std::string& reason);
// Asks the server for the CRTC's ramp.
bool readCrtcRamp(xcb_connection_t* connection, X11Answers& answers, xcb_randr_crtc_t crtc, VideoRamp& ramp,
                  std::string& reason);
// Sets the CRTC's ramp, of `size` entries (the server answers any other
// size with BadMatch: it is never sent), and waits for the server's word.
bool writeCrtcRamp(xcb_connection_t* connection, X11Answers& answers, xcb_randr_crtc_t crtc, int size,
                   const VideoRamp& ramp, std::string& reason);

} // namespace rampolo::display
