#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rampolo::display {

// Where the profiles that other programs install for a display live as
// files, so that a profile found only as bytes (an X property) can be
// named and assigned like any other.

// The folders display profiles are installed into, in the order they are
// looked through: $XDG_CONFIG_HOME/color/icc (Argyll's dispwin -I puts them
// in devices/display/ there), $XDG_DATA_HOME/icc and /color/icc, ~/.color/icc,
// each of $XDG_DATA_DIRS' color/icc, colord's /var/lib/colord/icc.
std::vector<std::filesystem::path> profileFolders();

// The profile file holding exactly `bytes` in `folders` (and their
// subfolders, three levels down), or nothing.
std::optional<std::filesystem::path> findInstalledProfile(std::span<const std::uint8_t> bytes,
                                                          const std::vector<std::filesystem::path>& folders);

// Keeps `bytes` as a profile file of Rampolo's own,
// $XDG_CONFIG_HOME/rampolo/profiles/NAME.icc, NAME the bytes' fingerprint
// (one file per profile, however often it is kept), written durably; false
// with the reason.
bool keepProfileFile(std::span<const std::uint8_t> bytes, std::filesystem::path& file, std::string& reason);

} // namespace rampolo::display
