/*
 * Each check lists the card's outputs, picks the profile for the monitor on each, reads the ramp
 * back, compares it with the table that profile gives, and loads the table again when the
 * comparison calls for it. What is remembered between checks is held per monitor id, not per
 * output, so it follows a monitor moved to another connector. The last text logged for a monitor
 * is part of that state: it decides whether the next finding is news. The caller passes in the
 * time, and the restore limit and the back-off are reckoned from it.
 */
#include "keeper.h"

#include <algorithm>
#include <set>

#include "cal_file.h"
#include "comparison.h"
#include "file_access.h"
#include "messages.h"
#include "monitor_assignments.h"
#include "output_access.h"
#include "utf8_path.h"

namespace rampolo::display {

namespace {

constexpr const char* kRestored = "restored";

// A profile larger than this is no profile a monitor keeps.
constexpr std::uint64_t kMostProfileBytes = 64u * 1024 * 1024;

bool readProfileBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    const std::unique_ptr<ReadOnlyFile> file = ReadOnlyFile::open(path, reason);
    if (!file)
        return false;
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (file->size() > kMostProfileBytes) {
        reason = "larger than 64 MiB, more than any profile";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file->size()));
    // An empty file counts as read, with no bytes; whether that is a profile is left to the
    // loader.
    if (!bytes.empty() && !file->readAt(bytes.data(), bytes.size(), 0)) {
        reason = "the file could not be read to its end";
        return false;
    }
    return true;
}

// A short fingerprint of a profile's bytes (FNV-1a), so the same profile
// found again is known without comparing it byte for byte.
std::string fingerprint(std::span<const std::uint8_t> bytes)
{
    // The multiplication wraps modulo 2^64, as the hash intends. The length goes in front of the
    // hash, so no bytes at all give "0:14695981039346656037", and two profiles of different sizes
    // never share a fingerprint.
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return std::to_string(bytes.size()) + ":" + std::to_string(h);
}

} // namespace

struct Keeper::Kept {
    std::string key;   // tells one profile from another
    std::string label; // the profile in words, with where it was found
    ExpectedCalibration expected;
    // Also empty for a calibration file, which is never published.
    std::vector<std::uint8_t> bytes; // to publish; empty when it was found published
};

namespace {

// What a check found, in words: the verdict, or who holds an output whose
// ramp cannot be read.
std::string found(const Comparison& c) { return c.reason.empty() ? verdictText(c) : c.reason; }

} // namespace

std::string outputAndMonitor(const Output& output)
{
    std::string text = outputLabel(output);
    if (!output.monitorName.empty())
        text += " (" + output.monitorName + ")";
    return text;
}

Keeper::Keeper(VideoCard& card, Options options, Assignments assignments, Log log)
    : card_(card), options_(std::move(options)), assignments_(std::move(assignments)), log_(std::move(log))
{}

bool Keeper::check(Clock::time_point now, std::string& lost)
{
    // The only failure that ends a check, and it comes before any monitor's state is touched.
    std::vector<Output> outputs;
    if (!card_.outputs(outputs, lost))
        return false;
    MonitorAssignments assignments;
    std::string problem;
    if (assignments_ && !assignments_(assignments, problem)) {
        if (problem != assignmentsProblem_)
            log_("Rampolo's assignments cannot be read, so only the desktop's are kept: " + problem);
        // Drops whatever a failed read had already filled in.
        assignments = {};
    }
    // Remembered after success too: once a read leaves the text empty, the same problem coming
    // back is logged again.
    assignmentsProblem_ = problem;

    std::set<std::uint64_t> driven; // outputs sharing a CRTC share one ramp: checked once
    std::set<std::string> present;
    for (const Output& output : outputs) {
        const bool wanted =
            options_.outputs.empty() || std::count(options_.outputs.begin(), options_.outputs.end(), output.name);
        if (!wanted)
            continue;
        MonitorState& state = monitors_[output.monitorId];
        // Noted before the switched-off test, so a monitor that is connected but off is not
        // reported as gone.
        present.insert(output.monitorId);
        if (output.switchedOff) {
            say(state, output, "switched off");
            continue;
        }
        // Comes after the tests for unwanted and switched-off outputs, so neither can claim the
        // shared ramp and keep a lit output from being checked.
        if (!driven.insert(output.id).second)
            continue;
        if (!state.output.empty() && state.output != output.name)
            say(state, output, "moved here from " + state.output);
        state.output = output.name;
        checkOutput(output, assignments, now);
    }
    // An output asked for that is not connected is said once while it is
    // not: a misspelt name, or a monitor not plugged in yet.
    for (const std::string& name : options_.outputs) {
        const bool connected =
            std::any_of(outputs.begin(), outputs.end(), [&](const Output& o) { return o.name == name; });
        if (connected)
            absentSaid_.erase(name);
        else if (absentSaid_.insert(name).second)
            log_(name + ": no output of this name is connected; kept when one is");
    }
    // The state of a monitor that went away stays in the map, so its profile key and recent
    // restores are still there when it returns. The "gone" mark makes the first finding after its
    // return news again.
    for (auto& [id, state] : monitors_)
        if (!present.count(id) && state.said != "gone" && !state.output.empty()) {
            log_(state.output + ": gone (unplugged or switched away)");
            state.said = "gone";
        }
    return true;
}

