#include "keeper.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "comparison.h"
#include "expected_calibration.h"
#include "fingerprint.h"
#include "installed_profiles.h"
#include "messages.h"
#include "monitor_assignments.h"
#include "night_light_report.h"
#include "output_access.h"
#include "utf8_path.h"
#include "whole_file.h"

namespace rampolo::display {

namespace {

// What a monitor's state last said, where the line itself changes from
// check to check (a night light's factors during its transition).
constexpr const char* kRestored = "restored";
constexpr const char* kNightLight = "night light";
constexpr const char* kNightLightOverLinear = "night light over linear";
constexpr const char* kScaledEvenly = "scaled evenly";
constexpr const char* kStartItAgain = "; to have both, start it again once the calibration is loaded";
constexpr const char* kNightLightFading = "night light fading";

double seconds(Keeper::Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

constexpr std::chrono::seconds kDesktopLookEvery{60};
// A profile read to compare it with another: none is larger.
constexpr std::uint64_t kMostComparedBytes = 64u << 20;

std::string fileName(const std::filesystem::path& path) { return utf8String(path.filename()); }

std::optional<std::vector<std::uint8_t>> fileBytes(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> bytes;
    std::string ignored;
    if (!readWholeFile(path, kMostComparedBytes, "larger than 64 MiB", bytes, ignored))
        return std::nullopt;
    return bytes;
}

// A profile the desktop gives an output, as bytes: those of its property,
// or of its file.
std::optional<std::vector<std::uint8_t>> profileBytes(const AssignedProfile& profile)
{
    if (!profile.bytes.empty())
        return profile.bytes;
    if (profile.path.empty())
        return std::nullopt;
    return fileBytes(utf8Path(profile.path));
}

} // namespace

struct Keeper::Kept {
    std::string label; // the profile in words, with where it was found
    // Its calibration, key and bytes (to publish; none when it was found
    // published, or is a .cal file).
    ProfileCalibration calibration;
};

namespace {

// What a check found, in words: the verdict, or who holds an output whose
// ramp cannot be read.
std::string found(const Comparison& c) { return c.reason.empty() ? verdictText(c) : c.reason; }

} // namespace

Keeper::Keeper(VideoCard& card, Options options, Assignments assignments, Log log, Programs programs)
    : card_(card), options_(std::move(options)), assignments_(std::move(assignments)), log_(std::move(log)),
      programs_(std::move(programs))
{}

bool Keeper::check(Clock::time_point now, std::string& lost)
{
    // Outputs another program held whose back-off is over: asked for again
    // by this listing.
    for (auto& [id, state] : monitors_)
        if (state.heldElsewhere && state.backedOffUntil && now >= *state.backedOffUntil) {
            card_.askAgain(*state.heldElsewhere);
            state.heldElsewhere.reset();
        }
    std::vector<Output> outputs;
    if (!card_.outputs(outputs, lost))
        return false;
    // The session's programs are looked through only where they decide
    // something: while a measurement given way to may have ended, or before
    // anything is loaded or left to a night light. A check that finds every
    // output holding its calibration, or a night light over it, costs no
    // look.
    lookedAtPrograms_ = false;
    if (!measuring_.empty() && measuringNow())
        return true;
    MonitorAssignments assignments;
    std::string problem;
    if (assignments_ && !assignments_(assignments, problem)) {
        if (problem != assignmentsProblem_)
            log_("Rampolo's assignments cannot be read, so only the desktop's are kept: " + problem);
        assignments = {};
    }
    assignmentsProblem_ = problem;
    readNightLight();

    keptBytes_.clear();
    std::set<std::uint64_t> driven; // outputs sharing a CRTC share one ramp: checked once
    std::set<std::string> present;
    for (const Output& output : outputs) {
        const bool wanted =
            options_.outputs.empty() || std::count(options_.outputs.begin(), options_.outputs.end(), output.name);
        if (!wanted)
            continue;
        MonitorState& state = monitors_[output.monitorId];
        present.insert(output.monitorId);
        if (!state.output.empty() && state.output != output.name) {
            state.said = "moved";
            log_(outputAndMonitorSerial(output) + ": moved here from " + state.output);
        }
        state.output = output.name;
        state.monitor = monitorWords(output);
        if (output.switchedOff) {
            state.wasOff = true;
            say(state, output, "switched off");
            continue;
        }
        if (!driven.insert(output.id).second)
            continue;
        checkOutput(output, assignments, now);
        state.wasOff = false;
        if (!card_.answering())
            break;
    }
    if (!card_.answering()) {
        lost = "the display server does not answer";
        return false;
    }
    // An output asked for that is not connected is said once while it is
    // not: a misspelt name, or a monitor not plugged in yet.
    for (const std::string& name : options_.outputs) {
        const bool connected =
            std::any_of(outputs.begin(), outputs.end(), [&](const Output& o) { return o.name == name; });
        if (connected)
            absentSaid_.erase(name);
        else if (absentSaid_.insert(name).second)
            log_(name + ": no output of this name is connected (connected: " + connectedNames(outputs) +
                 "); kept when one is");
    }
    for (auto& [id, state] : monitors_) {
        if (present.count(id)) {
            state.goneSaid = false;
            continue;
        }
        if (state.goneSaid || state.output.empty())
            continue;
        const bool portInUse =
            std::any_of(outputs.begin(), outputs.end(), [&](const Output& o) { return o.name == state.output; });
        // The port may still be connected, with another monitor on it now.
        log_(state.output + ": " +
             (portInUse ? "the monitor " + state.monitor + " is no longer on it: another monitor is"
                        : "gone (unplugged or switched away)"));
        state.goneSaid = true;
    }
    desktopChanged_ = false;
    publish(outputs);
    reportNightLight();
    return true;
}

void Keeper::setNightLight(NightLightSource settings, Moments moments)
{
    nightSource_ = std::move(settings);
    moments_ = std::move(moments);
}

void Keeper::readNightLight()
{
    if (!nightSource_)
        return;
    NightLightSettings settings;
    std::string problem;
    if (!nightSource_(settings, problem)) {
        if (problem != nightProblem_)
            log_("Rampolo's night light settings cannot be read, so they stay as they were: " + problem);
        nightProblem_ = problem;
    } else {
        nightProblem_.clear();
        if (!(settings == night_))
            log_("night light: " + nightLightSettingsText(settings));
        night_ = settings;
    }
    nightTarget_ = scheduledKelvin(night_, moments_ ? moments_() : Moment{});
}

int Keeper::nightKelvinNow(MonitorState& state, const Output& output, const VideoRamp& calibration,
                           const VideoRamp* ramp, Clock::time_point now)
{
    if (!state.nightLooked) {
        // A keeper started again finds its night light where it left it.
        state.nightLooked = true;
        state.nightKelvin = kNoNightLight;
        if (ramp && nightTarget_ != kNoNightLight &&
            compare(withNightLight(calibration, nightTarget_), *ramp).verdict <= Verdict::Loaded)
            state.nightKelvin = nightTarget_;
        else if (const int before = ramp ? ownNightLightBefore(output, calibration, *ramp) : kNoNightLight;
                 before != kNoNightLight) {
            state.nightKelvin = before;
            log_(outputAndMonitor(output) + ": Rampolo's night light found at " + std::to_string(before) +
                 " K, where a keeper before this one left it: resumed");
        }
    }
    const double t = seconds(now);
    if ((state.fade ? state.fade->to : state.nightKelvin) != nightTarget_) {
        const int from = state.fade ? state.fade->kelvinAt(t) : state.nightKelvin;
        state.fade = Fade{from, nightTarget_, t};
        if (from == nightTarget_) {
            state.fade.reset();
        } else {
            state.said = kNightLightFading;
            log_(outputAndMonitor(output) + ": night light: from " + std::to_string(from) + " K to " +
                 std::to_string(nightTarget_) + " K over a minute");
        }
    }
    if (!state.fade)
        return state.nightKelvin;
    const int kelvin = state.fade->kelvinAt(t);
    if (state.fade->doneAt(t)) {
        // What the output then holds is said at the next check.
        state.fade.reset();
        state.said = kNightLightFading;
    }
    return kelvin;
}

int Keeper::ownNightLightBefore(const Output& output, const VideoRamp& calibration, const VideoRamp& ramp)
{
    const Comparison c = compare(calibration, ramp);
    if (c.verdict != Verdict::NightLight || c.overLinear || c.kelvin <= 0)
        return kNoNightLight;
    if (!previousReport_)
        previousReport_ = lastNightLightReport();
    // What the last keeper said it applied here, within a fade's step.
    if (*previousReport_)
        for (const auto* list : {&(*previousReport_)->outputs, &(*previousReport_)->switchedOff})
            for (const AppliedNightLight& o : *list)
                if (o.output == output.name && !o.leftAlone &&
                    std::abs(1e6 / c.kelvin - 1e6 / o.kelvin) <= kFadeStepMireds)
                    return o.kelvin; // its own word, finer than the ramp's 100 K

    // Without its word: a black body over the calibration while Rampolo's
    // night light is set and no night-light tool runs is nobody else's.
    lookAtPrograms();
    return night_.mode != NightLightSettings::Mode::Off && nightLight_.empty() ? c.kelvin : kNoNightLight;
}

std::optional<Keeper::Clock::time_point> Keeper::nextFadeStep() const
{
    const double t = seconds(Clock::now());
    std::optional<double> next;
    for (const auto& [id, state] : monitors_)
        if (state.fade)
            if (const std::optional<double> at = state.fade->nextStepAt(t); at && (!next || *at < *next))
                next = at;
    if (!next)
        return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*next)));
}

