#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "vcgt_element.h"
#include "vcgt_table.h"

namespace rampolo {

// CalibrationFailed: a .cal file (cal_file.h) that cannot be read or used.
enum class LoadOutcome { Loaded, OpenFailed, NoTag, ReadFailed, CalibrationFailed };

// What a load came to: the outcome and, for a failure, the reason in the
// system's or the file's terms ("No such file or directory", "not an ICC
// profile (...)", "it declares 2 channels; ..."). The words a user is shown
// for each outcome are in messages.h.
struct LoadResult {
    LoadOutcome outcome = LoadOutcome::OpenFailed;
    std::string reason;
    explicit operator bool() const { return outcome == LoadOutcome::Loaded; }
    friend bool operator==(const LoadResult& result, LoadOutcome outcome) { return result.outcome == outcome; }
};

// What a load found besides the values, for tooltips and the tool's JSON.
struct LoadDetails {
    VcgtForm form;
    std::string description;
};

// Reads the profile's vcgt tag and, on success, replaces `table` with the
// calibration it holds. A failure leaves `table` and `details` as they were
// and shows nothing: the caller decides how to tell the user.
LoadResult load(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details = nullptr);
// The same from a profile's bytes.
LoadResult loadFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table, LoadDetails* details = nullptr);

// What a profile asks the video card to hold, for loading and verifying: its
// calibration or, for a profile without a 'vcgt' tag, the linear ramp, as
// calibration loaders load and verify such a profile.
struct ExpectedCalibration {
    VcgtTable table;
    bool linearWithoutTag = false; // the profile has no calibration: linear is expected
    std::string description;       // the profile's (or .cal file's) own description
};
LoadResult loadExpectedCalibration(const std::filesystem::path& path, ExpectedCalibration& expected);
LoadResult loadExpectedCalibration(std::span<const std::uint8_t> bytes, ExpectedCalibration& expected);

// The table that changes nothing: entry i is i/255 of full scale.
VcgtTable linearTable();

// A calibration file (.cal, by the file's name) or a profile.
LoadResult loadAny(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details = nullptr);

} // namespace rampolo
