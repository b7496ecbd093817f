#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "video_ramp.h"

namespace rampolo {

// Rampolo's own night light: the calibration warmed by a black body's
// factors (black_body.h), channel by channel after the calibration, as
// GNOME's compositor composes the two. What is set, when it is night, and
// how a change reaches the screen are decided here; the keeper applies it.

// The temperatures a night light may be set to; 6500 K changes nothing.
inline constexpr int kNightLightLowest = 1000;
inline constexpr int kNightLightHighest = 10000;
inline constexpr int kNoNightLight = 6500;

struct NightLightSettings {
    enum class Mode {
        Off,      // no night light
        Always,   // from when it was set until it is turned off
        Times,    // nightly between two times of the day (local time)
        Location, // between sunset and sunrise where the person is
    };
    Mode mode = Mode::Off;
    int kelvin = 3400;
    int fromMinute = 21 * 60, toMinute = 7 * 60; // Times: minutes after local midnight
    double latitude = 0.0, longitude = 0.0;      // Location: degrees, north and east positive

    friend bool operator==(const NightLightSettings&, const NightLightSettings&) = default;
};

// Why `kelvin` cannot be a night light's temperature ("12000 K is outside
// 1000 K to 10000 K"), or nothing.
std::optional<std::string> kelvinProblem(double kelvin);
// "21:00" as minutes after midnight; false with the reason.
bool parseTimeOfDay(const std::string& text, int& minute, std::string& reason);
std::string timeOfDayText(int minute);
// "52.52,13.40" as latitude and longitude; false with the reason.
bool parseLocation(const std::string& text, double& latitude, double& longitude, std::string& reason);
// Why `settings` cannot be set, or nothing: a temperature outside the range
// (kelvinProblem), or two times that are the same ("from and to are the
// same time: a night between them has no length"), which no schedule could
// tell from never. The one check for the command, the window and the file.
std::optional<std::string> nightLightSettingsProblem(const NightLightSettings& settings);
// The settings in words: "off", "3400 K from now on", "3400 K from 21:00
// to 07:00", "3400 K between sunset and sunrise at 52.52, 13.40".
std::string nightLightSettingsText(const NightLightSettings& settings);

// A moment as a schedule reads it: the time itself and the local time of
// day (given apart, so that a test turns a clock of its own).
struct Moment {
    std::int64_t utcSeconds = 0;   // since 1970-01-01 00:00 UTC
    int localSecondOfDay = 0;      // 0 to 86399
};

// The sun's elevation in degrees above the horizon at `latitude`,
// `longitude` (degrees) at `utcSeconds`: the low-precision formulas of the
// Astronomical Almanac, within about 0.1 degree from 1950 to 2050.
double sunElevation(double latitude, double longitude, std::int64_t utcSeconds);

// The twilight band of night-light tools: the sun higher than this is day,
// lower than the other night, the temperature moving in proportion between.
inline constexpr double kDayElevation = 3.0;
inline constexpr double kNightElevation = -6.0;

// The temperature the settings ask for at `now`: kNoNightLight by day or
// when off. Where the sun neither sets nor rises that day, its elevation
// still decides (day all day, night all night); never undefined.
int scheduledKelvin(const NightLightSettings& settings, const Moment& now);
// Whether a Location schedule is between day and night at `now`, for words.
std::string scheduleStateText(const NightLightSettings& settings, const Moment& now);

// The calibration warmed to `kelvin`: each entry times its channel's
// factor, rounded. At kNoNightLight the ramp as it is.
VideoRamp withNightLight(const VideoRamp& calibration, int kelvin);

// A change of temperature reaches the screen over a minute rather than at
// once: the temperature moves from `from` to `to` evenly in mireds (as the
// eye sees a change of white), in at most kFadeSteps steps, each one way.
inline constexpr int kFadeSeconds = 60;
inline constexpr int kFadeSteps = 30;
struct Fade {
    int from = kNoNightLight, to = kNoNightLight;
    double startSeconds = 0.0; // on the caller's clock
    // The temperature `secondsNow` on the same clock: `from` before the
    // start, `to` from kFadeSeconds after it, a step between.
    int kelvinAt(double secondsNow) const;
    bool doneAt(double secondsNow) const { return secondsNow - startSeconds >= kFadeSeconds || from == to; }
    // When the next step is due, in seconds on the caller's clock, or
    // nothing once done.
    std::optional<double> nextStepAt(double secondsNow) const;
};

} // namespace rampolo
