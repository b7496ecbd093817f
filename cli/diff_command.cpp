// diff: any two calibrations, each a profile, a .cal file or an output's ramp.
#include "commands.h"

#include <optional>

#include "cli_json.h"
#include "comparison.h"
#include "video_card_commands.h"

namespace rampolo {

namespace {

// One side of a comparison: a file's table, or an output's ramp.
struct Side {
    std::string label;
    std::optional<VcgtTable> table;
    std::optional<VideoRamp> ramp;
};

bool readSide(const std::string& what, bool isOutput, Side& side, std::ostream& err)
{
    side.label = isOutput ? "output " + what : what;
    if (isOutput) {
        VideoRamp ramp;
        if (!readOutputRamp(what, ramp, err))
            return false;
        side.ramp = std::move(ramp);
        return true;
    }
    VcgtTable table;
    if (!loadOrReport(what, table, err))
        return false;
    side.table = table;
    return true;
}

// Both sides at one size: a ramp's own when there is one, else 256.
VideoRamp at(const Side& side, int size)
{
    if (side.ramp && side.ramp->size() == size)
        return *side.ramp;
    const VcgtTable table = side.table ? *side.table : tableFromRamp(*side.ramp);
    return rampFromTable(table, size);
}

} // namespace

int diffCommand(const DiffRequest& request, std::ostream& out, std::ostream& err)
{
    const auto& sides = request.sides;
    Side a, b;
    if (!readSide(sides[0].first, sides[0].second, a, err) || !readSide(sides[1].first, sides[1].second, b, err))
        return 1;
    int size = VcgtTable::kEntries;
    if (a.ramp && (!b.ramp || b.ramp->size() == a.ramp->size()))
        size = a.ramp->size();
    else if (b.ramp && !a.ramp)
        size = b.ramp->size();
    const Comparison c = compare(at(a, size), at(b, size));
    if (request.json) {
        out << jsonLine(differenceJson(a.label, b.label, size, c));
    } else {
        out << a.label << " and " << b.label << ": " << differenceWord(c.verdict)
            << (c.verdict > Verdict::Loaded ? " (" + largestDifferenceText(c) + ")" : "") << ", " << size
            << " entries\n";
        printComparisonFigures(c, out);
    }
    return c.verdict <= Verdict::Loaded ? 0 : 1;
}

} // namespace rampolo
