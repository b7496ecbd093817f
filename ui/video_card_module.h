#pragma once

#include <string>

#include "video_card.h"

// The video card's back ends (X11, GNOME, colord and the choice among them)
// are built into a module of their own beside the program, which loads it
// the first time a window or a command asks for the card: starting the
// program maps none of them, nor the libraries they need.
namespace rampolo {

// The module's file name without its system's suffix (.so, .dll).
inline constexpr const char* kVideoCardModuleName = "rampolo-video-card";

// The one function the module exports, display::openVideoCard under a name
// without C++ decoration: the card, or null with the reason.
inline constexpr const char* kOpenVideoCardSymbol = "rampoloOpenVideoCard";
using OpenVideoCardFunction = display::VideoCard* (*)(std::string* reason);

} // namespace rampolo