void Keeper::checkOutput(const Output& output, const MonitorAssignments& assignments, Clock::time_point now)
{
    MonitorState& state = monitors_[output.monitorId];
    Kept kept;
    if (!chooseProfile(output, assignments, kept)) {
        // The reason was said by chooseProfile.
        state.profileKey.clear();
        return;
    }
    // For a profile file the key includes a fingerprint of the content, so a file edited in place
    // also lands here and starts with no restores counted and no back-off.
    if (kept.key != state.profileKey) {
        state.profileKey = kept.key;
        state.said.clear();
        state.restores.clear();
        state.backedOffUntil.reset();
        state.held = false;
        log_(outputAndMonitor(output) + ": keeps " + kept.label +
             (kept.expected.linearWithoutTag ? " (" + std::string(kLinearExpectedText) + ")" : ""));
    }
    // The key is recorded only on success, so a failed publication is tried again at the next
    // check. Failing to publish does not keep the ramp from being checked.
    if (!kept.bytes.empty() && state.published != kept.key) {
        std::string reason;
        if (card_.publishProfile(output, kept.bytes, reason))
            state.published = kept.key;
        else
            log_(outputAndMonitor(output) + ": could not publish the profile for other programs: " + reason);
    }

    VideoRamp ramp;
    std::string reason;
    Comparison c;
    if (readOutputRamp(card_, output, ramp, reason)) {
        c = compareWithCalibration(ramp, kept.expected.table);
    } else if (output.holder == RampHolder::Nobody) {
        // Where a ramp lasts only while its program runs (wlroots), an
        // output nobody holds shows the compositor's own: load it.
        c.verdict = Verdict::NotLoaded;
        c.reason = rampHolderText(output.holder);
    } else if (output.holder == RampHolder::AnotherProgram || output.holder == RampHolder::AnotherProgramOrNoGamma) {
        say(state, output, rampHolderText(output.holder), "left to it");
        return;
    } else {
        say(state, output, "cannot read its ramp: " + reason);
        return;
    }
    switch (c.verdict) {
    case Verdict::Identical:
    case Verdict::Loaded:
        // Set even when the keeper loaded nothing itself: a calibration found in place and lost
        // later counts as overwritten.
        state.held = true;
        // Holding what it was just given is no news.
        if (state.said == kRestored)
            state.said = verdictText(c);
        say(state, output, verdictText(c));
        return;
    // The test is on the prefix because the rest of the text may change with the light's strength;
    // it relies on the verdict's wording beginning this way.
    case Verdict::NightLight:
        // Said once, not at every step of a night light's transition.
        if (state.said.rfind("night light", 0) != 0)
            say(state, output, verdictText(c), "left alone: a night-light tool scales the calibration");
        return;
    case Verdict::CannotVerify:
        say(state, output, verdictText(c));
        return;
    default:
        break;
    }
    if (state.backedOffUntil) {
        if (now < *state.backedOffUntil)
            return;
        // Resting ends at the first check at or after the deadline, with the full allowance of
        // restores back.
        state.backedOffUntil.reset();
        state.restores.clear();
        log_(outputAndMonitor(output) + ": trying again after a minute's rest");
    }
    // Times are added at the back, so the oldest is in front and the loop can stop at the first
    // one younger than a minute.
    while (!state.restores.empty() && now - state.restores.front() >= std::chrono::minutes(1))
        state.restores.pop_front();
    // With the default of 5, five restores within a minute are made; the sixth overwrite is logged
    // as "6 times" and left alone until now + 60 s. The limit must be at least 1, since at 0 even
    // a first load would stop here.
    if (static_cast<int>(state.restores.size()) >= options_.mostRestoresPerMinute) {
        state.backedOffUntil = now + options_.backOff;
        state.said = "backed off";
        // The restores, and the overwrite found now.
        log_(outputAndMonitor(output) + ": " + found(c) + ": another program has overwritten it " +
             std::to_string(state.restores.size() + 1) + " times within a minute; not fighting it, leaving it for " +
             std::to_string(options_.backOff.count()) + " s");
        return;
    }
    // The first load of a profile is no sign of another program.
    if (state.held)
        state.restores.push_back(now);
    int bits = 16;
    // The restore was counted before this attempt, so a failed reload uses up allowance too. A
    // first load that fails leaves the monitor not held, and its retries are not counted.
    if (loadAndCheck(card_, output, rampFromTable(kept.expected.table, output.rampSize), reason, &bits)) {
        // Set directly, not through say, so that every reload gets its own log line, even several
        // in a row.
        state.said = kRestored;
        state.held = true;
        log_(outputAndMonitor(output) + ": " + found(c) + ": loaded the calibration, " + readBackText(bits));
    } else {
        say(state, output, found(c), "could not load the calibration: " + reason);
    }
}