void Keeper::reportNightLight()
{
    if (!nightSource_)
        return;
    NightLightReport report;
    report.settings = nightLightSettingsText(night_);
    // The outputs that show it, and apart those switched off since (the
    // card keeps their ramp, still this keeper's when they come on again);
    // not one gone.
    for (const auto& [id, state] : monitors_) {
        if (!state.nightOutput || state.goneSaid)
            continue;
        AppliedNightLight applied;
        applied.output = state.nightOutput->name;
        applied.kelvin = state.nightKelvin;
        applied.target = state.fade ? state.fade->to : state.nightKelvin;
        applied.leftAlone = state.backedOffUntil.has_value();
        // Backed off while Rampolo's night light is on: a second night light
        // wants the output (twoNightLights).
        if (applied.leftAlone && (state.nightKelvin != kNoNightLight || nightTarget_ != kNoNightLight))
            applied.otherNightLight = nightLight_;
        (state.wasOff ? report.switchedOff : report.outputs).push_back(std::move(applied));
    }
    const std::string text = nightLightReportText(report);
    if (text == nightReported_)
        return;
    std::string reason;
    if (writeNightLightReport(report, reason))
        nightReported_ = text;
    else if (nightReported_ != reason)
        log_("could not tell other programs what the night light applies: " + (nightReported_ = reason));
}

