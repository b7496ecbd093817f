#include "output_status.h"

#include "messages.h"
#include "output_access.h"
#include "profile_loading.h"

namespace rampolo::display {

const char* verdictKey(Verdict v)
{
    switch (v) {
    case Verdict::Identical:
        return "identical";
    case Verdict::Loaded:
        return "loaded";
    case Verdict::NightLight:
        return "night light";
    case Verdict::Linear:
        return "linear";
    case Verdict::NotLoaded:
        return "not loaded";
    case Verdict::CannotVerify:
        return "cannot verify";
    }
    return "";
}

std::string profileWhere(const AssignedProfile& p)
{
    if (!p.path.empty())
        return p.path;
    return "(" + std::to_string(p.bytes.size()) + " bytes in the property)";
}

namespace {

OutputStatus statusOf(VideoCard& card, const Output& output)
{
    OutputStatus s;
    s.output = output;
    if (output.switchedOff) {
        s.verdictKey = "switched off";
        s.verdictText = "switched off";
        return s;
    }
    s.profile = card.assignedProfile(output);
    std::string reason;
    if (!readOutputRamp(card, output, s.ramp, reason)) {
        s.ramp = {};
        s.comparison.reason = reason;
    } else if (!s.profile) {
        const bool linear = compare(VideoRamp::identity(s.ramp.size()), s.ramp).verdict <= Verdict::Loaded;
        s.verdictKey = "no profile";
        s.verdictText = linear ? "linear, no profile assigned" : "calibrated, no profile assigned";
        return s;
    } else {
        VcgtTable table;
        const LoadResult loaded =
            s.profile->path.empty() ? loadFromMemory(s.profile->bytes, table) : load(s.profile->path, table);
        if (loaded)
            s.comparison = compareWithCalibration(s.ramp, table);
        else
            s.comparison.reason = oneLine(loadFailureText(loaded.outcome), loaded.reason);
    }
    s.verdictKey = verdictKey(s.comparison.verdict);
    s.verdictText = verdictText(s.comparison);
    return s;
}

} // namespace

std::vector<OutputStatus> outputStatuses(VideoCard& card, const std::vector<Output>& outputs)
{
    std::vector<OutputStatus> statuses;
    for (const Output& o : outputs)
        statuses.push_back(statusOf(card, o));
    return statuses;
}

} // namespace rampolo::display
