#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "durable_file.h"
#include "profile_loading.h"
#include "vcgt_table.h"

namespace rampolo {

// Argyll's calibration files (.cal): CGATS text with the sheet type CAL and
// the fields RGB_I RGB_R RGB_G RGB_B, values 0 to 1, any number of rows. Read
// and written through LittleCMS's IT8 (CGATS) reader and writer.

// True for a file name ending in .cal, in any letter case.
bool isCalibrationFileName(std::string_view path);

// The table a .cal file's rows describe: each channel sampled at i/255 by
// linear interpolation on RGB_I (which must rise from 0 to 1), rounded to 16
// bits. A file without those fields, with fewer than 2 rows, with a value
// outside 0 to 1 (or not a number), or with RGB_I not rising, is refused
// with its reason and `table` is left as it was. `details` gets the form
// (Cal, the number of rows) and the DESCRIPTOR.
LoadResult loadCalibrationFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table,
                                     LoadDetails* details = nullptr);
LoadResult loadCalibrationFile(const std::filesystem::path& path, VcgtTable& table, LoadDetails* details = nullptr);

// The .cal text of a table: 256 rows, RGB_I = i/255, values v/65535 with 7
// significant digits, and the keywords Argyll writes; `description` is the
// DESCRIPTOR, with what a CGATS string cannot hold replaced. Empty, with
// `failure` set, when the text could not be made (memory): a caller writes
// nothing then.
std::string calibrationText(const VcgtTable& table, std::string_view description, std::string* failure = nullptr);
WriteResult writeCalibrationFile(const std::filesystem::path& path, const VcgtTable& table,
                                 std::string_view description, const FileOps& ops = systemFileOps());

} // namespace rampolo