void Keeper::lookAtPrograms()
{
    if (lookedAtPrograms_)
        return;
    lookedAtPrograms_ = true;
    const SessionPrograms running = programs_ ? programs_() : SessionPrograms{};
    if (running.nightLight != nightLight_) {
        nightLight_ = running.nightLight;
        // Its ramp is left to it only while it runs.
        if (nightLight_.empty())
            for (auto& [id, state] : monitors_)
                state.nightLightOverLinear = false;
    }
    if (!running.measuring.empty()) {
        if (measuring_.empty())
            log_(running.measuring + " is measuring the screen: no calibration is loaded until it ends");
        measuring_ = running.measuring;
        return;
    }
    if (measuring_.empty())
        return;
    // A measurement sets ramps of its own and may end with a new profile:
    // what was counted before says nothing now.
    log_(measuring_ + " has ended: checking every output");
    measuring_.clear();
    for (auto& [id, state] : monitors_)
        state.startAfresh();
}

bool Keeper::measuringNow()
{
    lookAtPrograms();
    return !measuring_.empty();
}

void Keeper::publish(const std::vector<Output>& outputs)
{
    std::vector<VideoCard::Publication> kept;
    std::string signature;
    for (const Output& output : outputs) {
        signature += output.name + (output.switchedOff ? "-" : "+");
        if (const auto it = keptBytes_.find(output.name); it != keptBytes_.end()) {
            kept.push_back({output.name, it->second});
            signature.append("=").append(fingerprint(it->second));
        }
        signature += ";";
    }
    if (published_ == signature)
        return;
    std::string reason;
    if (card_.publishProfiles(kept, reason)) {
        published_ = signature;
        publishProblem_.clear();
        // What it published hides what was there from the desktop's
        // places: they are looked at again at the next check, so that what
        // another program puts there next is news.
        desktopChanged_ = true;
    } else if (reason != publishProblem_) {
        publishProblem_ = reason;
        log_("could not publish the kept profiles for other programs: " + reason);
    }
}

