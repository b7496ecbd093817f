#pragma once

#include <memory>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// GNOME's compositor on Wayland, over the session D-Bus
// (org.gnome.Mutter.DisplayConfig): the ramps it has applied, night light
// included, can be read; loading is refused, since the compositor owns the
// ramps and would overwrite them. Null with the reason when the session has
// no such service.
// Serves a Wayland session (WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland).
bool gnomeServes();
std::unique_ptr<VideoCard> openGnomeVideoCard(std::string& reason);

} // namespace rampolo::display
