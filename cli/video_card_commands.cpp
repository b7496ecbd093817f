#include "video_card_commands.h"

#include <chrono>
#include <thread>

#include "backend_table.h"
#include "connect_watchdog.h"
#include "cli_json.h"
#include "commands.h"
#include "expected_calibration.h"
#include "messages.h"
#include "keeper_lock.h"
#include "night_light_report.h"
#include "output_access.h"
#include "keeper.h"
#include "output_status.h"
#include "session_programs.h"
#include "utf8_path.h"

namespace rampolo {

using display::Output;
using display::outputLabel;
using display::VideoCard;

namespace {

// How long a display server may take to accept the connection.
constexpr unsigned kConnectSeconds = 5;

VideoCardOpener& opener()
{
    static VideoCardOpener current;
    return current;
}

void cannotReadCard(std::ostream& err, const std::string& reason)
{
    err << "rampolo-cli: " << kNoVideoCardText << ": " << reason << "\n";
}

std::unique_ptr<VideoCard> openCard(std::ostream& err) { return openSessionVideoCard(err); }

// The card's one listing of its outputs; false with a line on standard
// error when it cannot be had.
bool listOutputs(VideoCard& card, std::vector<Output>& outputs, std::ostream& err)
{
    std::string reason;
    if (card.outputs(outputs, reason))
        return true;
    cannotReadCard(err, reason);
    return false;
}

// The outputs a command acts on: the one named, or every connected output
// that is switched on; false with a line on standard error.
bool chooseOutputs(VideoCard& card, const std::string& name, std::vector<Output>& chosen, std::ostream& err)
{
    std::vector<Output> listed;
    if (!listOutputs(card, listed, err))
        return false;
    std::string reason;
    if (display::chooseOutputs(listed, name, chosen, reason))
        return true;
    err << "rampolo-cli: " << reason << "\n";
    return false;
}

int loadRamps(const std::string& name, const VcgtTable* table, const std::string& what, std::ostream& out,
              std::ostream& err)
{
    std::unique_ptr<VideoCard> card = openCard(err);
    if (!card)
        return 1;
    if (const std::optional<std::string> refusal = card->loadRefusal()) {
        err << "rampolo-cli: cannot load a ramp here: " << *refusal << "\n";
        return 1;
    }
    std::vector<Output> outputs;
    if (!chooseOutputs(*card, name, outputs, err))
        return 1;
    int status = 0;
    int loaded = 0;
    for (const Output& o : outputs) {
        const VideoRamp ramp = table ? rampFromTable(*table, o.rampSize) : VideoRamp::identity(o.rampSize);
        std::string reason;
        int heldBits = 16;
        if (!display::loadAndCheck(*card, o, ramp, reason, &heldBits)) {
            err << outputLabel(o) << ": could not load " << what << ": " << reason << "\n";
            status = 1;
            continue;
        }
        out << outputLabel(o) << ": loaded " << what << " (" << o.rampSize << " entries), "
            << display::readBackText(heldBits) << "\n";
        ++loaded;
    }
    // How long what was loaded lasts, where that is not until the next login.
    if (const std::optional<std::string> note = card->loadNote(); note && loaded > 0)
        out << "note: " << *note << "\n";
    // What is loaded by hand lasts only until a keeper's next check.
    if (const long keeper = display::KeeperLock::holder(); keeper != 0 && loaded > 0)
        out << "rampolo-cli keep (process " << keeper
            << ") keeps each monitor's assigned profile loaded and loads it again at its next check\n";
    return status;
}

bool outputTable(const std::string& name, VcgtTable& table, int& entries, std::ostream& err)
{
    VideoRamp ramp;
    if (!readOutputRamp(name, ramp, err))
        return false;
    entries = ramp.size();
    table = tableFromRamp(ramp);
    return true;
}

} // namespace

void setVideoCardOpener(VideoCardOpener o) { opener() = std::move(o); }

std::unique_ptr<VideoCard> openSessionVideoCard(std::ostream& err)
{
    std::string reason;
    std::unique_ptr<VideoCard> card;
    if (opener()) {
        card = opener()(reason);
    } else {
        const ConnectWatchdog guard(kConnectSeconds);
        card = display::openVideoCard(reason);
    }
    if (!card)
        cannotReadCard(err, reason);
    return card;
}

std::unique_ptr<VideoCard> waitForSessionVideoCard(std::ostream& err,
                                                   const std::function<void(const std::string&)>& log)
{
    if (opener())
        return openSessionVideoCard(err);
    std::chrono::seconds pause{1};
    bool waiting = false;
    for (;;) {
        std::string reason;
        std::unique_ptr<VideoCard> card;
        {
            const ConnectWatchdog guard(kConnectSeconds, ConnectWatchdog::OnSilence::SayAndWait);
            card = display::openVideoCard(reason);
        }
        if (card) {
            if (waiting)
                log("the X server answers again");
            return card;
        }
        if (reason != display::kX11NoAnswer) {
            cannotReadCard(err, reason);
            return nullptr;
        }
        if (!waiting)
            log(reason + ": waiting for it to answer");
        waiting = true;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::seconds(30));
    }
}

void printComparisonFigures(const Comparison& c, std::ostream& out)
{
    const std::string figures = comparisonFigures(c);
    for (std::size_t at = 0; at < figures.size();) {
        const std::size_t end = std::min(figures.find('\n', at), figures.size());
        out << "  " << std::string_view(figures).substr(at, end - at) << "\n";
        at = end + 1;
    }
}