void Keeper::withdraw()
{
    std::string reason;
    if (published_ && !card_.publishProfiles({}, reason))
        log_("could not take back the profiles published for other programs: " + reason);
    published_.reset();
    if (nightSource_)
        removeNightLightReport();
    nightReported_.clear();
    if (card_.rampsDieWithUs())
        return;
    for (auto& [id, state] : monitors_) {
        if (!state.nightOutput || state.nightKelvin == kNoNightLight)
            continue;
        // Only its own night light: a ramp another program set since (one it
        // backed off from) is that program's.
        VideoRamp ramp;
        if (!readOutputRamp(card_, *state.nightOutput, ramp, reason) ||
            compare(withNightLight(state.calibration, state.nightKelvin), ramp).verdict > Verdict::Loaded)
            continue;
        int bits = 16;
        if (loadAndCheck(card_, *state.nightOutput, state.calibration, reason, &bits)) {
            log_(outputAndMonitor(*state.nightOutput) + ": the night light taken off as the keeper ends: the "
                                                         "calibration loaded, " + readBackText(bits));
            state.nightKelvin = kNoNightLight;
        } else {
            log_(outputAndMonitor(*state.nightOutput) + ": the night light could not be taken off: " + reason);
        }
    }
}

void Keeper::checkOutput(const Output& output, MonitorAssignments& assignments, Clock::time_point now)
{
    MonitorState& state = monitors_[output.monitorId];
    // The desktop's profile is looked at when something may have changed
    // it, and now and then for what sends no event (colord, Windows); and
    // below, before putting back a ramp another program changed.
    if (!state.desktopLooked || desktopChanged_ || !state.desktopLookedAt ||
        now - *state.desktopLookedAt >= kDesktopLookEvery)
        followInstalledProfile(state, output, assignments, now);
    Kept kept;
    bool none = false;
    if (!chooseProfile(output, assignments, kept, none)) {
        state.profileKey.clear();
        if (none)
            takeBack(state, output);
        return;
    }
    if (kept.calibration.key != state.profileKey) {
        state.profileKey = kept.calibration.key;
        state.startAfresh();
        log_(outputAndMonitor(output) + ": keeps " + kept.label +
             (kept.calibration.expected.linearWithoutTag ? ": " + std::string(kLinearExpectedText) : ""));
    }
    if (!kept.calibration.bytes.empty())
        keptBytes_[output.name] = std::move(kept.calibration.bytes);

    VideoRamp ramp;
    std::string reason;
    Comparison c;
    const bool read = readOutputRamp(card_, output, ramp, reason);
    const VcgtTable& table = kept.calibration.expected.table;
    const VideoRamp calibration = rampFromTable(table, read ? ramp.size() : output.rampSize);
    // Rampolo's night light: what the output should show now.
    const int kelvin = nightKelvinNow(state, output, calibration, read ? &ramp : nullptr, now);
    const bool night = state.nightKelvin != kNoNightLight || kelvin != kNoNightLight;
    if (night) {
        state.nightOutput = output;
        state.calibration = calibration;
    } else if (state.nightOutput && state.nightOutput->name == output.name) {
        state.nightOutput.reset();
    }
    if (read) {
        c = compareWithNightLight(ramp, table, state.nightKelvin);
    } else if (!card_.answering()) {
        return; // the check ends; the loop waits for the server
    } else if (output.holder == RampHolder::Nobody) {
        // Where a ramp lasts only while its program runs (wlroots), an
        // output nobody holds shows the compositor's own: load it.
        c.verdict = Verdict::NotLoaded;
        c.reason = rampHolderText(output.holder);
    } else if (output.holder == RampHolder::AnotherProgram || output.holder == RampHolder::AnotherProgramOrNoGamma) {
        leaveToHolder(state, output, now);
        return;
    } else {
        say(state, output, "cannot read its ramp: " + reason);
        return;
    }
    const bool restoredLastTime = state.said == kRestored;
    switch (c.verdict) {
    case Verdict::Identical:
    case Verdict::Loaded:
        // The calibration without the night light it should show.
        if (state.nightKelvin != kNoNightLight)
            break;
        [[fallthrough]];
    case Verdict::WithNightLight:
        state.held = true;
        calibratedHere_[output.name] = withNightLight(calibration, state.nightKelvin);
        state.nightLightOverLinear = false;
        if (state.backedOffUntil) {
            // What was left to another program is as it should be again:
            // that program gave it back. Taken again, it is put back, and a
            // fight backs off for longer.
            state.backedOffUntil.reset();
            state.triedAgainAt = now;
        }
        if (kelvin != state.nightKelvin) {
            // The fade's next step.
            int bits = 16;
            const VideoRamp warmed = withNightLight(calibration, kelvin);
            const int was = state.nightKelvin;
            tellBeforeShowing(state, kelvin);
            if (loadAndCheck(card_, output, warmed, reason, &bits)) {
                state.nightKelvin = kelvin;
                calibratedHere_[output.name] = warmed;
            } else if (state.nightKelvin = was; card_.answering()) {
                say(state, output, verdictText(c), "could not load the night light's next step: " + reason);
            }
            return;
        }
        if (state.fade)
            return;
        if (state.triedAgainAt && now - *state.triedAgainAt >= std::chrono::minutes(1)) {
            state.triedAgainAt.reset();
            state.backOffs = 0;
        }
        // Holding what it was just given is no news.
        if (state.said == kRestored)
            state.said = verdictText(c);
        say(state, output, verdictText(c));
        return;
    // Each said once, not at every step of a night light's transition.
    case Verdict::NightLight:
        // Another night-light tool over Rampolo's: put right, and left
        // alone only if it keeps setting it (backOff names both).
        if (night)
            break;
        // A calibration may itself scale the linear ramp much as a night
        // light does (one that only moves the white point, a 5000 K
        // calibration for proofing): over a linear ramp, a night light is
        // believed only while a night-light tool runs. Otherwise it is
        // another program's ramp like any other.
        if (scalesLinearRamp(c))
            lookAtPrograms();
        if (scalesLinearRamp(c) && nightLight_.empty()) {
            c = withoutNightLightTool(c);
            break;
        }
        if (c.overLinear) {
            state.nightLightOverLinear = true;
            sayOnce(state, output, kNightLightOverLinear,
                    verdictText(c) + ": left to the night-light tool (" + nightLight_ + ")" + kStartItAgain);
        } else {
            sayOnce(state, output, kNightLight,
                    verdictText(c) + ": left alone: a night-light tool scales the calibration");
        }
        return;
    case Verdict::ScaledEvenly:
        // A tool dimming the screen over the calibration, as gammastep's
        // brightness does: as much the person's choice as a night light.
        sayOnce(state, output, kScaledEvenly, verdictText(c) + ": left alone: a brightness setting scales the calibration");
        return;
    case Verdict::CannotVerify:
        say(state, output, verdictText(c));
        return;
    default:
        break;
    }
    // The calibration itself where the night light should be on it.
    if (c.reason.empty() && c.verdict <= Verdict::Loaded && night)
        c.reason = "the calibration without Rampolo's night light";
    if (measuringNow())
        return;
    // The ramp changed: another program may have installed a new profile
    // with its calibration, which is then kept rather than undone.
    if (state.desktopLookedAt != now && followInstalledProfile(state, output, assignments, now)) {
        checkOutput(output, assignments, now);
        return;
    }
    // A night-light tool that found a linear ramp puts it back (warmed, or as
    // it is by day) every few seconds: reloading would flip the screen
    // between the two for as long as it runs.
    const bool undoneSoon = state.restoredAt && now - *state.restoredAt < std::chrono::seconds(15);
    if (!night && !nightLight_.empty() && (state.nightLightOverLinear || undoneSoon)) {
        state.nightLightOverLinear = true;
        sayOnce(state, output, kNightLightOverLinear,
                found(c) + ": left to " + nightLight_ +
                    ", a night-light tool that puts back a ramp of its own without the calibration (it started over "
                    "another ramp)" +
                    kStartItAgain);
        return;
    }
    if (state.backedOffUntil) {
        if (now < *state.backedOffUntil)
            return;
        state.backedOffUntil.reset();
        state.restores.clear();
        state.triedAgainAt = now;
        log_(outputAndMonitor(output) + ": trying again after " +
             std::to_string(options_.backOff.count() << std::min(state.backOffs - 1, 4)) + " s");
    } else if (state.triedAgainAt && restoredLastTime && restoreCounts(state, now)) {
        // Taken again right after trying again: the program still runs.
        backOff(state, output, found(c) + ": overwritten again", now);
        return;
    }
    while (!state.restores.empty() && now - state.restores.front() >= std::chrono::minutes(1))
        state.restores.pop_front();
    if (restoreCounts(state, now) && static_cast<int>(state.restores.size()) >= options_.mostRestoresPerMinute) {
        // The restores, and the overwrite found now.
        backOff(state, output,
                found(c) + ": another program has overwritten it " + std::to_string(state.restores.size() + 1) +
                    " times within a minute",
                now);
        return;
    }
    if (restoreCounts(state, now))
        state.restores.push_back(now);
    int bits = 16;
    std::string loadedWhat =
        kept.calibration.expected.linearWithoutTag ? "loaded the linear ramp (the profile has no calibration)" : "loaded the calibration";
    if (kelvin != kNoNightLight)
        loadedWhat += " with Rampolo's night light at " + std::to_string(kelvin) + " K";
    const VideoRamp wanted = withNightLight(calibration, kelvin);
    const int was = state.nightKelvin;
    tellBeforeShowing(state, kelvin);
    if (loadAndCheck(card_, output, wanted, reason, &bits)) {
        calibratedHere_[output.name] = wanted;
        state.nightKelvin = kelvin;
        state.said = kRestored;
        state.restoredAt = now;
        state.held = true;
        log_(outputAndMonitor(output) + ": " + found(c) + ": " + loadedWhat + ", " + readBackText(bits));
    } else if (state.nightKelvin = was; card_.answering()) {
        say(state, output, found(c), "could not load the calibration: " + reason);
    }
}

