// rampolo-cli night: Rampolo's night light, set and shown. The settings are
// written here; the keeper applies them and says what it applies
// (night_light_report.h), which is what `night` alone shows.
#include <filesystem>
#include <memory>
#include <ostream>

#include "commands.h"
#include "keeper_lock.h"
#include "night_light_report.h"
#include "night_light_settings.h"
#include "output_access.h"
#include "output_status.h"
#include "session_programs.h"
#include "video_card_commands.h"

namespace rampolo {

namespace {

constexpr const char* kNoKeeper =
    "no keeper runs, so nothing applies it: run rampolo-cli keep, or keep --install to apply it now and at every login";

// Prints in order what the settings ask for, what the keeper reports and what each output shows.
// If the card cannot be opened or its outputs cannot be read, the lines above stay printed and the
// status is 1.
int showNight(const NightLightSettings& settings, std::ostream& out, std::ostream& err)
{
    // One moment serves both the state's text and the temperature, so the two agree even if the
    // schedule changes while this runs.
    const Moment now = display::momentNow();
    const std::string state = scheduleStateText(settings, now);
    out << "night light: " << nightLightSettingsText(settings) << "\n";
    if (settings.mode != NightLightSettings::Mode::Off)
        out << "asked for now: " << scheduledKelvin(settings, now) << " K" << (state.empty() ? "" : " (" + state + ")")
            << "\n";
    // Read once, so that the keeper's line, the temperatures looked up through `shown` and the
    // notes after each output come from the same report.
    const std::optional<display::NightLightReport> report = display::keeperNightLight();
    if (report)
        out << "the keeper (process " << report->pid << ") applies: " << report->settings << "\n";
    else if (settings.mode != NightLightSettings::Mode::Off)
        out << kNoKeeper << "\n";
    // What each output shows now, as displays says it.
    std::unique_ptr<display::VideoCard> card = openSessionVideoCard(err);
    if (!card)
        return 1;
    std::vector<display::Output> outputs;
    std::string reason;
    if (!card->outputs(outputs, reason)) {
        err << "rampolo-cli: " << reason << "\n";
        return 1;
    }
    const auto shown = [&](const std::string& output) { return display::shownKelvin(report, output); };
    for (const display::OutputStatus& s : display::outputStatuses(*card, outputs, shown, display::nightLightToolAsker(card->keepsCalibrationItself()))) {
        out << display::outputAndMonitor(s.output) << ": " << s.verdictText;
        const display::AppliedNightLight* applied = report ? report->find(s.output.name) : nullptr;
        // Being left alone wins over fading: such an output gets no fade note even where its
        // target and present temperature differ.
        if (applied && applied->leftAlone) {
            const std::string advice = display::twoNightLightsText(*applied);
            out << " (the keeper has left it to another program for now" << (advice.empty() ? "" : "; " + advice) << ")";
        }
        else if (applied && applied->target != applied->kelvin)
            out << " (fading to " << applied->target << " K)";
        out << "\n";
    }
    return 0;
}

} // namespace

int nightCommand(const NightRequest& request, std::ostream& out, std::ostream& err)
{
    std::filesystem::path file;
    std::string reason;
    NightLightSettings current;
    if (!display::nightLightSettingsFile(file, reason)) {
        err << "rampolo-cli: the night light's settings have no place: " << reason << "\n";
        return 1;
    }
    // Read before a write too, because the stored temperature may have to be carried over.
    const bool readable = display::readNightLightSettings(file, current, reason);
    if (!request.settings) {
        if (!readable) {
            err << "rampolo-cli: " << reason << "\n";
            return 1;
        }
        return showNight(current, out, err);
    }
    // A file that cannot be read is replaced by what was asked for whole
    // (said), never patched.
    if (!readable)
        err << "rampolo-cli: " << reason << "; replaced by the setting asked for\n";
    NightLightSettings next = *request.settings;
    // Changing only the mode keeps the temperature: with 3400 K stored and none given, 3400 K is
    // written again. Where the file could not be read, the request's own value stays.
    if (!request.temperatureGiven)
        next.kelvin = readable ? current.kelvin : next.kelvin;
    // The file must be in place before the keeper is asked to check, or it could find the former
    // settings.
    if (!display::writeNightLightSettings(file, next, reason)) {
        err << "rampolo-cli: the night light could not be set: " << reason << "\n";
        return 1;
    }
    out << "night light: " << nightLightSettingsText(next) << "\n";
    // By now the setting is stored, so each branch ends in status 0. A holder of 0 means that no
    // keeper runs; any other means that one runs but could not be asked, and `reason` says why.
    if (display::KeeperLock::askToCheck(reason))
        out << "the keeper (process " << display::KeeperLock::holder() << ") takes it now, fading over a minute\n";
    else if (display::KeeperLock::holder() == 0) {
        if (next.mode != NightLightSettings::Mode::Off)
            out << kNoKeeper << "\n";
    }
    else
        err << "rampolo-cli: " << reason << "; it takes the setting at its next check\n";
    return 0;
}

} // namespace rampolo
