/*
 * Changes a ramp's length in 64-bit integers, carrying the first and last entries over exactly.
 */
#include "resample.h"

namespace rampolo {

void resampleLinear(std::span<const std::uint16_t> source, std::span<std::uint16_t> target)
{
    const std::uint64_t n = source.size();
    const std::uint64_t m = target.size();
    // Also keeps the denominator from being 0; `target` is left as it was.
    if (n < 2 || m < 2)
        return;
    const std::uint64_t denominator = m - 1;
    for (std::uint64_t i = 0; i < m; ++i) {
        // Exact integer arithmetic: t = scaled / denominator.
        const std::uint64_t scaled = i * (n - 1);
        const std::uint64_t lo = scaled / denominator;
        const std::uint64_t frac = scaled % denominator;
        // The last entry has frac 0, so source[lo + 1] stays within bounds. Stretching {0, 100} to
        // three entries, i = 1 has frac 1 of 2: (0 + 100 + 1) / 2 = 50.
        std::uint64_t v = source[lo];
        if (frac != 0)
            v = (source[lo] * (denominator - frac) + source[lo + 1] * frac + denominator / 2) / denominator;
        target[i] = static_cast<std::uint16_t>(v);
    }
}

} // namespace rampolo
