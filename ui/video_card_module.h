#pragma once

#include <string>

#include "video_card.h"

// The video card's back ends (X11, GNOME, wlroots, colord and the choice among them)
// are built into a module of their own beside the program, which loads it
// the first time a window or a command asks for the card: starting the
// program maps none of them, nor the libraries they need.
namespace rampolo {

// The module's file name without its system's suffix (.so, .dll).
inline constexpr const char* kVideoCardModuleName = "rampolo-video-card";

// What the module exports, under names without C++ decoration:
// display::openVideoCard, the card or null with the reason;
inline constexpr const char* kOpenVideoCardSymbol = "rampoloOpenVideoCard";
using OpenVideoCardFunction = display::VideoCard* (*)(std::string* reason);
// display::assignColordProfile, a profile file made colord's default for an
// output (colord is reached over sd-bus, which only the module carries).
inline constexpr const char* kAssignColordProfileSymbol = "rampoloAssignColordProfile";
using AssignColordProfileFunction = bool (*)(const std::string* output, const std::string* profile,
                                             std::string* reason);

} // namespace rampolo
