#include "black_body.h"

#include <algorithm>
#include <cmath>

namespace rampolo {

namespace {

// CIE 1931 xy of the Planckian locus: the cubic fits of Kim et al. (2002)
// for 1667 K to 25000 K.
void locusXy(double t, double& x, double& y)
{
    const double t2 = t * t, t3 = t2 * t;
    x = t <= 4000.0 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                    : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    if (t <= 2222.0)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000.0)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
}

double srgbEncoded(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

} // namespace

std::array<double, kChannelCount> blackBodyFactors(double kelvin)
{
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    double x = 0.0, y = 0.0;
    locusXy(t, x, y);
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    // XYZ to linear sRGB (IEC 61966-2-1).
    std::array<double, kChannelCount> rgb = {
        3.2406 * X - 1.5372 * Y - 0.4986 * Z,
        -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
        0.0557 * X - 0.2040 * Y + 1.0570 * Z,
    };
    const double largest = std::max({rgb[Red], rgb[Green], rgb[Blue]});
    for (double& c : rgb)
        c = srgbEncoded(std::max(0.0, c / largest));
    return rgb;
}

std::optional<int> nightLightKelvin(const std::array<double, kChannelCount>& scale)
{
    const double red = scale[Red];
    if (!(red > 0.0) || scale[Green] > red || scale[Blue] > scale[Green] || scale[Blue] < 0.0)
        return std::nullopt;
    const double green = scale[Green] / red, blue = scale[Blue] / red;
    double best = kNightLightTolerance;
    std::optional<int> kelvin;
    for (int t = static_cast<int>(kWarmestKelvin); t <= static_cast<int>(kCoolestKelvin); t += 100) {
        const std::array<double, kChannelCount> f = blackBodyFactors(t);
        const double distance = std::max(std::abs(f[Green] - green), std::abs(f[Blue] - blue));
        if (distance <= best) {
            best = distance;
            kelvin = t;
        }
    }
    return kelvin;
}

} // namespace rampolo