void Keeper::tellBeforeShowing(MonitorState& state, int kelvin)
{
    if (state.nightKelvin != kNoNightLight || kelvin == kNoNightLight || !state.nightOutput)
        return;
    state.nightKelvin = kelvin;
    reportNightLight();
}

bool Keeper::followInstalledProfile(MonitorState& state, const Output& output, MonitorAssignments& assignments,
                                    Clock::time_point now)
{
    state.desktopLookedAt = now;
    const MonitorAssignment* mine = assignments.find(output.monitorId);
    if (!mine) {
        // The desktop's profile is what is kept then: a new one is simply kept.
        state.desktopSeen.clear();
        state.desktopLooked = false;
        return false;
    }
    const bool first = !state.desktopLooked;
    state.desktopLooked = true;
    // Each place the desktop gives the output a profile, as it is now and as
    // it was at the last look: a place that changed to a profile is another
    // program installing one (a place that empties, as when this keeper
    // publishes in front of it, is no news).
    const std::vector<AssignedProfile> places = card_.assignedProfiles(output);
    std::map<std::string, std::string> seen;
    for (const AssignedProfile& p : places)
        if (!p.path.empty() || !p.bytes.empty())
            seen[p.source] = p.path.empty() ? fingerprint(p.bytes) : p.path;
    const std::map<std::string, std::string> before = std::exchange(state.desktopSeen, seen);
    const AssignedProfile* desktop = nullptr;
    for (const AssignedProfile& p : places) {
        const auto known = before.find(p.source);
        if (seen.count(p.source) && (known == before.end() || known->second != seen[p.source])) {
            desktop = &p;
            break;
        }
    }
    // What the desktop gave the output before the keeper looked is no
    // news; where it is not Rampolo's assignment, that is said once.
    if (first) {
        const std::optional<std::vector<std::uint8_t>> theirs =
            places.empty() ? std::nullopt : profileBytes(places.front());
        if (theirs && theirs != fileBytes(mine->profile))
            log_(outputAndMonitor(output) + ": the desktop gives it " +
                 (places.front().path.empty() ? "another profile" : fileName(utf8Path(places.front().path))) + " (" +
                 places.front().source + "); Rampolo's assignment " + fileName(mine->profile) +
                 " is kept (rampolo-cli assign gives it another; one installed from now on is kept)");
        return false;
    }
    if (!desktop)
        return false;
    const std::optional<std::vector<std::uint8_t>> installed = profileBytes(*desktop);
    if (!installed)
        return false;
    const std::vector<std::uint8_t>& bytes = *installed;
    std::string reason;
    // Rampolo's own assignment, made the desktop's too (assign tells colord).
    if (fileBytes(mine->profile) == bytes)
        return false;
    // Only a profile whose calibration can be read is kept; nothing is
    // made of one that cannot be.
    ProfileCalibration calibration;
    if (const LoadResult loaded = loadProfileCalibration(*desktop, calibration); !loaded) {
        const std::string what =
            desktop->path.empty() ? "a profile (in " + desktop->source + ")" : fileName(utf8Path(desktop->path));
        log_(outputAndMonitor(output) + ": another program installed " + what + ", which cannot be used (" +
             oneLine(loadFailureText(loaded.outcome), loaded.reason) + "): keeping " + fileName(mine->profile));
        return false;
    }
    std::filesystem::path file = desktop->path.empty() ? std::filesystem::path() : utf8Path(desktop->path);
    if (file.empty()) {
        if (const std::optional<std::filesystem::path> found = findInstalledProfile(bytes, profileFolders()))
            file = *found;
        else if (!keepProfileFile(bytes, file, reason)) {
            log_(outputAndMonitor(output) + ": another program installed a profile (in " + desktop->source +
                 "), but it could not be kept as a file to assign: " + reason);
            return false;
        }
    }
    const std::filesystem::path was = mine->profile;
    MonitorAssignments adopted = assignments;
    if (!adopted.set(output, file, reason) || (saveAssignments_ && !saveAssignments_(adopted, reason))) {
        log_(outputAndMonitor(output) + ": another program installed " + fileName(file) +
             ", but it could not be made this monitor's assignment (" + reason + "): keeping " + fileName(was));
        return false;
    }
    assignments = std::move(adopted);
    log_(outputAndMonitor(output) + ": another program installed " + fileName(file) + ": keeping it from now on (was " +
         fileName(was) + ")");
    return true;
}

