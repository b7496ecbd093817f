#include "cli.h"
#include "cli_output.h"
#include "diff_command.h"
#include "video_card_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "csv_export.h"
#include "durable_batch.h"
#include "messages.h"
#include "number_format.h"
#include "profile_loading.h"
#include "table_text.h"
#include "utf8_path.h"
#include "version.h"

namespace rampolo {

namespace {

constexpr const char* kUsage =
    "Usage: rampolo-cli show [--json] PROFILE | show [--json] --output NAME\n"
    "       rampolo-cli export [--encoding E] PROFILE OUT.csv   (OUT - writes to standard output)\n"
    "       rampolo-cli export [--encoding E] --output NAME OUT.csv\n"
    "       rampolo-cli export --format cal SOURCE OUT.cal   (SOURCE a profile or a .cal file)\n"
    "       rampolo-cli export [--encoding E] --to DIR PROFILE...\n"
    "       rampolo-cli diff [--json] A B   (each a profile, a .cal file or --output NAME)\n"
    "       rampolo-cli displays [--json]\n"
    "       rampolo-cli verify PROFILE [--output NAME]\n"
    "       rampolo-cli apply PROFILE [--output NAME] | reset [--output NAME]\n"
    "       rampolo-cli --help | --version\n";

constexpr const char* kHelpCommands =
    "Commands:\n"
    "  show PROFILE            the 256 rows of the calibration table and the gammas at index 128\n"
    "  show --json PROFILE     the same as one JSON object\n"
    "  export PROFILE OUT.csv  the CSV export file (UTF-16LE); OUT - writes it to standard output\n"
    "  export --to DIR PROFILE...\n"
    "                          DIR/VCGT_values_<title>.csv for each profile\n"
    "  --encoding utf-16le     the CSV file as documented (the default, as the desktop program writes it)\n"
    "  --encoding utf-8        the same text as UTF-8, which spreadsheets open as it is\n"
    "  --format cal            an Argyll calibration file (.cal) of the table instead of the CSV file\n"
    "Everything that takes a profile also takes a .cal file.\n\n"
    "The video card (the X server DISPLAY names):\n"
    "  displays                each connected output: ramp size, its ramp against its assigned profile\n"
    "  show --output NAME      the ramp loaded in that output, as a table (export --output: as a file)\n"
    "  verify PROFILE          the profile's calibration against each output's loaded ramp (or --output NAME);\n"
    "                          exit 0 when every one is identical or loaded (within 1/255)\n"
    "  apply PROFILE           load the profile's calibration (every output, or --output NAME), read it back\n"
    "  reset                   load the linear ramp, read it back\n"
    "                          Loaded ramps last until the next login or loader run.\n\n"
    "Exit status: 0 success, 1 a profile or file failed, 2 usage error.\n";

constexpr std::string_view kNotAFolder = "not a folder";
constexpr std::string_view kNameTaken = " was already written by an earlier profile of this run";
constexpr std::string_view kStdoutFailed =
    "-: The VCGT values could not be exported, standard output could not be written.";
// The tool's other words are the core's (messages.h): one text per failure.

int show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::vector<std::string> paths;
    std::string output;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (args[i] == "--output" && i + 1 < args.size() && output.empty())
            output = args[++i];
        else if (args[i].size() > 1 && args[i][0] == '-')
            return usageError(err, "unknown option " + args[i]);
        else
            paths.push_back(args[i]);
    }
    if (!output.empty()) {
        if (!paths.empty())
            return usageError(err, "show takes a profile or --output NAME, not both");
        return showOutputCommand(output, json, out, err);
    }
    if (paths.size() != 1)
        return usageError(err, "show takes one profile");
    VcgtTable table;
    LoadDetails details;
    if (!loadOrReport(paths[0], table, err, &details))
        return 1;
    if (json)
        printJson(paths[0], table, formJson(details.form), out);
    else
        printTable(table, out);
    return 0;
}

