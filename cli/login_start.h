#pragma once

#include <filesystem>
#include <string>

#include "login_start_files.h"

namespace rampolo {

using display::kKeeperUnitName;
using display::LoginStart;
using display::loginStartFiles;

// The files' texts, starting `program` (an absolute path) with "keep".
std::string keeperUnitText(const std::filesystem::path& program);
std::string keeperAutostartText(const std::filesystem::path& program);

} // namespace rampolo
