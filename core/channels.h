#pragma once

#include <array>

namespace rampolo {

// A calibration has one curve per channel, always in this order.
enum Channel : int { Red, Green, Blue };
inline constexpr int kChannelCount = 3;
inline constexpr std::array<Channel, kChannelCount> kChannels = {Red, Green, Blue};

// Lower case, as JSON keys and in running text.
inline constexpr std::array<const char*, kChannelCount> kChannelNames = {"red", "green", "blue"};
// Capitalised, as legends and hover texts show them.
inline constexpr std::array<const char*, kChannelCount> kChannelTitles = {"Red", "Green", "Blue"};

} // namespace rampolo
