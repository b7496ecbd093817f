#include "comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "black_body.h"
#include "night_light.h"

namespace rampolo {

namespace {

ChannelDifference difference(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& actual)
{
    ChannelDifference d;
    double squares = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int delta = std::abs(int{actual[i]} - int{expected[i]});
        squares += double(delta) * delta;
        if (delta > d.largest) {
            d.largest = delta;
            d.largestIndex = static_cast<int>(i);
        }
    }
    d.rms = std::sqrt(squares / static_cast<double>(expected.size()));
    return d;
}

bool within(const VideoRamp& a, const VideoRamp& b, int units)
{
    for (const Channel c : kChannels)
        if (difference(a.channels[c], b.channels[c]).largest > units)
            return false;
    return true;
}

// The constant by which `actual` scales `expected`, if it does within 1/255:
// the least-squares factor, then checked entry by entry.
double scaleOf(const std::vector<std::uint16_t>& expected, const std::vector<std::uint16_t>& actual)
{
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        num += double(expected[i]) * actual[i];
        den += double(expected[i]) * expected[i];
    }
    if (den <= 0.0)
        return -1.0;
    const double k = num / den;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::abs(k * expected[i] - actual[i]) > kLoadedUnits)
            return -1.0;
    return k;
}

// Whether every channel of `actual` is `expected` times a factor (each
// within 1/255), the factors one brightness (ScaledEvenly) or a black body's
// (NightLight): sets the verdict, the factors and the temperature.
bool scaledByNightLight(const VideoRamp& expected, const VideoRamp& actual, Comparison& result)
{
    std::array<double, kChannelCount> scale{};
    for (const Channel c : kChannels) {
        scale[c] = scaleOf(expected.channels[c], actual.channels[c]);
        if (scale[c] < 0.0 || scale[c] > 1.0 + kLoadedUnits / 65535.0)
            return false;
    }
    if (scale[Red] <= 0.0)
        return false;
    const auto [least, most] = std::minmax({scale[Red], scale[Green], scale[Blue]});
    if (most - least <= kEvenScaleTolerance) {
        result.verdict = Verdict::ScaledEvenly;
    } else if (const std::optional<int> kelvin = nightLightKelvin(scale)) {
        result.verdict = Verdict::NightLight;
        result.kelvin = *kelvin;
    } else {
        return false;
    }
    result.scale = scale;
    return true;
}

} // namespace

Comparison compare(const VideoRamp& expected, const VideoRamp& actual)
{
    Comparison result;
    if (!expected.valid() || !actual.valid()) {
        result.reason = "a calibration has fewer than 2 entries or channels of different sizes";
        return result;
    }
    if (expected.size() != actual.size()) {
        result.reason = "the calibrations have " + std::to_string(expected.size()) + " and " +
                        std::to_string(actual.size()) + " entries";
        return result;
    }
    int largest = 0;
    for (const Channel c : kChannels) {
        result.channels[c] = difference(expected.channels[c], actual.channels[c]);
        largest = std::max(largest, result.channels[c].largest);
    }
    result.largestPercent = largest * 100.0 / 65535.0;
    if (largest <= kIdenticalUnits) {
        result.verdict = Verdict::Identical;
        return result;
    }
    if (largest <= kLoadedUnits) {
        result.verdict = Verdict::Loaded;
        return result;
    }
    // "Linear" says the calibration is not loaded and nothing else is: it
    // cannot be told apart from the calibration when that is linear itself.
    const VideoRamp identity = VideoRamp::identity(actual.size());
    if (within(actual, identity, kLoadedUnits) && !within(expected, identity, kLoadedUnits)) {
        result.verdict = Verdict::Linear;
        return result;
    }
    result.verdict = Verdict::NotLoaded;
    if (scaledByNightLight(expected, actual, result)) {
        result.linearExpected = result.verdict == Verdict::NightLight && within(expected, identity, kLoadedUnits);
        return result;
    }
    // A night-light tool started before the calibration was loaded scales
    // the linear ramp it found: its ramp has no calibration in it.
    // (An even scaling of the identity is no night light: it stays "not loaded".)
    Comparison overLinear = result;
    if (!within(expected, identity, kLoadedUnits) && scaledByNightLight(identity, actual, overLinear) &&
        overLinear.verdict == Verdict::NightLight) {
        overLinear.overLinear = true;
        return overLinear;
    }
    return result;
}

Comparison compareWithCalibration(const VideoRamp& ramp, const VcgtTable& calibration)
{
    return compare(rampFromTable(calibration, ramp.size()), ramp);
}

