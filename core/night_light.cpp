/*
 * Works out which colour temperature a screen should have at a given moment and tints a
 * calibration ramp to match. The parsers and problem checks turn typed text into settings or a
 * reason for refusing them. scheduledKelvin combines settings with a Moment, by clock time or by
 * the sun's height, and withNightLight applies the resulting kelvin. Fade gives the temperatures
 * in between when one value moves to another. Nothing here reads a clock or keeps state: the time
 * is passed in.
 */
#include "night_light.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "black_body.h"

namespace rampolo {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180.0;

double degreesIn360(double degrees)
{
    // fmod keeps the sign of its first argument, so -30 stays -30 here and becomes 330 below.
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

std::optional<std::string> kelvinProblem(double kelvin)
{
    // Written as a test for being inside the range, so that NaN, which fails both comparisons, is
    // reported as a problem.
    if (kelvin >= kNightLightLowest && kelvin <= kNightLightHighest)
        return std::nullopt;
    char text[96];
    std::snprintf(text, sizeof text, "%g K is outside %d K to %d K", kelvin, kNightLightLowest, kNightLightHighest);
    return std::string(text);
}

bool parseTimeOfDay(const std::string& text, int& minute, std::string& reason)
{
    int hours = 0, minutes = 0, used = 0;
    // %n stores how many characters were read and is not counted in sscanf's result; comparing it
    // with the length refuses trailing text such as "07:30x". The minimum length refuses "7:5",
    // while "7:30" gives minute 450. On failure `minute` is left as it was.
    if (std::sscanf(text.c_str(), "%2d:%2d%n", &hours, &minutes, &used) != 2 || used != static_cast<int>(text.size()) ||
        text.size() < 4 || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || text[0] == '+' || text[0] == '-') {
        reason = "\"" + text + "\" is no time of day (HH:MM, 00:00 to 23:59)";
        return false;
    }
    minute = hours * 60 + minutes;
    return true;
}

std::string timeOfDayText(int minute)
{
    char text[8];
    // The hour wraps, so minute 1440 is written as 00:00.
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
    return text;
}

bool parseLocation(const std::string& text, double& latitude, double& longitude, std::string& reason)
{
    double lat = 0, lon = 0;
    int used = 0;
    // %lf also accepts "nan" and "inf". NaN would pass the range comparisons further down, since
    // each of them is false for it, so it has to be refused here.
    if (std::sscanf(text.c_str(), "%lf,%lf%n", &lat, &lon, &used) != 2 || used != static_cast<int>(text.size()) ||
        !std::isfinite(lat) || !std::isfinite(lon)) {
        reason = "\"" + text + "\" is no location (LATITUDE,LONGITUDE in degrees, north and east positive)";
        return false;
    }
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180) {
        reason = "\"" + text + "\" is no location: the latitude is within -90 to 90, the longitude -180 to 180";
        return false;
    }
    latitude = lat;
    longitude = lon;
    return true;
}

std::optional<std::string> nightLightSettingsProblem(const NightLightSettings& s)
{
    if (std::optional<std::string> problem = kelvinProblem(s.kelvin))
        return problem;
    // With equal ends scheduledKelvin's test for the night is never true, so the light would never
    // come on.
    if (s.mode == NightLightSettings::Mode::Times && s.fromMinute == s.toMinute)
        return "from and to are the same time: a night between them has no length";
    return std::nullopt;
}

std::string nightLightSettingsText(const NightLightSettings& s)
{
    const std::string k = std::to_string(s.kelvin) + " K";
    char where[64];
    switch (s.mode) {
    case NightLightSettings::Mode::Off:
        return "off";
    case NightLightSettings::Mode::Always:
        return k + " from now on";
    case NightLightSettings::Mode::Times:
        return k + " from " + timeOfDayText(s.fromMinute) + " to " + timeOfDayText(s.toMinute);
    case NightLightSettings::Mode::Location:
        std::snprintf(where, sizeof where, "%.2f, %.2f", s.latitude, s.longitude);
        return k + " between sunset and sunrise at " + where;
    }
    return {};
}

double sunElevation(double latitude, double longitude, std::int64_t utcSeconds)
{
    // The Unix epoch lies 10957.5 days before noon on 1 January 2000: 946728000 seconds give n =
    // 0.
    const double n = static_cast<double>(utcSeconds) / 86400.0 - 10957.5; // days since J2000.0
    const double meanLongitude = degreesIn360(280.460 + 0.9856474 * n);
    const double anomaly = degreesIn360(357.528 + 0.9856003 * n) * kRadians;
    const double eclipticLongitude =
        (meanLongitude + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * kRadians;
    const double obliquity = (23.439 - 0.0000004 * n) * kRadians;
    // atan2 keeps the quadrant, which a plain arctangent of the quotient would lose.
    const double rightAscension =
        std::atan2(std::cos(obliquity) * std::sin(eclipticLongitude), std::cos(eclipticLongitude));
    const double declination = std::asin(std::sin(obliquity) * std::sin(eclipticLongitude));
    // Sidereal time is in hours, 15 degrees each; an eastern longitude adds to it. The hour angle
    // below needs no wrapping, as only its cosine is used.
    const double siderealDegrees = degreesIn360((18.697374558 + 24.06570982441908 * n) * 15.0 + longitude);
    const double hourAngle = siderealDegrees * kRadians - rightAscension;
    const double phi = latitude * kRadians;
    const double sine = std::sin(phi) * std::sin(declination) + std::cos(phi) * std::cos(declination) * std::cos(hourAngle);
    // Rounding can carry the sine just past 1, where asin would return NaN.
    return std::asin(std::clamp(sine, -1.0, 1.0)) / kRadians;
}

int scheduledKelvin(const NightLightSettings& s, const Moment& now)
{
    switch (s.mode) {
    case NightLightSettings::Mode::Off:
        return kNoNightLight;
    case NightLightSettings::Mode::Always:
        return s.kelvin;
    case NightLightSettings::Mode::Times: {
        const int second = std::clamp(now.localSecondOfDay, 0, 86399);
        const int from = s.fromMinute * 60, to = s.toMinute * 60;
        // The start belongs to the night, the end does not. A night past midnight has from > to
        // and is the two ends of the day joined: for 22:00 to 06:00, second 82800 (23:00) is night
        // and 43200 (noon) is not.
        const bool night = from <= to ? second >= from && second < to : second >= from || second < to;
        return night ? s.kelvin : kNoNightLight;
    }
    case NightLightSettings::Mode::Location: {
        const double elevation = sunElevation(s.latitude, s.longitude, now.utcSeconds);
        // 0 at kDayElevation and above, 1 at kNightElevation and below, and a straight line
        // between, so the temperature follows the sun through twilight instead of jumping.
        const double night = std::clamp((kDayElevation - elevation) / (kDayElevation - kNightElevation), 0.0, 1.0);
        return static_cast<int>(std::lround(kNoNightLight + (s.kelvin - kNoNightLight) * night));
    }
    }
    return kNoNightLight;
}

std::string scheduleStateText(const NightLightSettings& s, const Moment& now)
{
    if (s.mode != NightLightSettings::Mode::Location)
        return {};
    const double elevation = sunElevation(s.latitude, s.longitude, now.utcSeconds);
    char text[96];
    // The limits are those scheduledKelvin blends between, so "twilight" is said just where its
    // temperature is a mixture.
    std::snprintf(text, sizeof text, "the sun at %.1f degrees: %s", elevation,
                  elevation >= kDayElevation    ? "day"
                  : elevation <= kNightElevation ? "night"
                                                 : "twilight");
    return text;
}

// Scales each channel by its black body factor, which keeps the calibration's shape. Pass the
// untinted calibration each time: a ramp that has already been warmed would be warmed twice.
VideoRamp withNightLight(const VideoRamp& calibration, int kelvin)
{
    if (kelvin == kNoNightLight)
        return calibration;
    const std::array<double, kChannelCount> factors = blackBodyFactors(kelvin);
    VideoRamp warmed = calibration;
    for (const Channel c : kChannels)
        for (std::uint16_t& v : warmed.channels[c])
            v = static_cast<std::uint16_t>(std::clamp(std::lround(v * factors[c]), 0L, 65535L));
    return warmed;
}

namespace {

// How far along a fade is, in whole steps.
int stepsAt(const Fade& fade, double secondsNow)
{
    const double along = (secondsNow - fade.startSeconds) / kFadeSeconds;
    // Negated so that NaN counts as not started, like a time before the start; converting NaN to
    // int below would be undefined.
    if (!(along > 0))
        return 0;
    return along >= 1 ? kFadeSteps : static_cast<int>(along * kFadeSteps);
}

} // namespace

// Moves in equal steps of 1e6 / kelvin rather than of kelvin, because equal kelvin steps look
// larger at the warm end. From 6500 to 3500, half the steps give 4550 K, not 5000. Both ends are
// returned as they are, without rounding.
int Fade::kelvinAt(double secondsNow) const
{
    const int steps = stepsAt(*this, secondsNow);
    if (steps == 0)
        return from;
    if (steps == kFadeSteps)
        return to;
    const double a = 1e6 / from, b = 1e6 / to;
    const double kelvin = 1e6 / (a + (b - a) * steps / kFadeSteps);
    // A step never passes the end it moves to.
    return std::clamp(static_cast<int>(std::lround(kelvin)), std::min(from, to), std::max(from, to));
}

// The moment the next whole step begins, so a caller can sleep until kelvinAt may change; none
// once the fade is done. Before the start it is already the time of step 1, since step 0 is still
// `from`.
std::optional<double> Fade::nextStepAt(double secondsNow) const
{
    if (doneAt(secondsNow))
        return std::nullopt;
    return startSeconds + (stepsAt(*this, secondsNow) + 1) * static_cast<double>(kFadeSeconds) / kFadeSteps;
}

} // namespace rampolo
