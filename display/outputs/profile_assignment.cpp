#include "profile_assignment.h"

#include "expected_calibration.h"
#include "messages.h"
#include "monitor_assignments.h"

namespace rampolo::display {

namespace {

bool readStore(std::filesystem::path& file, MonitorAssignments& assignments, std::string& reason)
{
    return assignmentsFile(file, reason) && readAssignments(file, assignments, reason);
}

} // namespace

ProfileAssignment assignProfile(const Output& output, const std::filesystem::path& profile,
                                const ColordAssigner& colord, const KeeperKeeps& keeperKeeps)
{
    ProfileAssignment result;
    // Only a profile that can be kept is recorded: read as the keeper reads it.
    if (const LoadResult loaded = loadProfileCalibration(profile, result.expected); !loaded) {
        result.failure = ProfileAssignment::Failure::Profile;
        result.reason = oneLine(loadFailureText(loaded.outcome), loaded.reason);
        return result;
    }
    std::filesystem::path file;
    MonitorAssignments assignments;
    if (!readStore(file, assignments, result.reason) || !assignments.set(output, profile, result.reason) ||
        !writeAssignments(file, assignments, result.reason)) {
        result.failure = ProfileAssignment::Failure::Store;
        return result;
    }
    result.kept = assignments.find(output.monitorId)->profile;
    result.keeperKeeps = keeperKeeps && keeperKeeps();
    // colord is given the very file recorded, so that both name the same one.
    if (colord) {
        if (colord(output.name, result.kept, result.colordReason))
            result.colord = ProfileAssignment::Colord::Took;
        else if (!result.colordReason.empty())
            result.colord = ProfileAssignment::Colord::Refused;
    }
    return result;
}

Removal removeAssignment(const Output& output, std::string& reason)
{
    std::filesystem::path file;
    MonitorAssignments assignments;
    if (!readStore(file, assignments, reason))
        return Removal::Failed;
    if (!assignments.remove(output.monitorId))
        return Removal::NoneKept;
    return writeAssignments(file, assignments, reason) ? Removal::Removed : Removal::Failed;
}

} // namespace rampolo::display