int exportOne(const std::string& profile, const std::string& target, const FileFormat& format, std::ostream& out,
              std::ostream& err)
{
    VcgtTable table;
    if (!loadOrReport(profile, table, err))
        return 1;
    if (target == "-") {
        const std::string bytes = fileBytes(table, format, utf8String(utf8Path(profile).stem()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            err << kStdoutFailed << "\n";
            return 1;
        }
        return 0;
    }
    const WriteResult result = writeFile(target, table, format, utf8String(utf8Path(profile).stem()));
    if (!result) {
        err << writeFailureLine(target, result) << "\n";
        return 1;
    }
    return 0;
}

int exportMany(const std::string& folderName, const std::vector<std::string>& profiles, const FileFormat& format,
               std::ostream& err)
{
    std::error_code ec;
    const std::filesystem::path folder = utf8Path(folderName);
    if (!std::filesystem::is_directory(folder, ec)) {
        err << folderName << ": " << kNotAFolder << "\n";
        return 1;
    }
    // Profiles go in chunks: each chunk's files are flushed together, then
    // its failures are printed in the profiles' order, so memory stays the
    // same however many profiles there are.
    constexpr std::size_t kChunk = 256;
    int status = 0;
    std::set<std::string> taken;
    VcgtTable table;
    DurableBatch batch(systemFileOps(), kChunk);
    std::vector<std::string> failures;
    std::vector<std::string> targets;
    for (std::size_t first = 0; first < profiles.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, profiles.size() - first);
        failures.assign(count, {});
        targets.assign(count, {});
        for (std::size_t k = 0; k < count; ++k) {
            const std::string& profile = profiles[first + k];
            const std::string title = utf8String(utf8Path(profile).stem());
            const std::string name = suggestedExportName(title) + format.extension();
            if (taken.count(name)) {
                failures[k] = profile + ": " + name + std::string(kNameTaken);
                continue;
            }
            if (!loadOrReport(profile, table, failures[k]))
                continue;
            targets[k] = utf8String(folder / utf8Path(name));
            const WriteResult staged = batch.add(utf8Path(targets[k]), fileBytes(table, format, title), k);
            if (staged)
                taken.insert(name);
            else
                failures[k] = profile + ": " + writeFailureLine(targets[k], staged);
        }
        for (const auto& [k, result] : batch.finish())
            failures[k] = profiles[first + k] + ": " + writeFailureLine(targets[k], result);
        for (const std::string& line : failures)
            if (!line.empty()) {
                err << line << "\n";
                status = 1;
            }
    }
    return status;
}

int exportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string folder;
    bool toFolder = false;
    FileFormat format;
    ExportEncoding& encoding = format.encoding;
    bool encodingGiven = false;
    bool formatGiven = false;
    std::string output;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--encoding") {
            if (encodingGiven || i + 1 >= args.size())
                return usageError(err, "--encoding takes utf-16le or utf-8");
            encodingGiven = true;
            const std::string& name = args[++i];
            if (name == "utf-8")
                encoding = ExportEncoding::Utf8;
            else if (name != "utf-16le")
                return usageError(err, "--encoding takes utf-16le or utf-8, not " + name);
        } else if (args[i] == "--format") {
            if (formatGiven || i + 1 >= args.size())
                return usageError(err, "--format takes csv or cal");
            formatGiven = true;
            const std::string& name = args[++i];
            if (name == "cal")
                format.calibration = true;
            else if (name != "csv")
                return usageError(err, "--format takes csv or cal, not " + name);
        } else if (args[i] == "--output") {
            if (!output.empty() || i + 1 >= args.size())
                return usageError(err, "--output takes an output's name");
            output = args[++i];
        } else if (args[i] == "--to") {
            if (toFolder || i + 1 >= args.size())
                return usageError(err, "--to takes one folder");
            toFolder = true;
            folder = args[++i];
        } else if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return usageError(err, "unknown option " + args[i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    if (!output.empty()) {
        if (toFolder || rest.size() != 1)
            return usageError(err, "export --output NAME takes one output file");
        return exportOutputCommand(output, rest[0], format, out, err);
    }
    if (toFolder) {
        if (rest.empty())
            return usageError(err, "export --to needs at least one profile");
        return exportMany(folder, rest, format, err);
    }
    if (rest.size() != 2)
        return usageError(err, "export takes a profile and an output file");
    return exportOne(rest[0], rest[1], format, out, err);
}

} // namespace

int usageError(std::ostream& err, std::string_view problem)
{
    err << "rampolo-cli: " << problem << "\n" << kUsage;
    return 2;
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return usageError(err, "no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << "rampolo-cli - " << kDescription << "\n\n" << kHelpCommands << "\n" << kUsage;
        return 0;
    }
    if (command == "--version") {
        out << "rampolo-cli " << kVersion << "\n";
        return 0;
    }
    using Command = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);
    static constexpr std::pair<std::string_view, Command> kCommands[] = {
        {"show", &show},        {"export", &exportCommand}, {"displays", &displaysCommand}, {"verify", &verifyCommand},
        {"diff", &diffCommand}, {"apply", &applyCommand},   {"reset", &resetCommand},
    };
    for (const auto& [name, run] : kCommands)
        if (command == name)
            return run(args, out, err);
    return usageError(err, "unknown command " + command);
}

} // namespace rampolo