int displaysCommand(const DisplaysRequest& request, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<VideoCard> card = openCard(err);
    std::vector<Output> outputs;
    if (!card)
        return 1;
    // Names alone ask for no ramp (shell completion runs this).
    std::string reason;
    if (!(request.names ? card->outputsByName(outputs, reason) : card->outputs(outputs, reason))) {
        cannotReadCard(err, reason);
        return 1;
    }
    if (outputs.empty()) {
        std::vector<Output> none;
        display::chooseOutputs(outputs, {}, none, reason);
        err << "rampolo-cli: " << reason << "\n";
        return 1;
    }
    if (request.names) {
        for (const Output& o : outputs)
            out << o.name << "\n";
        return 0;
    }
    // A switched-off output is listed as such; one whose ramp cannot be
    // read is a failure.
    const std::vector<display::OutputStatus> statuses = display::outputStatuses(*card, outputs, display::nightLightAsker(), display::nightLightToolAsker(card->keepsCalibrationItself()));
    int status = 0;
    for (const display::OutputStatus& s : statuses)
        if (!s.ramp.valid() && !s.output.switchedOff)
            status = 1;
    if (request.json) {
        out << jsonLine(outputsJson(statuses));
        return status;
    }
    for (const display::OutputStatus& s : statuses) {
        const Output& o = s.output;
        const std::string description = s.expected ? s.expected->description : std::string();
        const std::string profile =
            s.profile ? display::profileWhere(*s.profile, description) + " (" + s.profile->source + ")" : "none";
        // Switched off, its monitor keeps its profile for when it is on.
        if (o.switchedOff) {
            out << display::outputAndMonitor(o) << "  " << s.verdictText
                << (s.profile ? "  profile: " + profile : std::string()) << "\n";
            continue;
        }
        // Where ramps last only while their holder runs, who holds it.
        const std::string holder = display::rampHolderText(o.holder);
        out << display::outputAndMonitor(o) << "  " << o.rampSize << " entries  "
            << (holder.empty() ? "" : holder + "  ") << s.verdictText << "  profile: " << profile << "\n";
    }
    return status;
}

// A profile's calibration as the video card should hold it: for a profile
// without one, the linear ramp.
bool loadExpected(const std::string& profile, ExpectedCalibration& expected, std::ostream& err)
{
    const LoadResult result = display::loadProfileCalibration(utf8Path(profile), expected);
    if (!result) {
        err << failureLine(profile, loadFailureText(result.outcome), result.reason) << "\n";
        return false;
    }
    return true;
}

int verifyCommand(const RampRequest& request, std::ostream& out, std::ostream& err)
{
    ExpectedCalibration expected;
    if (!loadExpected(request.profile, expected, err))
        return 1;
    const std::string note = expected.linearWithoutTag ? " (" + std::string(kLinearExpectedText) + ")" : "";
    const VcgtTable& table = expected.table;
    std::unique_ptr<VideoCard> card = openCard(err);
    std::vector<Output> outputs;
    if (!card || !chooseOutputs(*card, request.output, outputs, err))
        return 1;
    int status = 0;
    const auto night = display::nightLightAsker();
    auto nightLightTool = display::nightLightToolAsker(card->keepsCalibrationItself());
    for (const Output& o : outputs) {
        VideoRamp ramp;
        std::string reason;
        Comparison c;
        if (display::readOutputRamp(*card, o, ramp, reason)) {
            c = compareWithCalibration(ramp, table);
            // The calibration warmed by Rampolo's night light is loaded too.
            if (c.verdict > Verdict::Loaded)
                c = compareWithNightLight(ramp, table, night(o.name));
            if (scalesLinearRamp(c) && !nightLightTool())
                c = withoutNightLightTool(c);
        } else {
            c.reason = reason;
        }
        out << outputLabel(o) << ": " << verdictText(c) << " against " << request.profile << note << "\n";
        if (c.verdict != Verdict::CannotVerify)
            printComparisonFigures(c, out);
        if (c.verdict > Verdict::WithNightLight)
            status = 1;
    }
    return status;
}

int applyCommand(const RampRequest& request, std::ostream& out, std::ostream& err)
{
    ExpectedCalibration expected;
    if (!loadExpected(request.profile, expected, err))
        return 1;
    // Its own words for a profile without calibration: verify's note in
    // parentheses would sit beside the entries'.
    const std::string what = expected.linearWithoutTag ? "the linear ramp for " + request.profile + ", which has no calibration"
                                                       : "the calibration of " + request.profile;
    return loadRamps(request.output, &expected.table, what, out, err);
}

int resetCommand(const RampRequest& request, std::ostream& out, std::ostream& err)
{
    return loadRamps(request.output, nullptr, "the linear ramp", out, err);
}

bool readOutputRamp(const std::string& name, VideoRamp& ramp, std::ostream& err)
{
    std::unique_ptr<VideoCard> card = openCard(err);
    std::vector<Output> outputs;
    if (!card || !chooseOutputs(*card, name, outputs, err))
        return false;
    std::string reason;
    if (!display::readOutputRamp(*card, outputs.front(), ramp, reason)) {
        cannotReadCard(err, reason);
        return false;
    }
    return true;
}

int showOutputCommand(const std::string& name, bool json, std::ostream& out, std::ostream& err)
{
    VcgtTable table;
    int entries = 0;
    if (!outputTable(name, table, entries, err))
        return 1;
    if (json)
        out << jsonLine(tableJson({}, table, videoCardFormJson(name, entries)));
    else
        printTable(table, out);
    return 0;
}

int exportOutputCommand(const std::string& name, const std::string& target, const FileFormat& format, std::ostream& out,
                        std::ostream& err)
{
    VcgtTable table;
    int entries = 0;
    if (!outputTable(name, table, entries, err))
        return 1;
    return writeTarget(target, table, format, "video card output " + name, out, err);
}

} // namespace rampolo
