#pragma once

#include <array>
#include <optional>

#include "channels.h"

namespace rampolo {

// Night-light tools warm the screen by scaling each channel of the ramp by
// the colour of a black body at a lower temperature, red left at 1. These
// are those factors as such tools use them: the Planckian locus's
// chromaticity at `kelvin` (the cubic fits of Kim et al., valid from 1667 K
// to 25000 K), turned into sRGB, scaled so the largest channel is 1, and
// encoded with sRGB's transfer curve, since the tools multiply the encoded
// ramp values. At 3500 K: red 1, green 0.780, blue 0.546.
std::array<double, kChannelCount> blackBodyFactors(double kelvin);

// The factors' greatest distance from the locus that still counts as a
// night light: each of green/red and blue/red within this of the locus at
// the best-fitting temperature.
inline constexpr double kNightLightTolerance = 0.03;
// The warmest and coolest temperatures tried (a night light never cools).
inline constexpr double kWarmestKelvin = 1700.0;
inline constexpr double kCoolestKelvin = 6000.0;

// The temperature, to the nearest 100 K, whose black-body factors `scale`
// matches (any common brightness factor aside), or nothing when red is not
// the largest factor and blue the smallest, or no temperature comes within
// the tolerance.
std::optional<int> nightLightKelvin(const std::array<double, kChannelCount>& scale);

} // namespace rampolo
