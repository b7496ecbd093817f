#pragma once

#include <array>
#include <optional>

#include "channels.h"

namespace rampolo {

// Night-light tools warm the screen by scaling each channel of the ramp by
// the colour of a black body at a lower temperature, red left at 1. These
// are those factors as such tools use them: the Planckian locus's
// chromaticity at `kelvin` (Krystek's 1985 rational fit, valid from 1000 K
// to 15000 K), turned into linear sRGB, divided channel by channel by the
// same at 6500 K (so 6500 K changes nothing, as the tools have it), scaled so
// the largest channel is 1, and encoded with sRGB's transfer curve, since
// the tools multiply the encoded ramp values. At 3500 K: red 1, green 0.801,
// blue 0.548.
std::array<double, kChannelCount> blackBodyFactors(double kelvin);

// The warmest and coolest temperatures night-light tools set (a night light
// never cools).
inline constexpr int kWarmestKelvin = 1000;
inline constexpr int kCoolestKelvin = 6500;
// How far green/red and blue/red may be from the curve the factors draw
// between those temperatures and still count as a night light. The tools'
// own tables (colord's Planckian one, which gammastep and redshift share)
// stay within 0.017 of it from 1000 K to 6500 K; below about 1500 K blue is
// 0 and green alone tells the temperature, so distance is measured to the
// curve, not to the factors of one temperature.
inline constexpr double kNightLightTolerance = 0.03;

// The temperature, to the nearest 100 K, whose black-body factors `scale`
// matches (any common brightness factor aside), or nothing when red is not
// the largest factor and blue the smallest, or the scale is farther than the
// tolerance from every temperature's factors.
std::optional<int> nightLightKelvin(const std::array<double, kChannelCount>& scale);

} // namespace rampolo
