#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rampolo::display {

// What the keeper's night light applies to each output now, told to the
// session's other programs so that `night`, `displays`, `verify` and the
// desktop program say what is on the screen rather than work it out from
// the settings: $XDG_RUNTIME_DIR/rampolo-night-light.json (on Windows
// %APPDATA%\rampolo\night-light-applied.json), replaced whole when it
// changes, believed only while the process it names still keeps
// (keeper_lock.h).
struct AppliedNightLight {
    std::string output;
    int kelvin = 6500; // on the screen now
    int target = 6500; // where a fade is going (the same when none is)
    // Left to another program for now: the keeper backed off from it.
    bool leftAlone = false;
    // Left alone while Rampolo's night light is on: a second night light
    // wants the output. The program whose it is, by name ("gammastep"), or
    // empty where the keeper knows none by name; nothing when no second
    // night light is in the way. A report without it (an older keeper's)
    // reads as nothing.
    std::optional<std::string> otherNightLight = {};
};

// What to do about a second night light on an output the keeper left alone
// (AppliedNightLight::otherNightLight), in the keeper's words: "two night
// lights want this output: turn off gammastep's to have Rampolo's with the
// calibration, or Rampolo's with rampolo-cli night off"; empty when there
// is none.
std::string twoNightLightsText(const AppliedNightLight& applied);

struct NightLightReport {
    long pid = 0;
    std::string settings; // the settings in words, as the keeper read them
    std::vector<AppliedNightLight> outputs;
    // Outputs switched off with the night light on them: the card keeps
    // their ramp, which is still Rampolo's when they are switched on again,
    // until the keeper's next check names them among `outputs`.
    std::vector<AppliedNightLight> switchedOff = {};

    const AppliedNightLight* find(const std::string& output) const;
    // The temperature `output` shows as the keeper's night light (also one
    // switched off, whose ramp is kept): 6500 for one it does not name or
    // has left to another program.
    int shownKelvin(const std::string& output) const;
};

// The same where there may be no report (no keeper says): 6500 then.
int shownKelvin(const std::optional<NightLightReport>& report, const std::string& output);

std::string nightLightReportText(const NightLightReport& report);
// False with the reason when the text is not such a report.
bool parseNightLightReport(std::string_view text, NightLightReport& report, std::string& reason);

// Writes this keeper's report; false with the reason.
bool writeNightLightReport(const NightLightReport& report, std::string& reason);
// Removes it, at the keeper's end.
void removeNightLightReport();
// The report of the keeper that runs now, when one does and has written one.
std::optional<NightLightReport> keeperNightLight();
// The report as the last keeper left it, whether or not it still runs (one
// that ended without taking its night light off: a logout, a crash).
std::optional<NightLightReport> lastNightLightReport();
// From it, the temperature each output shows now, by output name; none
// when no keeper says.
std::map<std::string, int> shownNightLight();
// The same as output_status.h's NightLightShown asks for it: the report
// read at the first question (6500 for an output it does not name).
std::function<int(const std::string& output)> nightLightAsker();

} // namespace rampolo::display
