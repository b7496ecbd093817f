#pragma once

#include <array>
#include <string>

#include "channels.h"
#include "video_ramp.h"

namespace rampolo {

// How far one channel of a calibration is from another's.
struct ChannelDifference {
    int largest = 0;      // largest |difference| in 16-bit units
    int largestIndex = 0; // where it occurs (the first such index)
    double rms = 0.0;     // root mean square difference, 16-bit units
};

// What the comparison of a loaded ramp with the calibration it should hold
// comes to.
enum class Verdict {
    Identical,    // every |difference| <= 2/65535
    Loaded,       // every |difference| <= 1/255, the threshold calibration suites use
    // The calibration warmed by Rampolo's own night light (night_light.h),
    // within 1/255: what its keeper applies (compareWithNightLight).
    WithNightLight,
    NightLight,   // each channel the expected one (or the identity: overLinear) scaled by a black body's factor
                  // (black_body.h)
    ScaledEvenly, // every channel the expected one scaled by one constant below 1
    Linear,       // the ramp is the identity within 1/255, and the expected calibration is not
    NotLoaded,    // anything else
    CannotVerify, // no comparison was possible (reason)
};

inline constexpr int kIdenticalUnits = 2; // 2/65535
inline constexpr int kLoadedUnits = 257;  // 1/255 of 65535
// Channel factors this close to each other are one factor (a brightness
// setting, or a profile whose curves are proportional to the expected ones).
inline constexpr double kEvenScaleTolerance = 0.005;

struct Comparison {
    Verdict verdict = Verdict::CannotVerify;
    std::array<ChannelDifference, kChannelCount> channels{};
    // For NightLight and ScaledEvenly: each channel's factor.
    std::array<double, kChannelCount> scale{};
    int kelvin = 0; // for NightLight: the temperature, to 100 K; for WithNightLight: Rampolo's
    // For NightLight: the factors scale the identity, not the expected
    // calibration (a night-light tool that found a linear ramp).
    bool overLinear = false;
    // For NightLight: the expected calibration is itself the linear ramp
    // (within 1/255), so the factors scale a linear ramp as well.
    bool linearExpected = false;
    // For WithNightLight: the figures are against the calibration warmed to
    // `kelvin` (while a fade is read between steps, against the calibration).
    bool againstNightLight = false;
    // The largest difference in percent of full scale.
    double largestPercent = 0.0;
    std::string reason; // for CannotVerify
};

// Compares `actual` (for example the ramp a video card holds) with
// `expected` (a profile's calibration evaluated at the ramp's size). Both
// must be valid and of the same size; otherwise the verdict is CannotVerify.
Comparison compare(const VideoRamp& expected, const VideoRamp& actual);

// A ramp against a calibration evaluated at the ramp's own size (a linear
// ramp against a linear calibration is identical, not "linear").
Comparison compareWithCalibration(const VideoRamp& ramp, const VcgtTable& calibration);

// The same where Rampolo's night light warms the calibration to `kelvin`
// (its keeper says so): a ramp that is the warmed calibration is
// WithNightLight; so is one scaled by a black body within kFadeStepMireds
// of it (the neighbouring step of a fade, read between the keeper's word and
// its write; 30 mireds is one step of the widest fade), named by its own
// temperature. Any other is compared with the calibration itself.
inline constexpr double kFadeStepMireds = 30;
Comparison compareWithNightLight(const VideoRamp& ramp, const VcgtTable& calibration, int kelvin);

// Over a linear ramp (overLinear, or linearExpected) a black body's scaling
// is a night light only while a night-light tool runs: a calibration that
// only moves the white point (a 5000 K one, for proofing) scales the linear
// ramp in the same way. Where none runs, such a comparison is the
// calibration not loaded.
bool scalesLinearRamp(const Comparison& comparison);
Comparison withoutNightLightTool(Comparison comparison);

// Two calibrations side by side, in the three words a comparison of any two
// uses: "identical", "within 1/255" or "differs".
const char* differenceWord(Verdict verdict);
// The verdict's one word for machines ("identical", "night light", ...), as
// the command line's JSON and the help page name it.
const char* verdictKey(Verdict verdict);

// The verdict in words: "identical", "loaded", "not loaded (largest
// difference 3.1 %)", "linear (the calibration is not loaded)", ...
std::string verdictText(const Comparison& comparison);

// "largest difference 3.1 %": the comparison's largestPercent as every
// verdict and difference gives it.
std::string largestDifferenceText(const Comparison& comparison);

// The figures of a comparison, one line per channel, the same wherever they
// are shown: "red    largest   300 (0.0046) at 17, rms 18.8 (0.0003)".
std::string comparisonFigures(const Comparison& comparison);

} // namespace rampolo
