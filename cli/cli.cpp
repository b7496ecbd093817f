// rampolo-cli's command line, declared with CLI11: one subcommand per
// command with its options, its help and its callback. The rules every
// command keeps (a value given once, never empty) are declared on the
// options; what the parser cannot declare is checked in the callback before
// the command runs.
#include "cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <functional>

#include "cli_texts.h"
#include "commands.h"
#include "help_format.h"
#include "standard_output.h"
#include "version.h"

namespace rampolo {

namespace {

using namespace cli_texts;

// A usage problem found after parsing; reported like the parser's own.
struct UsageProblem : CLI::ParseError {
    explicit UsageProblem(std::string_view problem)
        : CLI::ParseError("UsageProblem", std::string(problem), CLI::ExitCodes::ValidationError)
    {}
};

const CLI::Validator& notEmpty()
{
    static const CLI::Validator validator(
        [](const std::string& value) { return value.empty() ? std::string(kEmptyValue) : std::string(); }, "");
    return validator;
}

// A value option or an argument: given once (CLI11's rule for a single
// value), never empty.
CLI::Option* valueOption(CLI::App& command, const char* name, std::string& value, std::string_view help,
                         const char* valueName = "")
{
    CLI::Option* option = command.add_option(name, value, std::string(help))->check(notEmpty());
    if (*valueName)
        option->type_name(valueName);
    return option;
}

// A value from a fixed set, shown as "{a,b}".
template <std::size_t N>
CLI::Option* choiceOption(CLI::App& command, const char* name, std::string& value, std::string_view help,
                          const std::array<std::string_view, N>& choices)
{
    std::string shown;
    for (const std::string_view choice : choices)
        shown.append(shown.empty() ? "{" : ",").append(choice);
    return command.add_option(name, value, std::string(help))
        ->check(CLI::IsMember(std::vector<std::string>(choices.begin(), choices.end())).description(""))
        ->type_name(shown + "}");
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

// Declares every command; the arguments and options only of `only`, when it
// names one. CLI11 spends microseconds on each option it is given, and the
// tool runs once per question: a run that is not asking for the help of all
// commands declares those of its own command alone.
void declare(CLI::App& program, Requests& r, Run& run, std::ostream& out, std::ostream& err, std::string_view only)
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

    CLI::App* show = addCommand(program, kShow, run, [&] { return showCommand(r.show, out, err); });
    if (declared(kShow)) {
        flagOption(*show, "--json", r.show.json, kJsonOption);
        // A profile or an output, one of the two.
        CLI::App* source = show->add_option_group("source");
        valueOption(*source, "PROFILE", r.show.profile, kProfileArgument);
        valueOption(*source, "--output", r.show.output, kShowOutputOption, kNameValue);
        source->require_option(1);
    }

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
    if (declared(kExport)) {
        exporting->add_option("FILES", r.exports.files, std::string(kExportFilesArgument))
            ->required()
            ->check(notEmpty());
        choiceOption(*exporting, "--encoding", r.encoding, kEncodingOption, kEncodings);
        choiceOption(*exporting, "--format", r.format, kFormatOption, kFormats);
        CLI::Option* to = valueOption(*exporting, "--to", r.exports.folder, kToOption, kDirValue);
        valueOption(*exporting, "--output", r.exports.output, kShowOutputOption, kNameValue)->excludes(to);
    }

    CLI::App* diff = addCommand(program, kDiff, run, [&] {
        r.diff.sides = sidesInOrder(*program.get_subcommand(std::string(kDiff.name)), r);
        if (r.diff.sides.size() != 2)
            throw UsageProblem(kDiffTakes);
        return diffCommand(r.diff, out, err);
    });
    if (declared(kDiff)) {
        flagOption(*diff, "--json", r.diff.json, kJsonOption);
        // The one option meant to be given twice: each --output takes one name.
        diff->add_option(kDiffOutput, r.diffOutputs, std::string(kDiffOutputOption))
            ->type_name(kNameValue)
            ->allow_extra_args(false)
            ->check(notEmpty());
        diff->add_option(kDiffFile, r.diffFiles, std::string(kCalibrationArgument))->check(notEmpty());
    }

    CLI::App* displays = addCommand(program, kDisplays, run, [&] { return displaysCommand(r.displays, out, err); });
    if (declared(kDisplays)) {
        CLI::Option* json = flagOption(*displays, "--json", r.displays.json, kDisplaysJsonOption);
        flagOption(*displays, "--names", r.displays.names, kNamesOption)->excludes(json);
    }

    CLI::App* verify = addCommand(program, kVerify, run, [&] { return verifyCommand(r.verify, out, err); });
    if (declared(kVerify)) {
        valueOption(*verify, "PROFILE", r.verify.profile, kProfileArgument)->required();
        valueOption(*verify, "--output", r.verify.output, kOnlyOutputOption, kNameValue);
    }

    CLI::App* apply = addCommand(program, kApply, run, [&] { return applyCommand(r.apply, out, err); });
    if (declared(kApply)) {
        valueOption(*apply, "PROFILE", r.apply.profile, kProfileArgument)->required();
        valueOption(*apply, "--output", r.apply.output, kOnlyOutputOption, kNameValue);
    }

    CLI::App* reset = addCommand(program, kReset, run, [&] { return resetCommand(r.reset, out, err); });
    if (declared(kReset)) {
        valueOption(*reset, "--output", r.reset.output, kOnlyOutputOption, kNameValue);
    }

    CLI::App* assign = addCommand(program, kAssign, run, [&] {
        if (r.assign.remove == !r.assign.profile.empty())
            throw UsageProblem(kAssignTakes);
        return assignCommand(r.assign, out, err);
    });
    if (declared(kAssign)) {
        valueOption(*assign, "PROFILE", r.assign.profile, kProfileArgument);
        valueOption(*assign, "--output", r.assign.output, kAssignOutputOption, kNameValue)->required();
        flagOption(*assign, "--remove", r.assign.remove, kRemoveOption);
    }

    CLI::App* keep = addCommand(program, kKeep, run, [&] {
        if (!(r.intervalSeconds >= 0.001 && r.intervalSeconds <= 3600))
            throw UsageProblem(kIntervalRange);
        r.keep.interval = std::chrono::milliseconds(static_cast<long long>(r.intervalSeconds * 1000 + 0.5));
        return keepCommand(r.keep, out, err);
    });
    if (declared(kKeep)) {
        // The one other option meant to be given more than once.
        CLI::Option* keptOutputs = keep->add_option("--output", r.keep.outputs, std::string(kKeepOutputOption))
                                       ->type_name(kNameValue)
                                       ->allow_extra_args(false)
                                       ->check(notEmpty());
        CLI::Option* interval =
            keep->add_option("--interval", r.intervalSeconds, std::string(kIntervalOption))->type_name(kSecondsValue);
        CLI::Option* install = flagOption(*keep, "--install", r.keep.install, kInstallOption);
        CLI::Option* uninstall = flagOption(*keep, "--uninstall", r.keep.uninstall, kUninstallOption);
        install->excludes(uninstall)->excludes(keptOutputs)->excludes(interval);
        uninstall->excludes(keptOutputs)->excludes(interval);
    }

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
    help->add_option("COMMAND", r.helpTopic, std::string(kHelpTopic))->check(CLI::IsMember(topics));
}

// The problem to report for a parse that failed. An argument nothing took
// comes first: an unknown option explains a missing value better than the
// missing value does.
std::string problemOf(const CLI::ParseError& error, const CLI::App& where)
{
    const std::vector<std::string> extra = where.remaining();
    if (extra.empty()) {
        // CLI11's words for two cases, in plainer ones: "--output: At Most 1
        // required but received 2" and "Could not convert: --interval = abc".
        const std::string what = error.what();
        const std::size_t atMost = what.find(": At Most 1 required");
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && atMost != std::string::npos)
            return what.substr(0, atMost) + std::string(kGivenTwice);
        constexpr std::string_view kConvert = "Could not convert: ";
        const std::size_t equals = what.find(" = ");
        if (dynamic_cast<const CLI::ConversionError*>(&error) && what.rfind(kConvert, 0) == 0 &&
            equals != std::string::npos)
            return what.substr(kConvert.size(), equals - kConvert.size()) + ": " + what.substr(equals + 3) +
                   std::string(kNotANumber);
        return what;
    }
    const std::string& first = extra.front();
    if (first.size() > 1 && first[0] == '-')
        return std::string(kUnknownOption) + first;
    if (!where.get_parent())
        return std::string(kUnknownCommand) + first;
    return std::string(kUnexpectedArgument) + first;
}

int usageError(std::ostream& err, std::string_view problem, const CLI::App& where)
{
    err << kProgram << ": " << problem << "\n" << usageText(where);
    if (where.get_parent())
        err << "Run '" << kProgram << " " << where.get_name() << " --help' for its options.\n";
    return 2;
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    CLI::App program(kDescription, kProgram);
    Requests requests;
    Run run;
    // Every command's options for the help of them all (an option first,
    // `help`, or no command at all); the command's own otherwise.
    const std::string_view first = args.empty() ? std::string_view() : std::string_view(args[0]);
    const bool oneCommand = first != kHelp.name && commandTexts(first);
    declare(program, requests, run, out, err, oneCommand ? first : std::string_view());
    const auto selected = [&program]() -> const CLI::App& {
        const std::vector<CLI::App*> commands = program.get_subcommands();
        return commands.empty() ? program : *commands.front();
    };
    try {
        // CLI11 takes the arguments last first.
        program.parse(std::vector<std::string>(args.rbegin(), args.rend()));
        if (program.get_subcommands().empty())
            return usageError(err, kNoCommand, program);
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
        return usageError(err, problemOf(error, selected()), selected());
    }
    // A full disk or a closed pipe is the command's failure too.
    if (!finishStandardOutput(out, run.unwritten, err))
        return std::max(run.status, 1);
    return run.status;
}

} // namespace rampolo
