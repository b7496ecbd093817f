// The night light's black-body factors against libcolord's, the table
// GNOME's night light and the other night-light tools take theirs from.
#include <colord.h>
#include <gtest/gtest.h>

#include "black_body.h"

using namespace rampolo;

namespace {

// The rounding of the table's four decimals, and no more.
constexpr double kTolerance = 5e-5;

// colord's factors at `kelvin`, and whether colord holds that temperature.
bool colordFactors(double kelvin, std::array<double, kChannelCount>& factors)
{
    CdColorRGB rgb{};
    const bool held = cd_color_get_blackbody_rgb_full(kelvin, &rgb, CD_COLOR_BLACKBODY_FLAG_USE_PLANCKIAN);
    factors = {rgb.R, rgb.G, rgb.B};
    return held;
}

void expectColordFactors(double kelvin)
{
    SCOPED_TRACE(::testing::Message() << kelvin << " K");
    std::array<double, kChannelCount> expected;
    ASSERT_TRUE(colordFactors(kelvin, expected));
    const std::array<double, kChannelCount> got = blackBodyFactors(kelvin);
    for (const Channel c : kChannels)
        EXPECT_NEAR(got[c], expected[c], kTolerance) << "channel " << c;
}

} // namespace

TEST(BlackBody, FactorsAreColordsEvery100K)
{
    for (int kelvin = 1000; kelvin <= 10000; kelvin += 100)
        expectColordFactors(kelvin);
}

// Between the table's rows, where a wrong neighbour or a step instead of a
// line shows: just past a row, half-way, just before the next. Whole
// kelvins, as a night light is set and faded (colord drops a fraction).
TEST(BlackBody, FactorsBetweenRowsAreColordsInterpolation)
{
    for (const double kelvin : {1049.0, 1001.0, 1999.0, 2050.0, 3417.0, 3450.0, 4999.0, 5050.0, 6450.0, 6501.0,
                                6550.0, 9950.0})
        expectColordFactors(kelvin);
}

// colord refuses temperatures outside its table but hands back its nearer
// end; a night light set there gets the same.
TEST(BlackBody, OutsideTheTableTheNearerEnd)
{
    for (const double kelvin : {999.0, 500.0, 10001.0, 25000.0}) {
        SCOPED_TRACE(::testing::Message() << kelvin << " K");
        std::array<double, kChannelCount> expected;
        EXPECT_FALSE(colordFactors(kelvin, expected));
        const std::array<double, kChannelCount> got = blackBodyFactors(kelvin);
        for (const Channel c : kChannels)
            EXPECT_NEAR(got[c], expected[c], kTolerance) << "channel " << c;
    }
}
