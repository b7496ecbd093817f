#include "black_body.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace rampolo {

namespace {

// Red, green and blue every 100 K from 1000 K to 10000 K.
constexpr double kPlanckian[][kChannelCount] = {
    {1.0000, 0.1817, 0.0000}, // 1000
    {1.0000, 0.2550, 0.0000}, // 1100
    {1.0000, 0.3094, 0.0000}, // 1200
    {1.0000, 0.3536, 0.0000}, // 1300
    {1.0000, 0.3909, 0.0000}, // 1400
    {1.0000, 0.4232, 0.0000}, // 1500
    {1.0000, 0.4516, 0.0000}, // 1600
    {1.0000, 0.4768, 0.0000}, // 1700
    {1.0000, 0.4992, 0.0000}, // 1800
    {1.0000, 0.5194, 0.0000}, // 1900
    {1.0000, 0.5436, 0.0868}, // 2000
    {1.0000, 0.5662, 0.1407}, // 2100
    {1.0000, 0.5873, 0.1836}, // 2200
    {1.0000, 0.6072, 0.2214}, // 2300
    {1.0000, 0.6260, 0.2559}, // 2400
    {1.0000, 0.6437, 0.2882}, // 2500
    {1.0000, 0.6605, 0.3187}, // 2600
    {1.0000, 0.6765, 0.3479}, // 2700
    {1.0000, 0.6916, 0.3758}, // 2800
    {1.0000, 0.7060, 0.4027}, // 2900
    {1.0000, 0.7198, 0.4286}, // 3000
    {1.0000, 0.7329, 0.4537}, // 3100
    {1.0000, 0.7454, 0.4779}, // 3200
    {1.0000, 0.7574, 0.5015}, // 3300
    {1.0000, 0.7689, 0.5243}, // 3400
    {1.0000, 0.7799, 0.5464}, // 3500
    {1.0000, 0.7904, 0.5679}, // 3600
    {1.0000, 0.8005, 0.5888}, // 3700
    {1.0000, 0.8102, 0.6092}, // 3800
    {1.0000, 0.8196, 0.6289}, // 3900
    {1.0000, 0.8285, 0.6482}, // 4000
    {1.0000, 0.8372, 0.6669}, // 4100
    {1.0000, 0.8455, 0.6851}, // 4200
    {1.0000, 0.8535, 0.7028}, // 4300
    {1.0000, 0.8612, 0.7201}, // 4400
    {1.0000, 0.8686, 0.7369}, // 4500
    {1.0000, 0.8758, 0.7533}, // 4600
    {1.0000, 0.8827, 0.7692}, // 4700
    {1.0000, 0.8893, 0.7848}, // 4800
    {1.0000, 0.8958, 0.7999}, // 4900
    {1.0000, 0.9020, 0.8147}, // 5000
    {1.0000, 0.9096, 0.8284}, // 5100
    {1.0000, 0.9171, 0.8419}, // 5200
    {1.0000, 0.9244, 0.8552}, // 5300
    {1.0000, 0.9316, 0.8684}, // 5400
    {1.0000, 0.9385, 0.8813}, // 5500
    {1.0000, 0.9454, 0.8940}, // 5600
    {1.0000, 0.9520, 0.9066}, // 5700
    {1.0000, 0.9585, 0.9189}, // 5800
    {1.0000, 0.9649, 0.9311}, // 5900
    {1.0000, 0.9711, 0.9431}, // 6000
    {1.0000, 0.9771, 0.9548}, // 6100
    {1.0000, 0.9831, 0.9664}, // 6200
    {1.0000, 0.9888, 0.9778}, // 6300
    {1.0000, 0.9945, 0.9890}, // 6400
    {1.0000, 1.0000, 1.0000}, // 6500
    {0.9895, 0.9935, 1.0000}, // 6600
    {0.9794, 0.9872, 1.0000}, // 6700
    {0.9698, 0.9812, 1.0000}, // 6800
    {0.9605, 0.9754, 1.0000}, // 6900
    {0.9516, 0.9698, 1.0000}, // 7000
    {0.9430, 0.9644, 1.0000}, // 7100
    {0.9348, 0.9592, 1.0000}, // 7200
    {0.9269, 0.9542, 1.0000}, // 7300
    {0.9193, 0.9494, 1.0000}, // 7400
    {0.9119, 0.9447, 1.0000}, // 7500
    {0.9049, 0.9402, 1.0000}, // 7600
    {0.8981, 0.9358, 1.0000}, // 7700
    {0.8915, 0.9316, 1.0000}, // 7800
    {0.8852, 0.9275, 1.0000}, // 7900
    {0.8791, 0.9236, 1.0000}, // 8000
    {0.8732, 0.9197, 1.0000}, // 8100
    {0.8674, 0.9160, 1.0000}, // 8200
    {0.8619, 0.9125, 1.0000}, // 8300
    {0.8566, 0.9090, 1.0000}, // 8400
    {0.8514, 0.9056, 1.0000}, // 8500
    {0.8464, 0.9023, 1.0000}, // 8600
    {0.8415, 0.8991, 1.0000}, // 8700
    {0.8368, 0.8960, 1.0000}, // 8800
    {0.8323, 0.8930, 1.0000}, // 8900
    {0.8278, 0.8901, 1.0000}, // 9000
    {0.8235, 0.8873, 1.0000}, // 9100
    {0.8194, 0.8845, 1.0000}, // 9200
    {0.8153, 0.8818, 1.0000}, // 9300
    {0.8114, 0.8792, 1.0000}, // 9400
    {0.8075, 0.8767, 1.0000}, // 9500
    {0.8038, 0.8742, 1.0000}, // 9600
    {0.8002, 0.8718, 1.0000}, // 9700
    {0.7967, 0.8694, 1.0000}, // 9800
    {0.7932, 0.8671, 1.0000}, // 9900
    {0.7898, 0.8649, 1.0000}, // 10000
};
constexpr int kTableStep = 100;
constexpr int kTableFirst = 1000;
constexpr int kTableLast = kTableFirst + (std::size(kPlanckian) - 1) * kTableStep;
static_assert(kTableLast == 10000);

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
    const double t = std::isnan(kelvin) ? 6500.0 : std::clamp(kelvin, double(kTableFirst), double(kTableLast));
    const int row = std::min(static_cast<int>((t - kTableFirst) / kTableStep), static_cast<int>(std::size(kPlanckian)) - 2);
    const double along = (t - kTableFirst - row * kTableStep) / kTableStep;
    std::array<double, kChannelCount> factors{};
    for (const Channel c : kChannels)
        factors[c] = kPlanckian[row][c] + (kPlanckian[row + 1][c] - kPlanckian[row][c]) * along;
    return factors;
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
