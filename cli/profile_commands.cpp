// show and export: a profile's (or .cal file's) table as text, JSON or files.
#include "commands.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

#include "cli_json.h"
#include "durable_batch.h"
#include "file_access.h"
#include "utf8_path.h"
#include "video_card_commands.h"

namespace rampolo {

namespace {

constexpr std::string_view kNotAFolder = "not a folder";
// Starts with a space because it is appended to the file's name.
constexpr std::string_view kNameTaken = " was already written by an earlier profile of this run";

// Only the last extension goes: "a/desk.v2.icc" gives "desk.v2".
std::string titleOf(const std::string& profile) { return utf8String(utf8Path(profile).stem()); }

int exportOne(const std::string& profile, const std::string& target, const FileFormat& format, std::ostream& out,
              std::ostream& err)
{
    VcgtTable table;
    if (!loadOrReport(profile, table, err))
        return 1;
    // Exported over its own source, the profile would be gone.
    std::error_code ec;
    // equivalent compares the files themselves, so another spelling of the path or a link to the
    // source is caught as well. A target that does not exist yet makes it false, with any error
    // left in `ec`, and the export goes on.
    if (target != "-" && std::filesystem::equivalent(utf8Path(profile), utf8Path(target), ec)) {
        err << writeFailureLine(target, {WriteError::CouldNotReplace, "it is the file being exported"}) << "\n";
        return 1;
    }
    return writeTarget(target, table, format, titleOf(profile), out, err);
}

// One profile's failure does not stop the others; any failure makes the status 1.
int exportMany(const std::string& folderName, const std::vector<std::string>& profiles, const FileFormat& format,
               std::ostream& err)
{
    std::error_code ec;
    const std::filesystem::path folder = utf8Path(folderName);
    if (!std::filesystem::is_directory(folder, ec)) {
        // A folder that is not there, or cannot be looked at, says why.
        const bool systemSays = ec && ec.category() == std::generic_category();
        err << folderName << ": " << (systemSays ? systemErrorText(ec.value()) : std::string(kNotAFolder)) << "\n";
        return 1;
    }
    // Profiles go in chunks: each chunk's files are flushed together, then
    // its failures are printed in the profiles' order, so memory stays the
    // same however many profiles there are.
    constexpr std::size_t kChunk = 256;
    int status = 0;
    // Kept across chunks, since a/desk.icc and b/desk.icc give the same name however far apart
    // they stand in the list.
    std::set<std::string> taken;
    VcgtTable table;
    DurableBatch batch(systemFileOps(), kChunk);
    std::vector<std::string> failures;
    std::vector<std::string> targets;
    // 600 profiles make chunks of 256, 256 and 88.
    for (std::size_t first = 0; first < profiles.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, profiles.size() - first);
        failures.assign(count, {});
        targets.assign(count, {});
        for (std::size_t k = 0; k < count; ++k) {
            const std::string& profile = profiles[first + k];
            const std::string title = titleOf(profile);
            const std::string name = suggestedExportName(title) + format.extension();
            if (taken.count(name)) {
                failures[k] = profile + ": " + name + std::string(kNameTaken);
                continue;
            }
            if (!loadOrReport(profile, table, failures[k]))
                continue;
            targets[k] = utf8String(folder / utf8Path(name));
            // `k` travels with the file as its key, and finish() hands it back with the result. A
            // name is taken only once its file is accepted here, so a profile that fails before
            // that leaves the name free for a later one.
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

} // namespace

int showCommand(const ShowRequest& request, std::ostream& out, std::ostream& err)
{
    if (!request.output.empty())
        return showOutputCommand(request.output, request.json, out, err);
    VcgtTable table;
    LoadDetails details;
    if (!loadOrReport(request.profile, table, err, &details))
        return 1;
    if (request.json)
        out << jsonLine(tableJson(request.profile, table, formJson(details.form)));
    else
        printTable(table, out);
    return 0;
}

// What `files` holds depends on the request: with an output, the target first; with a folder,
// profiles alone; otherwise the profile and then the target. The indexes are not checked here, so
// the request must arrive with enough entries.
int exportCommand(const ExportRequest& request, std::ostream& out, std::ostream& err)
{
    if (!request.output.empty())
        return exportOutputCommand(request.output, request.files[0], request.format, out, err);
    if (!request.folder.empty())
        return exportMany(request.folder, request.files, request.format, err);
    return exportOne(request.files[0], request.files[1], request.format, out, err);
}

} // namespace rampolo
