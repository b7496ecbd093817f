#pragma once

#include <memory>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// Compositors built on wlroots (sway, Hyprland, river, labwc), through their
// gamma-control protocol (wlr-gamma-control-unstable-v1). The protocol sets
// a ramp but never reads one back, lets one program at a time hold an
// output, and the compositor drops the ramp as soon as that program's
// connection ends, however it ends. So the ramp read is the one this
// program holds, and Output::holder says who holds each output.
//
// Asking for an output is not harmless everywhere: wlroots 0.15 (sway 1.7)
// takes the output from the program holding it and drops that program's
// ramp, without an answer to the asker. Each output is asked once per
// listing of a newly seen output and once per load, never in between.

// The compositor WAYLAND_DISPLAY names. Null with the reason when there is
// none to connect to, it offers no gamma control, or it does not answer
// within a few seconds.
std::unique_ptr<VideoCard> openWlrootsVideoCard(std::string& reason);

} // namespace rampolo::display
