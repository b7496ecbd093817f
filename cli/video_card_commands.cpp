#include "video_card_commands.h"

#include <cstdio>

#include "cli_output.h"
#include "comparison.h"
#include "backend_table.h"
#include "output_access.h"
#include "output_status.h"
#include "messages.h"

namespace rampolo {

using display::AssignedProfile;
using display::Output;
using display::outputLabel;
using display::profileWhere;
using display::VideoCard;

namespace {

VideoCardOpener& opener()
{
    static VideoCardOpener current;
    return current;
}

std::unique_ptr<VideoCard> openCard(std::ostream& err)
{
    std::string reason;
    std::unique_ptr<VideoCard> card = opener() ? opener()(reason) : display::openVideoCard(reason);
    if (!card)
        err << "rampolo-cli: " << kNoVideoCardText << ": " << reason << "\n";
    return card;
}

// The connected outputs, or only the one named; false (with a line on
// standard error) when there are none or the name is unknown.
bool chooseOutputs(VideoCard& card, const std::string& name, std::vector<Output>& chosen, std::ostream& err,
                   std::vector<Output>* all = nullptr)
{
    std::vector<Output> listed;
    std::string reason;
    if (!card.outputs(listed, reason)) {
        err << "rampolo-cli: " << kNoVideoCardText << ": " << reason << "\n";
        return false;
    }
    if (!display::chooseOutputs(listed, name, chosen, reason)) {
        err << "rampolo-cli: " << reason << "\n";
        return false;
    }
    if (all)
        *all = std::move(listed);
    return true;
}

} // namespace

void printComparisonFigures(const Comparison& c, std::ostream& out)
{
    std::string figures = comparisonFigures(c);
    for (std::size_t at = 0; at < figures.size();) {
        const std::size_t end = std::min(figures.find('\n', at), figures.size());
        out << "  " << std::string_view(figures).substr(at, end - at) << "\n";
        at = end + 1;
    }
}

namespace {

std::string argOf(const std::vector<std::string>& args, std::size_t& i) { return i + 1 < args.size() ? args[++i] : ""; }

} // namespace

void setVideoCardOpener(VideoCardOpener o) { opener() = std::move(o); }

int displaysCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else
            return usageError(err, "displays takes only --json");
    }
    std::unique_ptr<VideoCard> card = openCard(err);
    std::vector<Output> chosen, outputs;
    if (!card || !chooseOutputs(*card, "", chosen, err, &outputs))
        return 1;
    const std::vector<display::OutputStatus> statuses = display::outputStatuses(*card, outputs);
    int status = 0;
    std::string list = "[";
    for (const display::OutputStatus& s : statuses) {
        const Output& o = s.output;
        if (!s.ramp.valid() && !o.switchedOff)
            status = 1;
        const std::optional<AssignedProfile>& profile = s.profile;
        if (json) {
            list += list.size() > 1 ? ", {\"output\": " : "{\"output\": ";
            appendJsonString(list, o.name);
            list += ", \"sharing\": [";
            for (std::size_t k = 0; k < o.sharing.size(); ++k) {
                if (k)
                    list += ", ";
                appendJsonString(list, o.sharing[k]);
            }
            list += "], \"entries\": ";
            appendDecimal(list, static_cast<unsigned>(o.rampSize));
            list += ", \"verdict\": ";
            appendJsonString(list, s.verdictKey);
            list += ", \"text\": ";
            appendJsonString(list, s.verdictText);
            list += ", \"profile\": ";
            if (profile) {
                list += "{\"path\": ";
                if (profile->path.empty())
                    list += "null";
                else
                    appendJsonString(list, profile->path);
                list += ", \"source\": ";
                appendJsonString(list, profile->source);
                list += profile->screenLevel ? ", \"screenLevel\": true}" : ", \"screenLevel\": false}";
            } else {
                list += "null";
            }
            list += "}";
            continue;
        }
        out << outputLabel(o) << "  " << o.rampSize << " entries  " << s.verdictText
            << "  profile: " << (profile ? profileWhere(*profile) + " (" + profile->source + ")" : std::string("none"))
            << "\n";
    }
    if (json)
        out << list << "]\n";
    return status;
}

int verifyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string name, profile;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--output") {
            name = argOf(args, i);
            if (name.empty())
                return usageError(err, "--output takes an output's name");
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return usageError(err, "unknown option " + args[i]);
        } else if (profile.empty()) {
            profile = args[i];
        } else {
            return usageError(err, "verify takes one profile");
        }
    }
    if (profile.empty())
        return usageError(err, "verify takes a profile");
    VcgtTable table;
    if (!loadOrReport(profile, table, err))
        return 1;
    std::unique_ptr<VideoCard> card = openCard(err);
    std::vector<Output> outputs;
    if (!card || !chooseOutputs(*card, name, outputs, err))
        return 1;
    int status = 0;
    for (const Output& o : outputs) {
        VideoRamp ramp;
        std::string reason;
        Comparison c;
        if (display::readOutputRamp(*card, o, ramp, reason))
            c = compareWithCalibration(ramp, table);
        else
            c.reason = reason;
        out << outputLabel(o) << ": " << verdictText(c) << " against " << profile << "\n";
        if (c.verdict != Verdict::CannotVerify)
            printComparisonFigures(c, out);
        if (c.verdict != Verdict::Identical && c.verdict != Verdict::Loaded)
            status = 1;
    }
    return status;
}

namespace {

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
    for (const Output& o : outputs) {
        const VideoRamp ramp = table ? rampFromTable(*table, o.rampSize) : VideoRamp::identity(o.rampSize);
        std::string reason;
        if (!display::loadAndCheck(*card, o, ramp, reason)) {
            err << outputLabel(o) << ": could not load " << what << ": " << reason << "\n";
            status = 1;
            continue;
        }
        out << outputLabel(o) << ": loaded " << what << " (" << o.rampSize << " entries), read back identical\n";
    }
    return status;
}

bool outputOption(const std::vector<std::string>& args, std::size_t first, std::string& name,
                  std::vector<std::string>& rest, std::string& problem)
{
    for (std::size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--output") {
            name = argOf(args, i);
            if (name.empty()) {
                problem = "--output takes an output's name";
                return false;
            }
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            problem = "unknown option " + args[i];
            return false;
        } else {
            rest.push_back(args[i]);
        }
    }
    return true;
}

} // namespace

int applyCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string name, problem;
    std::vector<std::string> rest;
    if (!outputOption(args, 1, name, rest, problem))
        return usageError(err, problem);
    if (rest.size() != 1)
        return usageError(err, "apply takes one profile");
    VcgtTable table;
    if (!loadOrReport(rest[0], table, err))
        return 1;
    return loadRamps(name, &table, "the calibration of " + rest[0], out, err);
}

int resetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string name, problem;
    std::vector<std::string> rest;
    if (!outputOption(args, 1, name, rest, problem))
        return usageError(err, problem);
    if (!rest.empty())
        return usageError(err, "reset takes no profile");
    return loadRamps(name, nullptr, "the linear ramp", out, err);
}

namespace {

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

bool readOutputRamp(const std::string& name, VideoRamp& ramp, std::ostream& err)
{
    std::unique_ptr<VideoCard> card = openCard(err);
    std::vector<Output> outputs;
    if (!card || !chooseOutputs(*card, name, outputs, err))
        return false;
    std::string reason;
    if (!display::readOutputRamp(*card, outputs.front(), ramp, reason)) {
        err << "rampolo-cli: " << kNoVideoCardText << ": " << reason << "\n";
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
    if (!json) {
        printTable(table, out);
        return 0;
    }
    std::string form = "{\"type\": \"video card\", \"output\": ";
    appendJsonString(form, name);
    form += ", \"entries\": ";
    appendDecimal(form, static_cast<unsigned>(entries));
    form += "}";
    printJson({}, table, form, out);
    return 0;
}

int exportOutputCommand(const std::string& name, const std::string& target, const FileFormat& format, std::ostream& out,
                        std::ostream& err)
{
    VcgtTable table;
    int entries = 0;
    if (!outputTable(name, table, entries, err))
        return 1;
    if (target == "-") {
        const std::string bytes = fileBytes(table, format, "video card output " + name);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        return out ? 0 : 1;
    }
    const WriteResult result = writeFile(target, table, format, "video card output " + name);
    if (!result) {
        err << writeFailureLine(target, result) << "\n";
        return 1;
    }
    return 0;
}

} // namespace rampolo
