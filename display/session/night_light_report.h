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
};

struct NightLightReport {
    long pid = 0;
    std::string settings; // the settings in words, as the keeper read them
    std::vector<AppliedNightLight> outputs;

    const AppliedNightLight* find(const std::string& output) const;
    // The temperature `output` shows as the keeper's night light: 6500 for
    // one it does not name or has left to another program.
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
// From it, the temperature each output shows now, by output name; none
// when no keeper says.
std::map<std::string, int> shownNightLight();
// The same as output_status.h's NightLightShown asks for it: the report
// read at the first question (6500 for an output it does not name).
std::function<int(const std::string& output)> nightLightAsker();

} // namespace rampolo::display
