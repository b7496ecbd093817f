#include "diff_command.h"

#include <cstdio>
#include <optional>

#include "cal_file.h"
#include "cli_output.h"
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

int diffCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::vector<std::pair<std::string, bool>> sides; // name, is an output
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--output") {
            if (i + 1 >= args.size())
                return usageError(err, "--output takes an output's name");
            sides.emplace_back(args[++i], true);
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return usageError(err, "unknown option " + args[i]);
        } else {
            sides.emplace_back(args[i], false);
        }
    }
    if (sides.size() != 2)
        return usageError(err, "diff takes two calibrations: profiles, .cal files or --output NAME");
    Side a, b;
    if (!readSide(sides[0].first, sides[0].second, a, err) || !readSide(sides[1].first, sides[1].second, b, err))
        return 1;
    int size = VcgtTable::kEntries;
    if (a.ramp && (!b.ramp || b.ramp->size() == a.ramp->size()))
        size = a.ramp->size();
    else if (b.ramp && !a.ramp)
        size = b.ramp->size();
    const Comparison c = compare(at(a, size), at(b, size));
    const char* word = differenceWord(c.verdict);
    if (json) {
        std::string j = "{\"a\": ";
        appendJsonString(j, a.label);
        j += ", \"b\": ";
        appendJsonString(j, b.label);
        j += ", \"entries\": ";
        appendDecimal(j, static_cast<unsigned>(size));
        j += ", \"verdict\": ";
        appendJsonString(j, word);
        j += ", \"largestPercent\": ";
        appendNumber(j, c.largestPercent);
        j += ", \"channels\": {";
        for (const Channel ch : kChannels) {
            j += ch != Red ? ", \"" : "\"";
            j += kChannelNames[ch];
            j += "\": {\"largest\": ";
            appendDecimal(j, static_cast<unsigned>(c.channels[ch].largest));
            j += ", \"index\": ";
            appendDecimal(j, static_cast<unsigned>(c.channels[ch].largestIndex));
            j += ", \"rms\": ";
            appendNumber(j, c.channels[ch].rms);
            j += "}";
        }
        out << j << "}}\n";
    } else {
        char percent[64];
        std::snprintf(percent, sizeof percent, " (largest difference %.1f %%)", c.largestPercent);
        out << a.label << " and " << b.label << ": " << word << (c.verdict > Verdict::Loaded ? percent : "") << ", "
            << size << " entries\n";
        printComparisonFigures(c, out);
    }
    return c.verdict <= Verdict::Loaded ? 0 : 1;
}

} // namespace rampolo
