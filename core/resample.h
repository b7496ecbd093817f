#pragma once

#include <cstdint>
#include <span>

namespace rampolo {

// Fills `target` from `source` (each at least 2 entries) by linear
// interpolation: target entry i samples the source at t = i (n - 1) / (m - 1),
// between floor(t) and the next entry, rounded to nearest (halves up). The
// one rule for every change of length: a vcgt table of n entries to the
// 256 shown, a loaded ramp of any size to 256, and 256 to a ramp's size.
void resampleLinear(std::span<const std::uint16_t> source, std::span<std::uint16_t> target);

} // namespace rampolo