// Fills the key, label and expected table for the monitor's profile. On false the reason has gone
// through say, and what was filled in so far is not to be used.
bool Keeper::chooseProfile(const Output& output, const MonitorAssignments& assignments, Kept& kept)
{
    MonitorState& state = monitors_[output.monitorId];
    LoadResult loaded;
    const std::optional<AssignedProfile> profile = profileToKeep(card_, output, assignments);
    if (!profile) {
        say(state, output, "no profile assigned", "left as it is");
        return false;
    }
    if (profile->path.empty()) {
        kept.label = "the profile in " + profile->source;
        // These bytes came with the assignment and not from a file, so kept.bytes stays empty and
        // nothing is published.
        kept.key = "bytes:" + fingerprint(profile->bytes);
        loaded = loadExpectedCalibration(std::span<const std::uint8_t>(profile->bytes), kept.expected);
    } else {
        const std::filesystem::path path = profile->path;
        kept.label = utf8String(path) + " (" + profile->source + ")";
        if (isCalibrationFileName(profile->path)) {
            // Only the path is in the key; the content is loaded anew at every check.
            kept.key = "cal:" + profile->path;
            loaded = loadExpectedCalibration(path, kept.expected);
        } else {
            std::string reason;
            if (!readProfileBytes(path, kept.bytes, reason)) {
                say(state, output, "its assigned profile " + utf8String(path) + " cannot be read (" + reason + ")",
                    "left as it is");
                return false;
            }
            // One read serves the fingerprint, the expected table and the publication, so the
            // three agree even if the file is replaced meanwhile.
            kept.key = "file:" + profile->path + ":" + fingerprint(kept.bytes);
            loaded = loadExpectedCalibration(std::span<const std::uint8_t>(kept.bytes), kept.expected);
        }
    }
    if (!loaded) {
        say(state, output,
            kept.label + " cannot be used (" + oneLine(loadFailureText(loaded.outcome), loaded.reason) + ")",
            "left as it is");
        return false;
    }
    return true;
}

// Only the finding is compared, not what was done about it: a new reason passed in done, such as a
// different load error, is not logged while the finding stays the same.
void Keeper::say(MonitorState& state, const Output& output, const std::string& finding, const std::string& done)
{
    if (state.said == finding)
        return;
    state.said = finding;
    log_(outputAndMonitor(output) + ": " + finding + (done.empty() ? "" : ": " + done));
}

} // namespace rampolo::display