// Whether putting the calibration back now is a sign of another program: not
// the first load of a profile, and not a ramp lost because the output was
// plugged, switched on or reconfigured.
bool Keeper::restoreCounts(const MonitorState& state, Clock::time_point now) const
{
    const bool reconfigured = reconfiguredAt_ && now - *reconfiguredAt_ < std::chrono::seconds(5);
    return state.held && !state.wasOff && !reconfigured;
}

std::chrono::seconds Keeper::nextRest(MonitorState& state, Clock::time_point now)
{
    const std::chrono::seconds rest = options_.backOff * (1 << std::min(state.backOffs, 4));
    ++state.backOffs;
    state.backedOffUntil = now + rest;
    state.triedAgainAt.reset();
    return rest;
}

void Keeper::leaveToHolder(MonitorState& state, const Output& output, Clock::time_point now)
{
    if (state.backedOffUntil && now < *state.backedOffUntil)
        return;
    // Still held after the rest: asked for again after a longer one.
    const std::chrono::seconds rest = nextRest(state, now);
    state.heldElsewhere = output;
    const std::string finding = rampHolderText(output.holder);
    if (state.said != finding)
        log_(outputAndMonitor(output) + ": " + finding + ": left to it, asked for again in " +
             std::to_string(rest.count()) + " s" + twoNightLights(state));
    state.said = finding;
}

