#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "video_card.h"

namespace rampolo::display {

// colord over the system D-Bus (sd-bus). Its display devices are found by
// the property XRANDR_name, the output's name. No call waits more than a
// second or two.

// The default profile colord holds for the display on `outputName`.
// Nothing when there is no system bus, no colord, no such device or no
// profile for it.
std::optional<AssignedProfile> colordProfile(const std::string& outputName);

// Makes the profile file the default of the display on `outputName`, as a
// person does in the system's colour settings: colord is given the file
// (the profile it already knows by that file name, or a new one made from
// the open file), the profile is added to the device as chosen by the user
// (relation "hard") and made its default. A relative path is taken from the
// current folder. False with the reason: no system bus, colord not running,
// no device for the output, the file unreadable or refused, not authorised.
bool assignColordProfile(const std::string& outputName, const std::filesystem::path& profile, std::string& reason);

// The id of a display device that a profiling program holds through colord
// (its ProfilingInhibitors, as calibration programs of the desktop set them
// while they measure), or nothing when none is held, or there is no colord
// to ask.
std::optional<std::string> colordProfilingDevice();

} // namespace rampolo::display
