// Rampolo's night light decided against a clock the test turns: when it is
// night by times and by the sun (across midnight, in the twilight band, where
// the sun neither sets nor rises), and how a change fades.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "black_body.h"
#include "night_light.h"

namespace rampolo {
namespace {

using Mode = NightLightSettings::Mode;

// 2026-06-21 and 2026-12-21, 00:00 UTC.
constexpr std::int64_t kSolstice = 1782000000; // 2026-06-21 00:00 UTC
constexpr std::int64_t kWinter = 1797811200;   // 2026-12-21 00:00 UTC

NightLightSettings times(const char* from, const char* to)
{
    NightLightSettings s;
    s.mode = Mode::Times;
    s.kelvin = 3400;
    std::string reason;
    EXPECT_TRUE(parseTimeOfDay(from, s.fromMinute, reason)) << reason;
    EXPECT_TRUE(parseTimeOfDay(to, s.toMinute, reason)) << reason;
    return s;
}

NightLightSettings at(double latitude, double longitude)
{
    NightLightSettings s;
    s.mode = Mode::Location;
    s.kelvin = 3400;
    s.latitude = latitude;
    s.longitude = longitude;
    return s;
}

int local(int hours, int minutes, int seconds = 0) { return hours * 3600 + minutes * 60 + seconds; }

TEST(NightLightSchedule, TimesAcrossMidnightAndWithinADay)
{
    struct Case {
        const char *from, *to;
        int second;
        int kelvin;
    } cases[] = {
        {"21:00", "07:00", local(20, 59, 59), 6500}, {"21:00", "07:00", local(21, 0), 3400},
        {"21:00", "07:00", local(23, 59, 59), 3400}, {"21:00", "07:00", local(0, 0), 3400},
        {"21:00", "07:00", local(6, 59, 59), 3400},  {"21:00", "07:00", local(7, 0), 6500},
        {"21:00", "07:00", local(12, 0), 6500},      {"13:00", "14:30", local(13, 0), 3400},
        {"13:00", "14:30", local(14, 29), 3400},     {"13:00", "14:30", local(14, 30), 6500},
        {"13:00", "14:30", local(0, 0), 6500},       {"00:00", "23:59", local(23, 59, 30), 6500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scheduledKelvin(times(c.from, c.to), {kSolstice, c.second}), c.kelvin)
            << c.from << "-" << c.to << " at second " << c.second;
}

TEST(NightLightSchedule, OffAlwaysAndTheirWords)
{
    NightLightSettings s;
    EXPECT_EQ(scheduledKelvin(s, {kSolstice, local(23, 0)}), kNoNightLight);
    EXPECT_EQ(nightLightSettingsText(s), "off");
    s.mode = Mode::Always;
    s.kelvin = 2700;
    EXPECT_EQ(scheduledKelvin(s, {kSolstice, local(12, 0)}), 2700);
    EXPECT_EQ(nightLightSettingsText(s), "2700 K from now on");
    EXPECT_EQ(nightLightSettingsText(times("21:00", "07:05")), "3400 K from 21:00 to 07:05");
    EXPECT_EQ(nightLightSettingsText(at(52.52, -13.4)), "3400 K between sunset and sunrise at 52.52, -13.40");
}

// The sun's height at noon is 90 degrees less the latitude plus the
// declination (+23.44 at the June solstice, -23.44 at the December one);
// the formula's elevation at its highest that day must agree.
TEST(NightLightSchedule, SunElevationAtNoonMatchesTheSolsticeGeometry)
{
    struct Case {
        double latitude, longitude;
        std::int64_t day;
        double noon;
    } cases[] = {
        {52.52, 13.40, kSolstice, 90 - 52.52 + 23.44},
        {52.52, 13.40, kWinter, 90 - 52.52 - 23.44},
        {-33.87, 151.21, kWinter, 90 - 33.87 + 23.44},
        {0.0, -78.5, kSolstice, 90 - 23.44},
    };
    for (const Case& c : cases) {
        double highest = -90;
        for (int minute = 0; minute < 1440; ++minute)
            highest = std::max(highest, sunElevation(c.latitude, c.longitude, c.day + minute * 60));
        EXPECT_NEAR(highest, c.noon, 0.3) << c.latitude << ", " << c.longitude;
    }
}

TEST(NightLightSchedule, BerlinEveningFallsThroughTheTwilightBandOneWay)
{
    const NightLightSettings berlin = at(52.52, 13.40);
    EXPECT_EQ(scheduledKelvin(berlin, {kSolstice + local(11, 0), 0}), 6500); // 13:00 local
    EXPECT_EQ(scheduledKelvin(berlin, {kSolstice + local(23, 0), 0}), 3400); // 01:00 local
    // Sunset is about 19:33 UTC: the evening warms step by step, never back.
    int last = 6500;
    std::set<int> seen;
    for (int minute = 18 * 60; minute <= 22 * 60; ++minute) {
        const int k = scheduledKelvin(berlin, {kSolstice + minute * 60, 0});
        EXPECT_LE(k, last) << "minute " << minute;
        last = k;
        seen.insert(k);
    }
    EXPECT_EQ(last, 3400);
    EXPECT_GT(seen.size(), 20u) << "the twilight band is crossed gradually";
}

// Where the sun stays up (or down) all day, the temperature is the day's
// (or the night's) at every hour: defined, never a crash or a NaN.
TEST(NightLightSchedule, PolarDayAndPolarNightAndThePoles)
{
    struct Case {
        double latitude;
        std::int64_t day;
        int kelvin;
    } cases[] = {
        {78.22, kSolstice, 6500}, {78.22, kWinter, 3400}, {-77.85, kWinter, 6500},
        {-77.85, kSolstice, 3400}, {90.0, kSolstice, 6500}, {-90.0, kSolstice, 3400},
    };
    for (const Case& c : cases)
        for (int minute = 0; minute < 1440; minute += 10)
            EXPECT_EQ(scheduledKelvin(at(c.latitude, 15.65), {c.day + minute * 60, 0}), c.kelvin)
                << c.latitude << " at minute " << minute;
}

TEST(NightLightSchedule, ValuesRefusedWithTheirReason)
{
    for (const double k : {999.0, 10001.0, 0.0, -3400.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(kelvinProblem(k)) << k;
    EXPECT_EQ(kelvinProblem(12000).value_or(""), "12000 K is outside 1000 K to 10000 K");
    for (const double k : {1000.0, 3400.0, 6500.0, 10000.0})
        EXPECT_FALSE(kelvinProblem(k)) << k;
    int minute = 0;
    std::string reason;
    for (const char* bad : {"24:00", "7", "07:60", "-1:00", "07:00x", "", "7:5"})
        EXPECT_FALSE(parseTimeOfDay(bad, minute, reason)) << bad;
    double lat = 0, lon = 0;
    for (const char* bad : {"91,0", "0,181", "52.5", "52.5;13.4", "nan,0", "52.5,13.4,1"})
        EXPECT_FALSE(parseLocation(bad, lat, lon, reason)) << bad;
    EXPECT_TRUE(parseLocation("-33.87,151.21", lat, lon, reason));
    EXPECT_DOUBLE_EQ(lon, 151.21);
    // Two times that are the same: a night no schedule tells from none.
    EXPECT_EQ(nightLightSettingsProblem(times("09:30", "09:30")).value_or(""),
              "from and to are the same time: a night between them has no length");
    for (const NightLightSettings& fine : {times("21:00", "07:00"), times("00:00", "23:59"), at(52.52, 13.4)})
        EXPECT_FALSE(nightLightSettingsProblem(fine)) << nightLightSettingsText(fine);
    NightLightSettings tooHot = at(0, 0);
    tooHot.kelvin = 12000;
    EXPECT_EQ(nightLightSettingsProblem(tooHot).value_or(""), "12000 K is outside 1000 K to 10000 K");
}

TEST(NightLightFade, StepsMoveOneWayAndEndAtTheTarget)
{
    for (const auto& [from, to] : {std::pair{6500, 3400}, std::pair{3400, 6500}, std::pair{1000, 10000}}) {
        const Fade fade{from, to, 100.0};
        int last = from;
        std::set<int> values;
        for (double t = 90.0; t <= 170.0; t += 0.05) {
            const int k = fade.kelvinAt(t);
            EXPECT_TRUE(from > to ? k <= last : k >= last) << from << " to " << to << " at " << t;
            last = k;
            values.insert(k);
        }
        EXPECT_EQ(fade.kelvinAt(99.0), from);
        EXPECT_EQ(fade.kelvinAt(100.0 + kFadeSeconds), to);
        EXPECT_TRUE(fade.doneAt(100.0 + kFadeSeconds));
        EXPECT_FALSE(fade.nextStepAt(100.0 + kFadeSeconds));
        // Bounded writes: no more values than steps, and the start.
        EXPECT_LE(values.size(), static_cast<std::size_t>(kFadeSteps + 1));
        EXPECT_GE(values.size(), static_cast<std::size_t>(kFadeSteps / 2));
        // The next step is always ahead, within one step's length.
        for (double t = 100.0; t < 160.0; t += 0.7) {
            const std::optional<double> next = fade.nextStepAt(t);
            ASSERT_TRUE(next);
            EXPECT_GT(*next, t);
            EXPECT_LE(*next - t, double(kFadeSeconds) / kFadeSteps + 1e-9);
        }
    }
}

TEST(NightLightComposition, CalibrationTimesTheFactorsAfterIt)
{
    const VideoRamp identity = VideoRamp::identity(1024);
    EXPECT_EQ(withNightLight(identity, kNoNightLight), identity);
    const VideoRamp warm = withNightLight(identity, 3400);
    const std::array<double, kChannelCount> f = blackBodyFactors(3400);
    for (const Channel c : kChannels)
        for (int i = 0; i < identity.size(); ++i)
            ASSERT_EQ(warm.channels[c][i], std::lround(identity.channels[c][i] * f[c])) << c << " " << i;
    // A calibration that is not linear is warmed after it: its own shape
    // stays, each channel scaled.
    VideoRamp curved = identity;
    for (std::uint16_t& v : curved.channels[Green])
        v = static_cast<std::uint16_t>(std::lround(65535 * std::pow(v / 65535.0, 1.3)));
    const VideoRamp warmed = withNightLight(curved, 3400);
    EXPECT_EQ(warmed.channels[Green][1023], std::lround(65535 * f[Green]));
    EXPECT_EQ(warmed.channels[Green][512], std::lround(curved.channels[Green][512] * f[Green]));
}

} // namespace
} // namespace rampolo
