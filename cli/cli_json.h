#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "comparison.h"
#include "output_status.h"
#include "vcgt_element.h"
#include "vcgt_table.h"

namespace rampolo {

// Every JSON document rampolo-cli writes, made by nlohmann-json. Objects keep
// their keys in the documented order.
using Json = nlohmann::ordered_json;

// The "form" of a profile's tag or a .cal file.
Json formJson(const VcgtForm& form);
// The "form" of an output's ramp.
Json videoCardFormJson(std::string_view output, int entries);
// `show --json`: path (null when empty), form, values, gammas, midpoints.
Json tableJson(std::string_view path, const VcgtTable& table, Json form);
// `displays --json`: an object per output.
Json outputsJson(const std::vector<display::OutputStatus>& statuses);
// `diff --json`.
Json differenceJson(std::string_view a, std::string_view b, int entries, const Comparison& comparison);

// The document on one line. Bytes that are not UTF-8 (a path's, on Linux)
// become U+FFFD, so the output stays valid JSON.
std::string jsonLine(const Json& json);

} // namespace rampolo
