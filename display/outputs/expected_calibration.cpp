#include "expected_calibration.h"

#include <span>

#include "cal_file.h"
#include "fingerprint.h"
#include "utf8_path.h"
#include "whole_file.h"

namespace rampolo::display {

namespace {

// The one reading; the key, a hash over every byte, only where it is asked
// for (the keeper's), not at each refresh of a status that compares once.
LoadResult load(const std::filesystem::path& path, ProfileCalibration& calibration, bool keyed)
{
    calibration = {};
    const std::string name = utf8String(path);
    if (isCalibrationFileName(name)) {
        if (keyed)
            calibration.key = "cal:" + name;
        return loadExpectedCalibration(path, calibration.expected);
    }
    std::string reason;
    if (!readWholeFile(path, kMostProfileBytes, "larger than 64 MiB, more than any profile", calibration.bytes,
                       reason)) {
        calibration.bytes.clear();
        return {LoadOutcome::OpenFailed, reason};
    }
    if (keyed)
        calibration.key = "file:" + name + ":" + fingerprint(calibration.bytes);
    return loadExpectedCalibration(std::span<const std::uint8_t>(calibration.bytes), calibration.expected);
}

LoadResult load(const AssignedProfile& profile, ProfileCalibration& calibration, bool keyed)
{
    if (!profile.path.empty())
        return load(std::filesystem::path(profile.path), calibration, keyed);
    calibration = {};
    if (keyed)
        calibration.key = "bytes:" + fingerprint(profile.bytes);
    return loadExpectedCalibration(std::span<const std::uint8_t>(profile.bytes), calibration.expected);
}

template <typename Source>
LoadResult loadExpected(const Source& source, ExpectedCalibration& expected)
{
    ProfileCalibration calibration;
    const LoadResult loaded = load(source, calibration, false);
    if (loaded)
        expected = std::move(calibration.expected);
    return loaded;
}

} // namespace

LoadResult loadProfileCalibration(const std::filesystem::path& path, ProfileCalibration& calibration)
{
    return load(path, calibration, true);
}

LoadResult loadProfileCalibration(const std::filesystem::path& path, ExpectedCalibration& expected)
{
    return loadExpected(path, expected);
}

LoadResult loadProfileCalibration(const AssignedProfile& profile, ProfileCalibration& calibration)
{
    return load(profile, calibration, true);
}

LoadResult loadProfileCalibration(const AssignedProfile& profile, ExpectedCalibration& expected)
{
    return loadExpected(profile, expected);
}

} // namespace rampolo::display
