#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "profile_loading.h"
#include "video_card.h"

namespace rampolo::display {

// A profile larger than this is no profile a monitor keeps.
inline constexpr std::uint64_t kMostProfileBytes = 64u * 1024 * 1024;

// What a profile asks the video card to hold, read the one way every reader
// of a profile reads it: the keeper, the status of `displays` and the Video
// Card window, and `verify`/`apply` with the profile a person names. A
// calibration file (.cal, by its name) is read as such; a profile is read
// whole, at most kMostProfileBytes (a larger one is refused before a byte
// is read), and its calibration taken from those bytes, so that what is
// compared is what is fingerprinted and published.
struct ProfileCalibration {
    ExpectedCalibration expected;
    // Tells one profile from another: its path and the fingerprint of its
    // bytes, or only the fingerprint for one held by its source.
    std::string key;
    // The profile's bytes, read from its file (none for a .cal file, nor
    // for a profile its source holds).
    std::vector<std::uint8_t> bytes;
};

// From the file at `path`. A file that cannot be read whole fails with
// LoadOutcome::OpenFailed and the reason ("larger than 64 MiB, more than
// any profile", or the system's words).
LoadResult loadProfileCalibration(const std::filesystem::path& path, ProfileCalibration& calibration);
// The same, where only the calibration is wanted (`verify`, `apply`).
LoadResult loadProfileCalibration(const std::filesystem::path& path, ExpectedCalibration& expected);
// From an assigned profile: its file, or the bytes its source holds.
LoadResult loadProfileCalibration(const AssignedProfile& profile, ProfileCalibration& calibration);
// The same, where only the calibration is wanted (each output's status).
LoadResult loadProfileCalibration(const AssignedProfile& profile, ExpectedCalibration& expected);

} // namespace rampolo::display
