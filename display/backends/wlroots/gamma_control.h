#pragma once

#include <cstdint>
#include <string>

#include "wayland_output.h"

struct zwlr_gamma_control_manager_v1;

namespace rampolo::display {

// The life of Rampolo's request for one output's gamma control
// (wlr-gamma-control-unstable-v1), as WaylandOutput::state records it:
// asked, then, once every answer is in, holding the output at the size the
// compositor gave or let go with what the answers said (held by another
// program, no gamma, a size no ramp can have). Nothing here asks again on
// its own: a listing asks for an output never asked or marked askAgain.

// Asks for the output's gamma control; every answer is in once round trip
// `answeredBy` is answered (WaylandConnection::syncsDone).
void askForControl(zwlr_gamma_control_manager_v1* manager, WaylandOutput& output, std::uint64_t answeredBy);
// What the answers to askForControl came to, once round trip `syncsDone`
// shows they are all in. Where wlroots 0.15 took the output from the
// program holding it and gave Rampolo nothing, the output is nobody's now:
// with `askAgainWhenTaken` it is marked to be asked again at once.
void takeControlAnswer(WaylandOutput& output, std::uint64_t syncsDone, bool askAgainWhenTaken);
// Destroys the control, which drops the ramp this program set there.
void letGoOfControl(WaylandOutput& output);
// Sends `ramp` (of the size the compositor gave) through the control held;
// false with the reason when its memory file cannot be made.
bool sendRamp(WaylandOutput& output, const VideoRamp& ramp, std::string& reason);
// Why this program cannot read or set the output's ramp now.
std::string whyNotOurs(const WaylandOutput& output);

} // namespace rampolo::display