void Keeper::backOff(MonitorState& state, const Output& output, const std::string& finding, Clock::time_point now)
{
    const std::chrono::seconds rest = nextRest(state, now);
    state.said = "backed off";
    log_(outputAndMonitor(output) + ": " + finding + "; not fighting it, leaving it for " +
         std::to_string(rest.count()) + " s" + twoNightLights(state));
}

std::string Keeper::twoNightLights(const MonitorState& state)
{
    if (state.nightKelvin == kNoNightLight && nightTarget_ == kNoNightLight)
        return {};
    lookAtPrograms();
    return "; two night lights want this output: turn off " +
           (nightLight_.empty() ? std::string("the other program's") : nightLight_ + "'s") +
           " to have Rampolo's with the calibration, or Rampolo's with rampolo-cli night off";
}

bool Keeper::chooseProfile(const Output& output, const MonitorAssignments& assignments, Kept& kept, bool& none)
{
    MonitorState& state = monitors_[output.monitorId];
    const std::optional<AssignedProfile> profile = profileToKeep(card_, output, assignments);
    none = !profile;
    if (!profile)
        return false;
    kept.label = profile->path.empty() ? "the profile in " + profile->source
                                       : utf8String(std::filesystem::path(profile->path)) + " (" + profile->source + ")";
    const LoadResult loaded = loadProfileCalibration(*profile, kept.calibration);
    if (loaded == LoadOutcome::OpenFailed && !profile->path.empty()) {
        say(state, output,
            "its assigned profile " + utf8String(std::filesystem::path(profile->path)) + " cannot be read (" +
                loaded.reason + ")",
            "left as it is");
        return false;
    }
    if (!loaded) {
        say(state, output,
            kept.label + " cannot be used (" + oneLine(loadFailureText(loaded.outcome), loaded.reason) + ")",
            "left as it is");
        return false;
    }
    return true;
}

