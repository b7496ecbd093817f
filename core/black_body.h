#pragma once

#include <array>
#include <optional>

#include "channels.h"

namespace rampolo {

// Night-light tools warm the screen by scaling each channel of the ramp by
// the colour of a black body at a lower temperature. These are the factors
// they share: the Planckian locus's white at each temperature, normalised
// so that D65 (6500 K) is 1, 1, 1 and the largest channel is 1, tabulated
// every 100 K from 1000 K to 10000 K and interpolated linearly between
// (colord's Planckian table, which GNOME's night light, gammastep and
// redshift use). At 3500 K: red 1, green 0.7799, blue 0.5464. Temperatures
// outside the table take its nearer end.
std::array<double, kChannelCount> blackBodyFactors(double kelvin);

// The warmest and coolest temperatures night-light tools set (a night light
// never cools).
inline constexpr int kWarmestKelvin = 1000;
inline constexpr int kCoolestKelvin = 6500;
// How far green/red and blue/red may be from the curve the factors draw
// between those temperatures and still count as a night light: room for a
// tool's rounding and for a ramp scaled after another change. Below about
// 1500 K blue is 0 and green alone tells the temperature, so distance is
// measured to the curve, not to the factors of one temperature.
inline constexpr double kNightLightTolerance = 0.03;

// The temperature, to the nearest 100 K, whose black-body factors `scale`
// matches (any common brightness factor aside), or nothing when red is not
// the largest factor and blue the smallest, or the scale is farther than the
// tolerance from every temperature's factors.
std::optional<int> nightLightKelvin(const std::array<double, kChannelCount>& scale);

} // namespace rampolo
