#include "black_body.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rampolo {

namespace {

// CIE 1931 xy of the Planckian locus at `t` kelvin, through the CIE 1960 uv
// of Krystek's fit (1000 K to 15000 K, within 1e-4 of the locus).
void locusXy(double t, double& x, double& y)
{
    const double t2 = t * t;
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t2) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t2);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t2) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t2);
    const double d = 2 * u - 8 * v + 4;
    x = 3 * u / d;
    y = 2 * v / d;
}

std::array<double, kChannelCount> linearSrgb(double kelvin)
{
    double x = 0.0, y = 0.0;
    locusXy(std::clamp(kelvin, 1000.0, 15000.0), x, y);
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    // XYZ to linear sRGB (IEC 61966-2-1).
    return {
        3.2406 * X - 1.5372 * Y - 0.4986 * Z,
        -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
        0.0557 * X - 0.2040 * Y + 1.0570 * Z,
    };
}

double srgbEncoded(double linear)
{
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

struct CurvePoint {
    int kelvin;
    double green, blue; // relative to red
};

// The factors every 10 K from the warmest to the coolest temperature: fine
// enough that the curve's steps are far below the tolerance.
const std::vector<CurvePoint>& curve()
{
    static const std::vector<CurvePoint> points = [] {
        std::vector<CurvePoint> p;
        for (int t = kWarmestKelvin; t <= kCoolestKelvin; t += 10) {
            const auto f = blackBodyFactors(t);
            p.push_back({t, f[Green] / f[Red], f[Blue] / f[Red]});
        }
        return p;
    }();
    return points;
}

} // namespace

std::array<double, kChannelCount> blackBodyFactors(double kelvin)
{
    std::array<double, kChannelCount> rgb = linearSrgb(kelvin);
    const std::array<double, kChannelCount> white = linearSrgb(6500.0);
    for (const Channel c : kChannels)
        rgb[c] /= white[c];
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
    for (const CurvePoint& p : curve()) {
        const double distance = std::max(std::abs(p.green - green), std::abs(p.blue - blue));
        if (distance <= best) {
            best = distance;
            kelvin = (p.kelvin + 50) / 100 * 100;
        }
    }
    return kelvin;
}

} // namespace rampolo
