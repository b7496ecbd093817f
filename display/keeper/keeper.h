#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "night_light.h"
#include "night_light_report.h"
#include "profile_loading.h"
#include "session_programs.h"
#include "video_card.h"

namespace rampolo::display {

class MonitorAssignments;

// The decisions of a program that keeps each monitor's calibration loaded:
// one check reads every kept output's ramp, compares it with the profile
// its monitor keeps, and loads the calibration again where something took
// it away. When to check (events, an interval) is the loop's business
// (keep_loop.h); nothing here waits or names a window system.
class Keeper {
public:
    using Clock = std::chrono::steady_clock;
    // One line per event: output, monitor, what was found, what was done.
    using Log = std::function<void(const std::string& line)>;
    // Rampolo's own assignments as they are now (read again at every check,
    // so an assignment made while the keeper runs counts at the next one);
    // false with the reason when they cannot be read.
    using Assignments = std::function<bool(MonitorAssignments& assignments, std::string& reason)>;
    // The measuring programs and night-light tools running now, asked once
    // per check.
    using Programs = std::function<SessionPrograms()>;
    // Rampolo's night light as set now (night_light_settings.h), read
    // again at every check like the assignments; false with the reason.
    using NightLightSource = std::function<bool(NightLightSettings& settings, std::string& reason)>;
    // The moment a schedule reads (the system's clock; a test's own).
    using Moments = std::function<Moment()>;
    // Writes Rampolo's assignments (a profile another program installed,
    // adopted); false with the reason.
    using SaveAssignments = std::function<bool(const MonitorAssignments& assignments, std::string& reason)>;

    struct Options {
        std::vector<std::string> outputs; // only these; empty: every connected output
        // A program that overwrites an output more often than this within
        // a minute is not fought: the keeper leaves that output alone for
        // a minute, then tries again.
        // Found overwritten again right after trying again, it leaves the
        // output twice as long each time, up to 16 times this.
        // An output another program holds (wlroots: Output::holder) is
        // left to it on the same terms: asked for again (VideoCard::askAgain)
        // after a minute, then twice as long each time it is still held.
        int mostRestoresPerMinute = 5;
        std::chrono::seconds backOff{60};
    };

    Keeper(VideoCard& card, Options options, Assignments assignments, Log log, Programs programs = {});

    // Where a monitor has Rampolo's assignment and another program then
    // installs a profile for it (dispwin -I at the end of a calibration, the
    // desktop's colour settings: the profile the desktop gives the output
    // changes while the keeper runs), that is the person's new choice: the
    // keeper makes it the monitor's assignment through `save`, says so once
    // and keeps it from then on. Without this it is kept for the check only.
    void setAssignmentSaver(SaveAssignments save) { saveAssignments_ = std::move(save); }

    // Rampolo's night light: each kept output shows its calibration warmed
    // to the temperature the settings ask for now (night_light.h), a change
    // fading over a minute. Without this, or while it is off, ramps are
    // the calibration itself.
    void setNightLight(NightLightSource settings, Moments moments);
    // When the next step of a fade is due, for the loop to check then; nothing
    // when no output is fading.
    std::optional<Clock::time_point> nextFadeStep() const;

    // Checks every kept output now. False with the reason when the outputs
    // cannot be listed: the display server went away (the keeper's end) or
    // does not answer (VideoCard::answering(): try again later).
    bool check(Clock::time_point now, std::string& lost);
    // Outputs were plugged, switched or reconfigured: a ramp lost in the
    // next few seconds went with that, not to another program.
    void noteReconfigured(Clock::time_point now) { reconfiguredAt_ = now; }
    // Something about the outputs changed (a property another program set,
    // such as a newly installed profile): the desktop's profiles are looked
    // at again at the next check.
    void noteChanged() { desktopChanged_ = true; }
    // At the keeper's end: takes back what it published for other
    // programs, as nothing keeps it true any more, and the night light from
    // each output that shows it (nothing would take it away in the morning):
    // the calibration stays.
    void withdraw();

private:
    struct Kept; // the profile a monitor keeps and what it expects
    struct MonitorState {
        std::string output;                     // where it was last seen
        std::string monitor;                    // "DELL U2415", as its log lines name it
        std::string profileKey;                 // which profile it was checked against
        std::string said;                       // the last finding logged, so each is said once
        std::deque<Clock::time_point> restores; // within the last minute
        bool held = false;                      // its calibration was found or loaded since its profile was chosen
        bool wasOff = false;                    // switched off at the last check: its ramp went with that
        std::optional<Clock::time_point> backedOffUntil;
        int backOffs = 0;                             // in a row, each twice as long as the last
        std::optional<Clock::time_point> triedAgainAt; // after a back-off, until it holds for a minute
        // A night-light tool that found a linear ramp holds the output: its
        // ramp, linear or warmed, is left to it while it runs.
        bool nightLightOverLinear = false;
        std::optional<Clock::time_point> restoredAt; // the last time it loaded the calibration
        bool goneSaid = false;                       // that it has gone was said
        // The output, when another program held it as the keeper backed
        // off: asked for again once the back-off ends.
        std::optional<Output> heldElsewhere;
        // Rampolo's night light here: the temperature on the screen (what
        // was last loaded), and the fade moving it to another.
        bool nightLooked = false; // whether the ramp was looked at for it yet
        int nightKelvin = kNoNightLight;
        std::optional<Fade> fade;
        std::optional<Output> nightOutput; // where it shows, to take it off at the end
        VideoRamp calibration;             // the calibration under it there
        // The profile the desktop gives the output, by where it was found
        // (the property's fingerprint, or the file), as last looked at:
        // a change is another program installing one.
        std::map<std::string, std::string> desktopSeen;
        bool desktopLooked = false;
        std::optional<Clock::time_point> desktopLookedAt;