// Nothing is to be kept on the output now (its assignment was removed, or
// another monitor without one is plugged in where one with one was): a
// calibration this keeper loaded or kept there is taken back, as it belongs
// to no monitor there now; any other ramp is left as it is.
void Keeper::takeBack(MonitorState& state, const Output& output)
{
    if (!card_.answering())
        return;
    const auto here = calibratedHere_.find(output.name);
    VideoRamp ramp;
    std::string reason;
    if (here == calibratedHere_.end() || !readOutputRamp(card_, output, ramp, reason) ||
        compare(here->second, ramp).verdict > Verdict::Loaded) {
        if (here != calibratedHere_.end() && card_.answering())
            calibratedHere_.erase(here);
        say(state, output, "no profile assigned", "left as it is");
        return;
    }
    calibratedHere_.erase(here);
    int bits = 16;
    if (loadAndCheck(card_, output, VideoRamp::identity(output.rampSize), reason, &bits)) {
        state.said = "no profile assigned";
        log_(outputAndMonitor(output) + ": no profile assigned: the calibration kept here before is taken back, "
                                        "linear ramp loaded, " + readBackText(bits));
    } else {
        say(state, output, "no profile assigned", "the calibration kept here before could not be taken back: " + reason);
    }
}

void Keeper::sayOnce(MonitorState& state, const Output& output, const char* topic, const std::string& line)
{
    if (state.said == topic)
        return;
    state.said = topic;
    log_(outputAndMonitor(output) + ": " + line);
}

void Keeper::say(MonitorState& state, const Output& output, const std::string& finding, const std::string& done)
{
    if (state.said == finding)
        return;
    state.said = finding;
    log_(outputAndMonitor(output) + ": " + finding + (done.empty() ? "" : ": " + done));
}

} // namespace rampolo::display
