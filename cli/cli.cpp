#include "cli.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>

#include "csv_export.h"
#include "durable_batch.h"
#include "messages.h"
#include "number_format.h"
#include "profile_loading.h"
#include "table_text.h"
#include "version.h"

namespace rampolo {

namespace {

constexpr const char* kUsage = "Usage: rampolo-cli show [--json] PROFILE\n"
                               "       rampolo-cli export [--encoding E] PROFILE OUT.csv   (OUT - writes to standard output)\n"
                               "       rampolo-cli export [--encoding E] --to DIR PROFILE...\n"
                               "       rampolo-cli --help | --version\n";

constexpr const char* kHelpCommands =
    "Commands:\n"
    "  show PROFILE            the 256 rows of the calibration table and the gammas at index 128\n"
    "  show --json PROFILE     the same as one JSON object\n"
    "  export PROFILE OUT.csv  the CSV export file (UTF-16LE); OUT - writes it to standard output\n"
    "  export --to DIR PROFILE...\n"
    "                          DIR/VCGT_values_<title>.csv for each profile\n"
    "  --encoding utf-16le     the CSV file as documented (the default, as the desktop program writes it)\n"
    "  --encoding utf-8        the same text as UTF-8, which spreadsheets open as it is\n\n"
    "Exit status: 0 success, 1 a profile or file failed, 2 usage error.\n";

constexpr std::string_view kNotAFolder = "not a folder";
constexpr std::string_view kNameTaken = " was already written by an earlier profile of this run";
constexpr std::string_view kStdoutFailed =
    "-: The VCGT values could not be exported, standard output could not be written.";
// The tool's other words are the core's (messages.h): one text per failure.

int usageError(std::ostream& err, std::string_view problem)
{
    err << "rampolo-cli: " << problem << "\n" << kUsage;
    return 2;
}

// The line a failure gets on standard error: "path: text (reason)".
std::string failureLine(std::string_view path, std::string_view text, std::string_view reason)
{
    return std::string(path) + ": " + oneLine(text, reason);
}

bool loadOrReport(const std::filesystem::path& path, VcgtTable& table, std::string& failure,
                  LoadDetails* details = nullptr)
{
    const LoadResult result = load(path, table, details);
    if (!result)
        failure = failureLine(path.string(), loadFailureText(result.outcome), result.reason);
    return static_cast<bool>(result);
}

bool loadOrReport(const std::filesystem::path& path, VcgtTable& table, std::ostream& err,
                  LoadDetails* details = nullptr)
{
    std::string failure;
    if (loadOrReport(path, table, failure, details))
        return true;
    err << failure << "\n";
    return false;
}

std::string writeFailureLine(std::string_view path, const WriteResult& result)
{
    return failureLine(path, writeFailureText(result.error), result.reason);
}

void printTable(const VcgtTable& table, std::ostream& out)
{
    std::array<std::array<std::string, kColumnCount>, VcgtTable::kEntries> rows;
    std::array<std::size_t, kColumnCount> width{};
    for (int k = 0; k < kColumnCount; ++k)
        width[k] = std::string_view(kTableColumns[k].heading).size();
    for (int i = 0; i < VcgtTable::kEntries; ++i) {
        for (int k = 0; k < kColumnCount; ++k) {
            char buf[kMaxCellChars];
            std::string cell(buf, writeCell(buf, table, i, k, CellStyle::Plain));
            width[k] = std::max(width[k], cell.size());
            rows[i][k] = std::move(cell);
        }
    }
    auto emit = [&](auto cellAt) {
        std::string line;
        for (std::size_t k = 0; k < width.size(); ++k) {
            const std::string_view cell = cellAt(k);
            if (k > 0)
                line += "  ";
            line.append(width[k] - cell.size(), ' ');
            line += cell;
        }
        line += '\n';
        out << line;
    };
    emit([&](std::size_t k) { return std::string_view(kTableColumns[k].heading); });
    for (const auto& row : rows)
        emit([&](std::size_t k) { return std::string_view(row[k]); });
    out << "\nGamma [128]";
    for (const Channel c : kChannels)
        out << "  " << kChannelNames[c] << " " << table.midpointText(c);
    out << "\n";
}

// JSON strings carry UTF-8; bytes of a path that are not valid UTF-8 become
// U+FFFD so the output stays valid JSON.
void appendJsonString(std::string& out, std::string_view s)
{
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool valid = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (valid && len == 3) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            valid = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (valid && len == 4) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            valid = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (valid) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

void appendDecimal(std::string& out, unsigned v)
{
    char buf[16];
    out.append(buf, writeDecimal(buf, v));
}

void appendNumber(std::string& out, double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void printJson(const std::filesystem::path& path, const VcgtTable& table, const LoadDetails& details, std::ostream& out)
{
    std::string json = "{\"path\": ";
    appendJsonString(json, path.string());
    const VcgtForm& form = details.form;
    if (form.type == VcgtForm::Type::Table) {
        json += ", \"form\": {\"type\": \"table\", \"channels\": ";
        appendDecimal(json, static_cast<unsigned>(form.channels));
        json += ", \"entries\": ";
        appendDecimal(json, static_cast<unsigned>(form.entries));
        json += ", \"entrySize\": ";
        appendDecimal(json, static_cast<unsigned>(form.entrySize));
        json += "}";
    } else {
        json += ", \"form\": {\"type\": \"formula\"";
        for (const Channel c : kChannels) {
            json += ", \"";
            json += kChannelNames[c];
            json += "\": {\"gamma\": ";
            appendNumber(json, form.formula[c].gamma);
            json += ", \"min\": ";
            appendNumber(json, form.formula[c].min);
            json += ", \"max\": ";
            appendNumber(json, form.formula[c].max);
            json += "}";
        }
        json += "}";
    }
    auto channels = [&](const char* key, auto element) {
        json += ", \"";
        json += key;
        json += "\": {";
        for (const Channel c : kChannels) {
            json += c != Red ? ", \"" : "\"";
            json += kChannelNames[c];
            json += "\": [";
            for (int i = 0; i < VcgtTable::kEntries; ++i) {
                if (i)
                    json += ", ";
                element(c, i);
            }
            json += "]";
        }
        json += "}";
    };
    channels("values", [&](int c, int i) { appendDecimal(json, table.value(c, i)); });
    // An entry without a gamma (the table's "---") is null.
    channels("gamma", [&](int c, int i) {
        if (!table.hasGamma(c, i)) {
            json += "null";
            return;
        }
        char buf[kMaxCellChars];
        json.append(buf, writeHundredthsFixed(buf, table.gammaHundredths(c, i)));
    });
    json += ", \"midpoint\": {";
    for (const Channel c : kChannels) {
        json += c != Red ? ", \"" : "\"";
        json += kChannelNames[c];
        json += "\": ";
        if (table.gammaHundredths(c, VcgtTable::kMidpointIndex) < 0)
            json += "null";
        else
            appendJsonString(json, table.midpointText(c));
    }
    json += "}}\n";
    out << json;
}

int show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (args[i].size() > 1 && args[i][0] == '-')
            return usageError(err, "unknown option " + args[i]);
        else
            paths.push_back(args[i]);
    }
    if (paths.size() != 1)
        return usageError(err, "show takes one profile");
    VcgtTable table;
    LoadDetails details;
    if (!loadOrReport(paths[0], table, err, &details))
        return 1;
    if (json)
        printJson(paths[0], table, details, out);
    else
        printTable(table, out);
    return 0;
}

int exportOne(const std::string& profile, const std::string& target, ExportEncoding encoding, std::ostream& out,
              std::ostream& err)
{
    VcgtTable table;
    if (!loadOrReport(profile, table, err))
        return 1;
    if (target == "-") {
        const std::string bytes = exportBytes(table, encoding);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            err << kStdoutFailed << "\n";
            return 1;
        }
        return 0;
    }
    const WriteResult result = writeExport(target, table, encoding);
    if (!result) {
        err << writeFailureLine(target, result) << "\n";
        return 1;
    }
    return 0;
}

int exportMany(const std::filesystem::path& folder, const std::vector<std::string>& profiles, ExportEncoding encoding,
               std::ostream& err)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        err << folder.string() << ": " << kNotAFolder << "\n";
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
    std::vector<std::filesystem::path> targets;
    for (std::size_t first = 0; first < profiles.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, profiles.size() - first);
        failures.assign(count, {});
        targets.assign(count, {});
        for (std::size_t k = 0; k < count; ++k) {
            const std::string& profile = profiles[first + k];
            const std::string name = suggestedExportName(std::filesystem::path(profile).stem().string()) + ".csv";
            if (taken.count(name)) {
                failures[k] = profile + ": " + name + std::string(kNameTaken);
                continue;
            }
            if (!loadOrReport(profile, table, failures[k]))
                continue;
            targets[k] = folder / name;
            const WriteResult staged = batch.add(targets[k], exportBytes(table, encoding), k);
            if (staged)
                taken.insert(name);
            else
                failures[k] = profile + ": " + writeFailureLine(targets[k].string(), staged);
        }
        for (const auto& [k, result] : batch.finish())
            failures[k] = profiles[first + k] + ": " + writeFailureLine(targets[k].string(), result);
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
    ExportEncoding encoding = ExportEncoding::Utf16le;
    bool encodingGiven = false;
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
    if (toFolder) {
        if (rest.empty())
            return usageError(err, "export --to needs at least one profile");
        return exportMany(folder, rest, encoding, err);
    }
    if (rest.size() != 2)
        return usageError(err, "export takes a profile and an output file");
    return exportOne(rest[0], rest[1], encoding, out, err);
}

} // namespace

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
    if (command == "show")
        return show(args, out, err);
    if (command == "export")
        return exportCommand(args, out, err);
    return usageError(err, "unknown command " + command);
}

} // namespace rampolo