        // Another profile, or the end of a measurement: nothing said or
        // counted so far holds.
        void startAfresh()
        {
            said.clear();
            restores.clear();
            backedOffUntil.reset();
            backOffs = 0;
            triedAgainAt.reset();
            held = false;
            heldElsewhere.reset();
        }
    };

    void checkOutput(const Output& output, MonitorAssignments& assignments, Clock::time_point now);
    // Looks at the profile the desktop gives the output; true when another
    // program installed a new one, which is then the monitor's assignment.
    bool followInstalledProfile(MonitorState& state, const Output& output, MonitorAssignments& assignments,
                                Clock::time_point now);
    // Before a warmed ramp first shows where the report names none: the
    // report says it first, so no reader takes it for another program's.
    void tellBeforeShowing(MonitorState& state, int kelvin);
    // False when there is none to keep (`none` then: no profile at all,
    // rather than one that cannot be used); the reason is said.
    bool chooseProfile(const Output& output, const MonitorAssignments& assignments, Kept& kept, bool& none);
    void takeBack(MonitorState& state, const Output& output);
    bool restoreCounts(const MonitorState& state, Clock::time_point now) const;
    void backOff(MonitorState& state, const Output& output, const std::string& finding, Clock::time_point now);
    // Leaves an output another program holds to it, backing off as from
    // a program that overwrites it.
    void leaveToHolder(MonitorState& state, const Output& output, Clock::time_point now);
    // The back-off's next rest, and counts it.
    std::chrono::seconds nextRest(MonitorState& state, Clock::time_point now);
    // Looks through the session's programs once per check: notes the
    // night-light tool, and a measuring program started or ended (said).
    void lookAtPrograms();
    // Whether a measuring program runs, to be given way to.
    bool measuringNow();
    void publish(const std::vector<Output>& outputs);
    void say(MonitorState& state, const Output& output, const std::string& finding, const std::string& done = {});
    // Reads the night light's settings and what they ask for now.
    void readNightLight();
    // The temperature the output should show at `now`, starting or
    // ending its fade (said).
    int nightKelvinNow(MonitorState& state, const Output& output, const VideoRamp& calibration, const VideoRamp* ramp,
                       Clock::time_point now);
    void reportNightLight();
    // The temperature of Rampolo's own night light that an earlier keeper
    // left on the output (a logout, a crash), when `ramp` is one; else 6500.
    int ownNightLightBefore(const Output& output, const VideoRamp& calibration, const VideoRamp& ramp);
    // Where Rampolo's night light is on: what to turn off so that two night
    // lights stop taking the output from each other ("; two night lights ...").
    std::string twoNightLights(const MonitorState& state);
    // Says `line` unless the last thing said of the monitor was about `topic`.
    void sayOnce(MonitorState& state, const Output& output, const char* topic, const std::string& line);

    VideoCard& card_;
    Options options_;
    Assignments assignments_;
    Log log_;
    Programs programs_;
    std::map<std::string, MonitorState> monitors_; // by monitor id
    std::string assignmentsProblem_;
    std::set<std::string> absentSaid_; // outputs asked for and not connected, said so
    std::string measuring_;            // the measuring program given way to, while it runs
    std::string nightLight_;           // the night-light tool running, if any
    bool lookedAtPrograms_ = false;    // in this check
    std::optional<Clock::time_point> reconfiguredAt_;
    // What this check keeps, to publish (the bytes live until the next
    // check), and what was published last, by output and fingerprint.
    std::map<std::string, std::vector<std::uint8_t>> keptBytes_;
    // The calibration each output held for its monitor, loaded or found
    // there, by output: what to take back when nothing is to be kept there.
    std::map<std::string, VideoRamp> calibratedHere_;
    std::optional<std::string> published_;
    std::string publishProblem_;
    NightLightSource nightSource_;
    Moments moments_;
    NightLightSettings night_;      // as last read
    std::string nightProblem_;      // why they could not be read, said once
    int nightTarget_ = kNoNightLight; // what they ask for now
    std::string nightReported_;     // the report as last written
    // The report the last keeper left, read once, at the first output that
    // may show its night light.
    std::optional<std::optional<NightLightReport>> previousReport_;
    SaveAssignments saveAssignments_;
    bool desktopChanged_ = false; // since the last check
};

} // namespace rampolo::display
