/*
 * Converts night-light settings to and from JSON text and keeps that text in a file in the user's
 * configuration folder. Reading goes from file to text to parser, and the parser hands over a
 * result only when every check has passed. Writing checks the settings first, then serialises
 * them. The last function is separate: it gives the current time in the form a schedule uses.
 */
#include "night_light_settings.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <nlohmann/json.hpp>
#include <system_error>

#include "durable_file.h"
#include "file_access.h"
#include "local_time.h"
#include "user_folders.h"
#include "utf8_path.h"
#include "whole_file.h"

namespace rampolo::display {

namespace {

using Json = nlohmann::ordered_json;
using Mode = NightLightSettings::Mode;

// The message passed to readWholeFile spells this limit out as 64 KiB, so the two have to change
// together.
constexpr std::uint64_t kMaxFileBytes = 64 * 1024;

constexpr const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::Always:
        return "always";
    case Mode::Times:
        return "times";
    case Mode::Location:
        return "location";
    // Off leaves the switch for the shared return, which also answers for a value outside the
    // enumeration.
    case Mode::Off:
        break;
    }
    return "off";
}

// The member `name` of `object` as a string; false with the reason.
bool stringMember(const Json& object, const char* name, std::string& value, std::string& reason)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        reason = std::string("\"") + name + "\" is missing or not a string";
        return false;
    }
    value = it->get<std::string>();
    return true;
}

// Integers and fractions both pass, so 3400 and 3400.0 are accepted, but a quoted "3400" is
// refused with the same words as a missing member.
bool numberMember(const Json& object, const char* name, double& value, std::string& reason)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number()) {
        reason = std::string("\"") + name + "\" is missing or not a number";
        return false;
    }
    value = it->get<double>();
    return true;
}

} // namespace

std::string nightLightSettingsJson(const NightLightSettings& s)
{
    // Only the members the mode uses are written. Settings saved as "always" lose their times and
    // location, and reading them back gives the defaults for those.
    Json json = {{"mode", modeName(s.mode)}, {"temperature", s.kelvin}};
    if (s.mode == Mode::Times) {
        json["from"] = timeOfDayText(s.fromMinute);
        json["to"] = timeOfDayText(s.toMinute);
    } else if (s.mode == Mode::Location) {
        json["latitude"] = s.latitude;
        json["longitude"] = s.longitude;
    }
    return json.dump(2) + "\n";
}

bool parseNightLightSettings(std::string_view text, NightLightSettings& settings, std::string& reason)
{
    // The last argument turns parse exceptions off, so a syntax error comes back as a discarded
    // value, tested next. Running out of memory can still throw; readNightLightSettings catches
    // that.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        reason = "not JSON (a damaged or cut-off file)";
        return false;
    }
    if (!json.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    // Everything is gathered in this local copy and assigned to the caller's settings at the very
    // end, so a failure halfway leaves those as they were.
    NightLightSettings s;
    std::string mode;
    double kelvin = 0;
    if (!stringMember(json, "mode", mode, reason) || !numberMember(json, "temperature", kelvin, reason))
        return false;
    if (const auto problem = kelvinProblem(kelvin)) {
        reason = "\"temperature\": " + *problem;
        return false;
    }
    // The cast drops any fraction, so it comes after kelvinProblem has been given the number as it
    // was read.
    s.kelvin = static_cast<int>(kelvin);
    if (mode == "off") {
        s.mode = Mode::Off;
    } else if (mode == "always") {
        s.mode = Mode::Always;
    } else if (mode == "times") {
        s.mode = Mode::Times;
        std::string from, to;
        if (!stringMember(json, "from", from, reason) || !stringMember(json, "to", to, reason) ||
            !parseTimeOfDay(from, s.fromMinute, reason) || !parseTimeOfDay(to, s.toMinute, reason))
            return false;
    } else if (mode == "location") {
        s.mode = Mode::Location;
        if (!numberMember(json, "latitude", s.latitude, reason) || !numberMember(json, "longitude", s.longitude, reason))
            return false;
        // Written as a negated "inside the range" test, so a NaN, for which every comparison is
        // false, would be refused too. The limits themselves, such as latitude 90, are allowed.
        if (!(s.latitude >= -90 && s.latitude <= 90 && s.longitude >= -180 && s.longitude <= 180)) {
            reason = "the location is outside -90 to 90 degrees of latitude or -180 to 180 of longitude";
            return false;
        }
    } else {
        reason = "\"mode\" is \"" + mode + "\", not one of off, always, times, location";
        return false;
    }
    // A file written before the times were checked, or by hand: said, not
    // read as a night that never comes.
    if (const std::optional<std::string> problem = nightLightSettingsProblem(s)) {
        reason = *problem;
        return false;
    }
    settings = s;
    return true;
}

bool nightLightSettingsFile(std::filesystem::path& file, std::string& reason)
{
    if (!userConfigFolder(file, reason))
        return false;
    file /= std::filesystem::path("rampolo") / "night-light.json";
    return true;
}

// The function-level try covers both reading and parsing, so a failed allocation becomes an
// ordinary false with a reason. A missing file succeeds and resets the settings to their defaults,
// whereas a failed parse does not touch them.
bool readNightLightSettings(const std::filesystem::path& file, NightLightSettings& settings, std::string& reason)
try {
    if (!pathState(file).exists) {
        settings = NightLightSettings();
        return true;
    }
    std::string text;
    if (!readWholeFile(file, kMaxFileBytes, "larger than 64 KiB, more than any night-light setting", text, reason) ||
        !parseNightLightSettings(text, settings, reason)) {
        // The parser sees only text, so the path is put in front of its reason here.
        reason = utf8String(file) + ": " + reason;
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

bool writeNightLightSettings(const std::filesystem::path& file, const NightLightSettings& settings, std::string& reason)
{
    // The check comes before writeUserFile is called, so refused settings leave an existing file
    // untouched.
    if (const std::optional<std::string> problem = nightLightSettingsProblem(settings)) {
        reason = *problem;
        return false;
    }
    return writeUserFile(file, nightLightSettingsJson(settings), reason);
}

Moment momentNow()
{
    const std::time_t now = std::time(nullptr);
    const std::tm local = localTime(now);
    // Both fields come from one reading of the clock, so they describe the same instant. A leap
    // second may give tm_sec 60; held to 59, the last second of a day is 23*3600 + 59*60 + 59 =
    // 86399 and never 86400.
    return {static_cast<std::int64_t>(now), local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59)};
}

} // namespace rampolo::display
