#pragma once

#include <memory>
#include <string>

#include "video_card.h"

// The wlroots back end is a module of its own (rampolo-wlroots.so), loaded
// the first time a Wayland session asks for it: libwayland-client and the
// libraries it brings are mapped only where there is a compositor to talk
// to, not at every start of rampolo-cli or the desktop program's video-card
// module.
namespace rampolo::display {

// The module's file name, beside the program (or the module) that loads it.
inline constexpr const char* kWlrootsModuleFile = "rampolo-wlroots.so";
// What it exports, without C++ decoration: openWlrootsVideoCard, the card
// or null with the reason.
inline constexpr const char* kOpenWlrootsSymbol = "rampoloOpenWlrootsVideoCard";
using OpenWlrootsFunction = VideoCard* (*)(std::string* reason);

// Serves a Wayland session (WAYLAND_DISPLAY set); loads and connects to nothing.
bool wlrootsSessionServes();
// The module's openWlrootsVideoCard, the module loaded by the first call.
// Null with the reason, which says so when the module cannot be loaded.
std::unique_ptr<VideoCard> openWlrootsModule(std::string& reason);

} // namespace rampolo::display
