#include <cmath>
#include <gtest/gtest.h>

#include "black_body.h"
#include "comparison.h"
#include "icc_builder.h"
#include "video_ramp.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

VideoRamp rampOf(int size, double (*curve)(double x, int channel))
{
    VideoRamp r;
    for (const Channel c : kChannels)
        for (int i = 0; i < size; ++i)
            r.channels[c].push_back(
                static_cast<std::uint16_t>(std::lround(65535.0 * curve(double(i) / (size - 1), c))));
    return r;
}

double gamma22(double x, int c) { return std::pow(x, 2.2 - 0.1 * c); }

TEST(VideoRamp, IdentityOfAnySizeIsTheLinearTable)
{
    const VcgtTable linear = tableOf(linearVcgt());
    for (const int size : {2, 256, 1024, 4096}) {
        SCOPED_TRACE(size);
        const VideoRamp identity = VideoRamp::identity(size);
        EXPECT_EQ(identity.channels[Blue].front(), 0);
        EXPECT_EQ(identity.channels[Blue].back(), 65535);
        EXPECT_TRUE(tableFromRamp(identity) == linear);
        EXPECT_EQ(rampFromTable(linear, size), identity);
    }
    EXPECT_EQ(VideoRamp::identity(1024).channels[Red][1], 64); // 65535 / 1023 = 64.06
}

TEST(VideoRamp, SizeOf256GoesThroughUnchanged)
{
    const VideoRamp ramp = rampOf(256, gamma22);
    const VcgtTable table = tableFromRamp(ramp);
    for (const Channel c : kChannels)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(table.value(c, i), ramp.channels[c][static_cast<std::size_t>(i)]);
    EXPECT_EQ(rampFromTable(table, 256), ramp);
}

// A curve sampled at another size and back agrees with the curve within the
// interpolation's error, and each direction samples where it should.
TEST(VideoRamp, OtherSizesSampleTheCurve)
{
    for (const int size : {2, 1024, 4096}) {
        SCOPED_TRACE(size);
        const VideoRamp ramp = rampOf(size, gamma22);
        const VcgtTable table = tableFromRamp(ramp);
        // Entry 255 and entry 0 are the ramp's ends.
        EXPECT_EQ(table.value(Green, 0), ramp.channels[Green].front());
        EXPECT_EQ(table.value(Green, 255), ramp.channels[Green].back());
        if (size == 1024) { // t = 128 * 1023 / 255 = 513.5: halfway between 513 and 514
            EXPECT_EQ(table.value(Red, 128), (ramp.channels[Red][513] + ramp.channels[Red][514] + 1) / 2);
        }
        const VideoRamp back = rampFromTable(table, size);
        ASSERT_EQ(back.size(), size);
        // Through 256 entries and back: within one step of 1/255.
        if (size > 2) {
            EXPECT_LE(compare(ramp, back).channels[Red].largest, kLoadedUnits);
        }
    }
}

struct VerdictCase {
    const char* name;
    VideoRamp (*actual)(const VideoRamp& expected);
    Verdict verdict;
    const char* text;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }

VideoRamp shifted(const VideoRamp& e, int by)
{
    VideoRamp r = e;
    for (auto& ch : r.channels)
        for (auto& v : ch)
            v = static_cast<std::uint16_t>(std::clamp(int{v} + by, 0, 65535));
    return r;
}

VideoRamp scaledBy(const VideoRamp& e, const std::array<double, kChannelCount>& factors)
{
    VideoRamp r = e;
    for (const Channel c : kChannels)
        for (auto& v : r.channels[c])
            v = static_cast<std::uint16_t>(std::lround(v * factors[c]));
    return r;
}

class Verdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, NameWhatTheCardHolds)
{
    const VideoRamp expected = rampOf(1024, gamma22);
    const Comparison c = compare(expected, GetParam().actual(expected));
    EXPECT_EQ(c.verdict, GetParam().verdict);
    EXPECT_EQ(verdictText(c), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, Verdicts,
    ::testing::Values(
        VerdictCase{"Same", [](const VideoRamp& e) { return e; }, Verdict::Identical, "identical"},
        VerdictCase{"TwoUnitsOff", [](const VideoRamp& e) { return shifted(e, 2); }, Verdict::Identical, "identical"},
        VerdictCase{"WithinOneStep", [](const VideoRamp& e) { return shifted(e, 257); }, Verdict::Loaded,
                    "loaded (within 1/255)"},
        VerdictCase{"OneStepAndOneUnitOff", [](const VideoRamp& e) { return shifted(e, 258); }, Verdict::NotLoaded,
                    "not loaded (largest difference 0.4 %)"},
        VerdictCase{"IdentityLoaded", [](const VideoRamp& e) { return VideoRamp::identity(e.size()); }, Verdict::Linear,
                    "linear (the calibration is not loaded)"},
        VerdictCase{"BlackBody3500K", [](const VideoRamp& e) { return scaledBy(e, blackBodyFactors(3500)); },
                    Verdict::NightLight, "night light by another program, about 3500 K (red 1.000, green 0.780, blue 0.546)"},
        VerdictCase{"BlackBodyDimmed",
                    [](const VideoRamp& e) {
                        std::array<double, kChannelCount> f = blackBodyFactors(2500);
                        for (double& k : f)
                            k *= 0.8;
                        return scaledBy(e, f);
                    },
                    Verdict::NightLight, "night light by another program, about 2500 K (red 0.800, green 0.515, blue 0.231)"},
        // Proportional, but no black body's colour: blue is too low for green.
        VerdictCase{"ScaledOffTheLocus",
                    [](const VideoRamp& e) {
                        return scaledBy(e, {1.0, 0.95, 0.6});
                    },
                    Verdict::NotLoaded, "not loaded (largest difference 40.0 %)"},
        // A night-light tool that found the linear ramp: no calibration in it.
        VerdictCase{"BlackBodyOverLinear",
                    [](const VideoRamp& e) { return scaledBy(VideoRamp::identity(e.size()), blackBodyFactors(3000)); },
                    Verdict::NightLight, "night light by another program, about 3000 K (red 1.000, green 0.720, blue 0.429) over a linear "
                                         "ramp: the calibration is not in it"},
        // Blue above green: a cooler tint, which no night light makes.
        VerdictCase{"ScaledBlueAboveGreen",
                    [](const VideoRamp& e) {
                        return scaledBy(e, {1.0, 0.7, 0.8});
                    },
                    Verdict::NotLoaded, "not loaded (largest difference 30.0 %)"},
        VerdictCase{"ScaledEvenly",
                    [](const VideoRamp& e) {
                        return scaledBy(e, {0.8, 0.8, 0.8});
                    },
                    Verdict::ScaledEvenly, "scaled evenly by 0.80: a brightness setting or another profile"},
        VerdictCase{"OtherSize", [](const VideoRamp&) { return VideoRamp::identity(256); }, Verdict::CannotVerify,
                    "cannot verify: the calibrations have 1024 and 256 entries"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A ramp that is linear within 1/255 against a calibration that is itself
// within 1/255 of linear (0.0035 above it, the ramp 0.0035 below): they are
// 0.7 % apart, which is "not loaded"; "linear" would name a cause that
// cannot be told from the calibration.
TEST(Comparison, LinearOnlyAgainstACalibrationThatIsNot)
{
    const VideoRamp identity = VideoRamp::identity(256);
    const VideoRamp above = shifted(identity, 229), below = shifted(identity, -229);
    const Comparison c = compare(above, below);
    EXPECT_EQ(c.verdict, Verdict::NotLoaded);
    EXPECT_EQ(verdictText(c), "not loaded (largest difference 0.7 %)");
}

TEST(BlackBody, FactorsRedFirstAndWarmerIsRedder)
{
    double lastBlue = 0.0;
    for (const int kelvin : {1500, 2000, 2500, 3500, 4500, 5500, 6000}) {
        const auto f = blackBodyFactors(kelvin);
        EXPECT_DOUBLE_EQ(f[Red], 1.0) << kelvin;
        EXPECT_GT(f[Green], f[Blue]) << kelvin;
        // Below about 1900 K a black body has no blue that sRGB can show.
        EXPECT_GE(f[Blue], lastBlue) << kelvin;
        lastBlue = f[Blue];
        EXPECT_EQ(nightLightKelvin(f), kelvin);
    }
}

TEST(Comparison, FiguresPerChannel)
{
    const VideoRamp expected = VideoRamp::identity(256);
    VideoRamp actual = expected;
    actual.channels[Green][17] += 300;
    actual.channels[Green][200] -= 100;
    const Comparison c = compare(expected, actual);
    EXPECT_EQ(c.channels[Red].largest, 0);
    EXPECT_EQ(c.channels[Green].largest, 300);
    EXPECT_EQ(c.channels[Green].largestIndex, 17);
    EXPECT_NEAR(c.channels[Green].rms, std::sqrt((300.0 * 300 + 100.0 * 100) / 256), 1e-9);
    EXPECT_NEAR(c.largestPercent, 300 * 100.0 / 65535, 1e-9);
}

} // namespace
