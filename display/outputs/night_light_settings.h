#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "night_light.h"

namespace rampolo::display {

// Rampolo's night light as the person set it, beside the assignments:
// $XDG_CONFIG_HOME/rampolo/night-light.json (%APPDATA%\rampolo\ on
// Windows), as JSON: {"mode": "times", "temperature": 3400, "from": "21:00",
// "to": "07:00"}; "always" and "off" need only the temperature, "location"
// has "latitude" and "longitude" in degrees.
std::string nightLightSettingsJson(const NightLightSettings& settings);
// False with what is wrong with the text.
bool parseNightLightSettings(std::string_view text, NightLightSettings& settings, std::string& reason);

bool nightLightSettingsFile(std::filesystem::path& file, std::string& reason);
// The settings in `file`: a missing file is a night light that is off; one
// that cannot be read or is not such JSON is an error, with the path.
bool readNightLightSettings(const std::filesystem::path& file, NightLightSettings& settings, std::string& reason);
// Writes them durably (core/durable_file.h), making the folder first;
// settings that cannot be set (nightLightSettingsProblem) are refused with
// its words, and a file holding such settings is not read.
bool writeNightLightSettings(const std::filesystem::path& file, const NightLightSettings& settings,
                             std::string& reason);

// This moment, as a schedule reads it: the system's clock and local time.
Moment momentNow();

} // namespace rampolo::display
