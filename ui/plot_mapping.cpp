#include "plot_mapping.h"

#include <algorithm>
#include <cmath>

namespace rampolo {

int PlotMapping::indexAt(double px) const
{
    const double x = std::round(xFromPixel(px));
    return static_cast<int>(std::clamp(x, 0.0, 255.0));
}

AxisRange AxisRange::around(double lo, double hi)
{
    if (!(hi > lo)) {
        // One value (or none): a unit range centred on it.
        const double mid = std::isfinite(lo) ? lo : 0.0;
        lo = mid - 0.5;
        hi = mid + 0.5;
    }
    // A grid step of 1, 2 or 5 times a power of ten giving about five lines.
    const double raw = (hi - lo) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) {
            step = m * power;
            break;
        }
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

} // namespace rampolo
