#include "expected_calibration.h"

#include <span>

#include "cal_file.h"
#include "fingerprint.h"
#include "utf8_path.h"
#include "whole_file.h"

namespace rampolo::display {

LoadResult loadProfileCalibration(const std::filesystem::path& path, ProfileCalibration& calibration)
{
    calibration = {};
    const std::string name = utf8String(path);
    if (isCalibrationFileName(name)) {
        calibration.key = "cal:" + name;
        return loadExpectedCalibration(path, calibration.expected);
    }
    std::string reason;
    if (!readWholeFile(path, kMostProfileBytes, "larger than 64 MiB, more than any profile", calibration.bytes,
                       reason)) {
        calibration.bytes.clear();
        return {LoadOutcome::OpenFailed, reason};
    }
    calibration.key = "file:" + name + ":" + fingerprint(calibration.bytes);
    return loadExpectedCalibration(std::span<const std::uint8_t>(calibration.bytes), calibration.expected);
}

LoadResult loadProfileCalibration(const std::filesystem::path& path, ExpectedCalibration& expected)
{
    ProfileCalibration calibration;
    const LoadResult loaded = loadProfileCalibration(path, calibration);
    if (loaded)
        expected = std::move(calibration.expected);
    return loaded;
}

LoadResult loadProfileCalibration(const AssignedProfile& profile, ProfileCalibration& calibration)
{
    if (!profile.path.empty())
        return loadProfileCalibration(std::filesystem::path(profile.path), calibration);
    calibration = {};
    calibration.key = "bytes:" + fingerprint(profile.bytes);
    return loadExpectedCalibration(std::span<const std::uint8_t>(profile.bytes), calibration.expected);
}

} // namespace rampolo::display
