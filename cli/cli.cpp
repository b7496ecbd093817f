// rampolo-cli's command line, declared with CLI11: one subcommand per
// command with its options, its help and its callback. The rules every
// command keeps (a value given once, never empty) are declared on the
// options; what the parser cannot declare is checked in the callback before
// the command runs. A line the parser refuses is reported in the tool's
// words (usage_problem.h), a help in its layout (help_format.h).
#include "cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>

#include "cli_texts.h"
#include "commands.h"
#include "help_format.h"
#include "standard_output.h"
#include "usage_problem.h"
#include "version.h"

namespace rampolo {

namespace {

using namespace cli_texts;

// A value option or an argument: given once (CLI11's rule for a single
// value), never empty.
CLI::Option* valueOption(UsageProblems& problems, CLI::App& command, const char* name, std::string& value,
                         std::string_view help, const char* valueName = "")
{
    CLI::Option* option = command.add_option(name, value, std::string(help));
    problems.check(*option, rules::notEmpty);
    if (*valueName)
        option->type_name(valueName);
    return option;
}

// Values taken more than once, each never empty.
CLI::Option* valuesOption(UsageProblems& problems, CLI::App& command, const char* name,
                          std::vector<std::string>& values, std::string_view help)
{
    CLI::Option* option = command.add_option(name, values, std::string(help));
    problems.check(*option, rules::notEmpty);
    return option;
}

// A value from a fixed set, shown as "{a,b}".
template <std::size_t N>
CLI::Option* choiceOption(UsageProblems& problems, CLI::App& command, const char* name, std::string& value,
                          std::string_view help, const std::array<std::string_view, N>& choices)
{
    const std::vector<std::string> names(choices.begin(), choices.end());
    CLI::Option* option = command.add_option(name, value, std::string(help))->type_name(rules::shownChoices(names));
    problems.check(*option, rules::oneOf(names));
    return option;
}

// A flag, which a second time is a usage error too.
CLI::Option* flagOption(CLI::App& command, const char* name, bool& value, std::string_view help)
{
    return command.add_flag(name, value, std::string(help))->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

constexpr std::array<std::string_view, 2> kEncodings = {"utf-16le", "utf-8"};
constexpr std::array<std::string_view, 2> kFormats = {"csv", "cal"};

// What the command line asked for, filled in by the parser.
struct Requests {
    ShowRequest show;
    ExportRequest exports;
    std::string encoding{kEncodings[0]};
    std::string format{kFormats[0]};
    DiffRequest diff;
    std::vector<std::string> diffOutputs, diffFiles;
    DisplaysRequest displays;
    RampRequest verify, apply, reset;
    KeepRequest keep;
    double intervalSeconds = 2.0;
    AssignRequest assign;
    NightRequest night;
    std::string helpTopic;
};

// What ran and how it ended: the subject of the line for an output that
// could not be written, and the exit status.
struct Run {
    int status = 0;
    std::string_view unwritten;
};

constexpr const char* kDiffOutput = "--output";
constexpr const char* kDiffFile = "CALIBRATION";

// diff's sides in the order given, outputs' and files' mixed.
std::vector<std::pair<std::string, bool>> sidesInOrder(const CLI::App& diff, const Requests& r)
{
    const CLI::Option* output = diff.get_option(kDiffOutput);
    const CLI::Option* file = diff.get_option(kDiffFile);
    std::vector<std::pair<std::string, bool>> sides;
    std::size_t outputs = 0, files = 0;
    for (const CLI::Option* option : diff.parse_order()) {
        if (option == output)
            sides.emplace_back(r.diffOutputs[outputs++], true);
        else if (option == file)
            sides.emplace_back(r.diffFiles[files++], false);
    }
    return sides;
}

// A temperature as night takes it: whole kelvin within the range.
int kelvinAsked(const std::string& text, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long kelvin = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isdigit(static_cast<unsigned char>(text[0])))
        throw UsageProblem(std::string(what) + ": \"" + text + "\" is no temperature (whole kelvin, " +
                           std::to_string(kNightLightLowest) + " to " + std::to_string(kNightLightHighest) + ")");
    if (const std::optional<std::string> problem = kelvinProblem(static_cast<double>(kelvin)))
        throw UsageProblem(std::string(what) + ": " + *problem);
    return static_cast<int>(kelvin);
}

// The settings night's values ask for; the temperature, where none is
// given, is filled in from the current settings by the command.
NightLightSettings nightSettingsAsked(NightRequest& n)
{
    NightLightSettings s;
    std::string reason;
    n.temperatureGiven = !n.temperature.empty() || (!n.value.empty() && n.value != "off");
    if (!n.temperature.empty())
        s.kelvin = kelvinAsked(n.temperature, "--temperature");
    if (n.value == "off") {
        s.mode = NightLightSettings::Mode::Off;
    } else if (!n.value.empty()) {
        s.mode = NightLightSettings::Mode::Always;
        s.kelvin = kelvinAsked(n.value, "KELVIN");
    } else if (!n.from.empty()) {
        s.mode = NightLightSettings::Mode::Times;
        if (!parseTimeOfDay(n.from, s.fromMinute, reason))
            throw UsageProblem("--from: " + reason);
        if (!parseTimeOfDay(n.to, s.toMinute, reason))
            throw UsageProblem("--to: " + reason);
    } else {
        s.mode = NightLightSettings::Mode::Location;
        if (!parseLocation(n.location, s.latitude, s.longitude, reason))
            throw UsageProblem("--location: " + reason);
    }
    // In the words the window refuses them with.
    if (const std::optional<std::string> problem = nightLightSettingsProblem(s))
        throw UsageProblem(*problem);
    return s;
}

CLI::App* addCommand(CLI::App& program, const Command& texts, Run& run, std::function<int()> body)
{
    CLI::App* command = program.add_subcommand(std::string(texts.name), std::string(texts.summary));
    command->set_help_all_flag();
    command->callback([&run, &texts, body = std::move(body)] {
        run.unwritten = texts.unwritten;
        run.status = body();
    });
    return command;
}

// Declares every command with its arguments and options, or only `only`,
// when it names one. The tool runs once per question and each declaration
// costs memory to be touched at every start: a run that is not asking for
// the help of all commands declares its own command alone.
void declare(CLI::App& program, Requests& r, Run& run, UsageProblems& p, std::ostream& out, std::ostream& err,
             std::string_view only)
{
    const auto declared = [only](const Command& command) { return only.empty() || command.name == only; };
    program.formatter(std::make_shared<HelpFormat>());
    program.set_help_flag("-h,--help", std::string(kHelpOption));
    program.set_help_all_flag("--help-all", std::string(kHelpAllOption));
    program.set_version_flag("--version", std::string(kProgram) + " " + kVersion, std::string(kVersionOption));
    program.require_subcommand(0, 1);
    // CLI11 takes "/name" for an option on Windows; there it is as often a
    // path ("/tmp/out.csv" under Wine, MSYS), and the tool's options are the
    // same everywhere.
    program.allow_windows_style_options(false);

    if (declared(kShow)) {
        CLI::App* show = addCommand(program, kShow, run, [&] { return showCommand(r.show, out, err); });
        flagOption(*show, "--json", r.show.json, kJsonOption);
        // A profile or an output, one of the two.
        CLI::App* source = show->add_option_group("source");
        valueOption(p, *source, "PROFILE", r.show.profile, kProfileArgument);
        valueOption(p, *source, "--output", r.show.output, kShowOutputOption, kNameValue);
        source->require_option(1);
    }

    if (declared(kExport)) {
        CLI::App* exporting = addCommand(program, kExport, run, [&] {
            ExportRequest& e = r.exports;
            if (!e.output.empty() && e.files.size() != 1)
                throw UsageProblem(kExportOutputTakes);
            if (e.output.empty() && e.folder.empty() && e.files.size() != 2)
                throw UsageProblem(kExportTakes);
            e.format.encoding = r.encoding == kEncodings[1] ? ExportEncoding::Utf8 : ExportEncoding::Utf16le;
            e.format.calibration = r.format == kFormats[1];
            return exportCommand(e, out, err);
        });
        valuesOption(p, *exporting, "FILES", r.exports.files, kExportFilesArgument)->required();
        choiceOption(p, *exporting, "--encoding", r.encoding, kEncodingOption, kEncodings);
        choiceOption(p, *exporting, "--format", r.format, kFormatOption, kFormats);
        CLI::Option* to = valueOption(p, *exporting, "--to", r.exports.folder, kToOption, kDirValue);
        valueOption(p, *exporting, "--output", r.exports.output, kShowOutputOption, kNameValue)->excludes(to);
    }

    if (declared(kDiff)) {
        CLI::App* diff = addCommand(program, kDiff, run, [&] {
            r.diff.sides = sidesInOrder(*program.get_subcommand(std::string(kDiff.name)), r);
            if (r.diff.sides.size() != 2)
                throw UsageProblem(kDiffTakes);
            return diffCommand(r.diff, out, err);
        });
        flagOption(*diff, "--json", r.diff.json, kJsonOption);
        // The one option meant to be given twice: each --output takes one name.
        valuesOption(p, *diff, kDiffOutput, r.diffOutputs, kDiffOutputOption)
            ->type_name(kNameValue)
            ->allow_extra_args(false);
        valuesOption(p, *diff, kDiffFile, r.diffFiles, kCalibrationArgument);
    }

    if (declared(kDisplays)) {
        CLI::App* displays = addCommand(program, kDisplays, run, [&] { return displaysCommand(r.displays, out, err); });
        CLI::Option* json = flagOption(*displays, "--json", r.displays.json, kDisplaysJsonOption);
        flagOption(*displays, "--names", r.displays.names, kNamesOption)->excludes(json);
    }

    if (declared(kVerify)) {
        CLI::App* verify = addCommand(program, kVerify, run, [&] { return verifyCommand(r.verify, out, err); });
        valueOption(p, *verify, "PROFILE", r.verify.profile, kProfileArgument)->required();
        valueOption(p, *verify, "--output", r.verify.output, kOnlyOutputOption, kNameValue);
    }

    if (declared(kApply)) {
        CLI::App* apply = addCommand(program, kApply, run, [&] { return applyCommand(r.apply, out, err); });
        valueOption(p, *apply, "PROFILE", r.apply.profile, kProfileArgument)->required();
        valueOption(p, *apply, "--output", r.apply.output, kOnlyOutputOption, kNameValue);
    }

    if (declared(kReset)) {
        CLI::App* reset = addCommand(program, kReset, run, [&] { return resetCommand(r.reset, out, err); });
        valueOption(p, *reset, "--output", r.reset.output, kOnlyOutputOption, kNameValue);
    }

    if (declared(kAssign)) {
        CLI::App* assign = addCommand(program, kAssign, run, [&] {
            if (r.assign.remove == !r.assign.profile.empty())
                throw UsageProblem(kAssignTakes);
            return assignCommand(r.assign, out, err);
        });
        valueOption(p, *assign, "PROFILE", r.assign.profile, kProfileArgument);
        valueOption(p, *assign, "--output", r.assign.output, kAssignOutputOption, kNameValue)->required();
        flagOption(*assign, "--remove", r.assign.remove, kRemoveOption);
    }

    if (declared(kKeep)) {
        CLI::App* keep = addCommand(program, kKeep, run, [&] {
            if (!(r.intervalSeconds >= 0.001 && r.intervalSeconds <= 3600))
                throw UsageProblem(kIntervalRange);
            r.keep.interval = std::chrono::milliseconds(static_cast<long long>(r.intervalSeconds * 1000 + 0.5));
            return keepCommand(r.keep, out, err);
        });
        // The one other option meant to be given more than once.
        CLI::Option* keptOutputs = valuesOption(p, *keep, "--output", r.keep.outputs, kKeepOutputOption)
                                       ->type_name(kNameValue)
                                       ->allow_extra_args(false);
        // Read before the parser converts it, which would say so in words
        // of its own.
        CLI::Option* interval =
            keep->add_option("--interval", r.intervalSeconds, std::string(kIntervalOption))->type_name(kSecondsValue);
        p.check(*interval, rules::number);
        CLI::Option* install = flagOption(*keep, "--install", r.keep.install, kInstallOption);
        CLI::Option* uninstall = flagOption(*keep, "--uninstall", r.keep.uninstall, kUninstallOption);
        install->excludes(uninstall)->excludes(keptOutputs)->excludes(interval);
        uninstall->excludes(keptOutputs)->excludes(interval);
    }

    if (declared(kNight)) {
        CLI::App* night = addCommand(program, kNight, run, [&] {
            NightRequest& n = r.night;
            const bool times = !n.from.empty() || !n.to.empty();
            if (times && n.from.empty())
                throw UsageProblem(kNightToWithoutFrom);
            if (times && n.to.empty())
                throw UsageProblem(kNightFromWithoutTo);
            if (!n.temperature.empty() && !times && n.location.empty())
                throw UsageProblem(n.value.empty() ? kNightTemperatureAlone : kNightTakes);
            if ((times && !n.location.empty()) || (!n.value.empty() && (times || !n.location.empty())))
                throw UsageProblem(kNightTakes);
            if (!n.value.empty() || times || !n.location.empty())
                n.settings = nightSettingsAsked(n);
            return nightCommand(n, out, err);
        });
        valueOption(p, *night, "KELVIN", r.night.value, kNightArgument)->type_name("KELVIN|off");
        valueOption(p, *night, "--from", r.night.from, kFromOption, kTimeValue);
        valueOption(p, *night, "--to", r.night.to, kNightToOption, kTimeValue);
        valueOption(p, *night, "--location", r.night.location, kLocationOption, kLocationValue);
        valueOption(p, *night, "--temperature", r.night.temperature, kTemperatureOption, kKelvinValue);
    }

    if (declared(kHelp)) {
        // `help [COMMAND]`: not listed (an empty group hides it).
        CLI::App* help = addCommand(program, kHelp, run, [&] {
            const CLI::App* topic = r.helpTopic.empty() ? &program : program.get_subcommand(r.helpTopic);
            out << program.get_formatter()->make_help(topic, {}, CLI::AppFormatMode::Normal);
            return 0;
        });
        help->group("");
        std::vector<std::string> topics;
        for (const Command* command : kCommands)
            topics.emplace_back(command->name);
        p.check(*help->add_option("COMMAND", r.helpTopic, std::string(kHelpTopic)), rules::oneOf(std::move(topics)));
    }
}

// "rampolo-cli: <problem>", then the usage of the command it concerns.
std::string usageFailure(std::string_view problem, const CLI::App& where)
{
    std::string text = std::string(kProgram) + ": " + std::string(problem) + "\n" + usageText(where);
    if (where.get_parent())
        text += "Run '" + std::string(kProgram) + " " + where.get_name() + " --help' for its options.\n";
    return text;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CLI::App program(kDescription, kProgram);
    Requests requests;
    Run run;
    UsageProblems problems;
    // Every command for the help of them all (an option first, `help`, or no
    // command at all); the command asked for alone otherwise.
    const std::string_view first = args.empty() ? std::string_view() : std::string_view(args[0]);
    const bool oneCommand = first != kHelp.name && commandTexts(first);
    declare(program, requests, run, problems, out, err, oneCommand ? first : std::string_view());
    const auto selected = [&program]() -> const CLI::App& {
        const std::vector<CLI::App*> commands = program.get_subcommands();
        return commands.empty() ? program : *commands.front();
    };
    const std::string_view last = args.empty() ? std::string_view() : std::string_view(args.back());
    program.failure_message([&](const CLI::App*, const CLI::Error& error) {
        return usageFailure(problems.describe(selected(), error, last), selected());
    });
    try {
        // CLI11 takes the arguments last first.
        program.parse(std::vector<std::string>(args.rbegin(), args.rend()));
        if (program.get_subcommands().empty()) {
            err << usageFailure(kNoCommand, program);
            return 2;
        }
    } catch (const CLI::CallForHelp&) {
        run.unwritten = kHelp.unwritten;
        out << selected().help();
    } catch (const CLI::CallForAllHelp&) {
        run.unwritten = kHelp.unwritten;
        out << program.help("", CLI::AppFormatMode::All);
    } catch (const CLI::CallForVersion& version) {
        run.unwritten = kVersionUnwritten;
        out << version.what() << "\n";
    } catch (const CLI::ParseError& error) {
        program.exit(error, out, err);
        return 2;
    }
    // A full disk or a closed pipe is the command's failure too.
    if (!finishStandardOutput(out, run.unwritten, err))
        return std::max(run.status, 1);
    return run.status;
}

} // namespace rampolo