Comparison compareWithNightLight(const VideoRamp& ramp, const VcgtTable& calibration, int kelvin)
{
    const VideoRamp expected = rampFromTable(calibration, ramp.size());
    if (kelvin == kNoNightLight || !ramp.valid())
        return compare(expected, ramp);
    Comparison warmed = compare(withNightLight(expected, kelvin), ramp);
    if (warmed.verdict == Verdict::Identical || warmed.verdict == Verdict::Loaded) {
        warmed.verdict = Verdict::WithNightLight;
        warmed.kelvin = kelvin;
        warmed.againstNightLight = true;
        return warmed;
    }
    // Read while the keeper fades: the card may hold the step before or
    // after the one its word names, a black body's scaling close to it.
    Comparison plain = compare(expected, ramp);
    if (plain.verdict == Verdict::NightLight && !plain.overLinear &&
        plain.kelvin > 0 && std::abs(1e6 / plain.kelvin - 1e6 / kelvin) <= kFadeStepMireds) {
        plain.verdict = Verdict::WithNightLight;
        return plain;
    }
    return plain;
}

bool scalesLinearRamp(const Comparison& c)
{
    return c.verdict == Verdict::NightLight && (c.overLinear || c.linearExpected);
}

Comparison withoutNightLightTool(Comparison c)
{
    if (scalesLinearRamp(c)) {
        c.verdict = Verdict::NotLoaded;
        c.overLinear = false;
        c.linearExpected = false;
        c.kelvin = 0;
        c.scale = {};
    }
    return c;
}

const char* verdictKey(Verdict v)
{
    switch (v) {
    case Verdict::Identical:
        return "identical";
    case Verdict::Loaded:
        return "loaded";
    case Verdict::WithNightLight:
        return "rampolo night light";
    case Verdict::NightLight:
        return "night light";
    case Verdict::ScaledEvenly:
        return "scaled evenly";
    case Verdict::Linear:
        return "linear";
    case Verdict::NotLoaded:
        return "not loaded";
    case Verdict::CannotVerify:
        return "cannot verify";
    }
    return "";
}

const char* differenceWord(Verdict verdict)
{
    return verdict == Verdict::Identical ? "identical" : verdict == Verdict::Loaded ? "within 1/255" : "differs";
}

std::string verdictText(const Comparison& comparison)
{
    char buf[160];
    switch (comparison.verdict) {
    case Verdict::Identical:
        return "identical";
    case Verdict::Loaded:
        return "loaded (within 1/255)";
    case Verdict::WithNightLight:
        return "the calibration with Rampolo's night light at " + std::to_string(comparison.kelvin) + " K";
    case Verdict::NightLight:
        std::snprintf(buf, sizeof buf, "night light by another program, about %d K (red %.3f, green %.3f, blue %.3f)%s", comparison.kelvin,
                      comparison.scale[Red], comparison.scale[Green], comparison.scale[Blue],
                      comparison.overLinear ? " over a linear ramp: the calibration is not in it" : "");
        return buf;
    case Verdict::ScaledEvenly:
        std::snprintf(buf, sizeof buf, "scaled evenly by %.2f: a brightness setting or another profile",
                      (comparison.scale[Red] + comparison.scale[Green] + comparison.scale[Blue]) / kChannelCount);
        return buf;
    case Verdict::Linear:
        return "linear (the calibration is not loaded)";
    case Verdict::NotLoaded:
        return "not loaded (" + largestDifferenceText(comparison) + ")";
    case Verdict::CannotVerify:
        return "cannot verify: " + comparison.reason;
    }
    return {};
}

std::string largestDifferenceText(const Comparison& comparison)
{
    char text[64];
    std::snprintf(text, sizeof text, "largest difference %.1f %%", comparison.largestPercent);
    return text;
}

std::string comparisonFigures(const Comparison& c)
{
    std::string text;
    for (const Channel ch : kChannels) {
        const ChannelDifference& d = c.channels[ch];
        char line[200];
        // Each field as wide as its widest, so the lines' figures stand in
        // columns in a fixed-pitch font (a terminal, the Compare box).
        std::snprintf(line, sizeof line, "%-6s largest %5d (%.4f) at %3d, rms %7.1f (%.4f)", kChannelNames[ch], d.largest,
                      d.largest / 65535.0, d.largestIndex, d.rms, d.rms / 65535.0);
        if (!text.empty())
            text += '\n';
        text += line;
    }
    // Figures near zero beside a warm picture would read as the calibration
    // itself: they say what they were measured against.
    if (c.againstNightLight)
        text += "\nagainst the calibration with the night light at " + std::to_string(c.kelvin) + " K";
    return text;
}

} // namespace rampolo
