/*
 * Judges what each output's ramp holds against the calibration of the profile it should keep. For
 * every output, statusOf finds the profile, reads the ramp, loads the expected calibration and
 * compares, then tries night-light explanations if the plain comparison fails. The outcome is
 * stored twice, as a fixed key for programs and as words for people. Switched-off outputs and
 * those without a profile return early with keys of their own.
 */
#include "output_status.h"

#include "expected_calibration.h"
#include "messages.h"
#include "monitor_assignments.h"
#include "night_light.h"
#include "output_access.h"
#include "profile_loading.h"

namespace rampolo::display {

namespace {

// The two keys that are no comparison's verdict.
constexpr const char* kSwitchedOffKey = "switched off";
constexpr const char* kNoProfileKey = "no profile";

// Why an assigned profile gives nothing to compare with. The user chose no
// file here, so the dialog's "selected Profile" words would mislead.
std::string assignedProfileFailure(const LoadResult& loaded)
{
    // The last wording serves every outcome other than the two tested, so a new LoadOutcome would
    // get it as well.
    std::string text = loaded.outcome == LoadOutcome::OpenFailed          ? "the assigned profile cannot be opened"
                       : loaded.outcome == LoadOutcome::CalibrationFailed ? "the assigned calibration file cannot be read"
                                                                          : "the assigned profile's calibration cannot be read";
    if (!loaded.reason.empty())
        text.append(" (").append(loaded.reason).append(")");
    return text;
}

} // namespace

std::vector<std::string> everyVerdictKey()
{
    std::vector<std::string> keys;
    // Every verdict in turn, up to the first that has no key: beyond the last.
    for (int v = 0; *verdictKey(static_cast<Verdict>(v)) != '\0'; ++v)
        keys.emplace_back(verdictKey(static_cast<Verdict>(v)));
    keys.emplace_back(kNoProfileKey);
    keys.emplace_back(kSwitchedOffKey);
    return keys;
}

std::string profileWhere(const AssignedProfile& p, const std::string& description)
{
    if (!p.path.empty())
        return p.path;
    if (!description.empty())
        return "\"" + description + "\"";
    std::string inProperty = "(";
    return inProperty.append(std::to_string(p.bytes.size())).append(" bytes in the property)");
}

namespace {

OutputStatus statusOf(VideoCard& card, const Output& output, const MonitorAssignments& assignments,
                      const NightLightShown& night, const NightLightToolRuns& nightLightTool)
{
    OutputStatus s;
    s.output = output;
    // A monitor switched off still has its profile: it is what it keeps
    // when switched on again.
    s.profile = profileToKeep(card, output, assignments);
    if (output.switchedOff) {
        s.verdictKey = kSwitchedOffKey;
        s.verdictText = kSwitchedOffKey;
        return s;
    }
    std::string reason;
    if (!readOutputRamp(card, output, s.ramp, reason)) {
        // Drops whatever the failed read may have left in the ramp. The comparison keeps its
        // initial verdict and gains only the reason, and the shared ending turns both into key and
        // text.
        s.ramp = {};
        s.comparison.reason = reason;
    } else if (!s.profile) {
        // With no profile, the reference is a straight ramp of the same size as the one read. The
        // test relies on Verdict's order, with Loaded and anything before it counting as a match.
        // Only the words depend on the result; the key is the same either way.
        const bool linear = compare(VideoRamp::identity(s.ramp.size()), s.ramp).verdict <= Verdict::Loaded;
        s.verdictKey = kNoProfileKey;
        s.verdictText = linear ? "linear, no profile assigned" : "not linear; no profile assigned to compare with";
        return s;
    } else {
        ExpectedCalibration expected;
        const LoadResult loaded = loadProfileCalibration(*s.profile, expected);
        if (loaded) {
            s.comparison = compareWithCalibration(s.ramp, expected.table);
            // The plain comparison goes first, so a ramp that already matches never causes a
            // question about the night light. An empty `night` function skips this step.
            if (s.comparison.verdict > Verdict::Loaded && night)
                s.comparison = compareWithNightLight(s.ramp, expected.table, night(output.name));
            // Tests the comparison as the step above left it. The tool query runs last in the
            // condition, so it is made only for a ramp that scales the linear one, at most once
            // per output; without a query function the verdict stands.
            if (scalesLinearRamp(s.comparison) && nightLightTool && !nightLightTool())
                s.comparison = withoutNightLightTool(s.comparison);
            // Moved only after the last use of expected.table. It stays unset when loading fails,
            // which the check before the linear note below depends on.
            s.expected = std::move(expected);
        } else {
            s.comparison.reason = assignedProfileFailure(loaded);
        }
    }
    s.verdictKey = verdictKey(s.comparison.verdict);
    s.verdictText = verdictText(s.comparison);
    if (s.expected && s.expected->linearWithoutTag)
        s.verdictText += " (" + std::string(kLinearExpectedText) + ")";
    return s;
}

} // namespace

std::vector<OutputStatus> outputStatuses(VideoCard& card, const std::vector<Output>& outputs,
                                         const NightLightShown& night, const NightLightToolRuns& nightLightTool)
{
    // Read once for the whole listing, so all outputs are judged against the same assignments even
    // if the file changes meanwhile.
    const MonitorAssignments assignments = currentAssignments();
    std::vector<OutputStatus> statuses;
    for (const Output& o : outputs)
        statuses.push_back(statusOf(card, o, assignments, night, nightLightTool));
    return statuses;
}

} // namespace rampolo::display
