#include "monitor_assignments.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "durable_file.h"
#include "file_access.h"
#include "utf8_path.h"
#include "whole_file.h"
#include "user_folders.h"
#include "utf8_text.h"

namespace rampolo::display {

namespace {

using Json = nlohmann::ordered_json;

// Far more than any number of monitors needs; a larger file is not read.
constexpr std::uint64_t kMaxFileBytes = 16u * 1024 * 1024;

bool isUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string hexBytes(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool fromHex(std::string_view hex, std::string& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int high = hexDigit(hex[k]), low = hexDigit(hex[k + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

// An optional text member: absent is empty, anything but a string is wrong.
bool optionalText(const Json& monitor, const char* key, std::string& value)
{
    const auto found = monitor.find(key);
    if (found == monitor.end())
        return true;
    if (!found->is_string())
        return false;
    value = found->get<std::string>();
    return true;
}

bool readMonitor(const std::string& id, const Json& monitor, MonitorAssignment& assignment, std::string& reason)
{
    const std::string which = "monitor \"" + id + "\": ";
    if (!monitor.is_object()) {
        reason = which + "not an object";
        return false;
    }
    std::string path;
    if (const auto bytes = monitor.find("profileBytes"); bytes != monitor.end()) {
        if (!bytes->is_string() || !fromHex(bytes->get<std::string>(), path)) {
            reason = which + "\"profileBytes\" is not a string of pairs of hexadecimal digits";
            return false;
        }
    } else if (const auto profile = monitor.find("profile"); profile != monitor.end() && profile->is_string()) {
        path = profile->get<std::string>();
    } else {
        reason = which + "\"profile\" is missing or not a string";
        return false;
    }
    assignment.profile = utf8Path(path);
    if (!assignment.profile.is_absolute()) {
        reason = which + "the profile's path is not absolute";
        return false;
    }
    for (const auto& [key, field] :
         {std::pair{"name", &assignment.monitorName}, std::pair{"lastOutput", &assignment.lastOutput}}) {
        if (!optionalText(monitor, key, *field)) {
            reason = which + "\"" + key + "\" is not a string";
            return false;
        }
    }
    return true;
}

// The path without "." and "..": "/home/u/bad/../prof/dell.icc" is kept as
// "/home/u/prof/dell.icc". Where a symbolic link to a folder elsewhere comes
// before a "..", taking both away would name another file than the one the
// system opens: there the file's own path, links resolved, is kept.
std::filesystem::path normalised(const std::filesystem::path& absolute)
{
    const std::filesystem::path lexical = absolute.lexically_normal();
    if (lexical.native() == absolute.native())
        return absolute;
    std::error_code error;
    if (!std::filesystem::exists(absolute, error) || std::filesystem::equivalent(lexical, absolute, error))
        return lexical;
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute : real;
}

} // namespace

bool MonitorAssignments::parse(std::string_view text, MonitorAssignments& assignments, std::string& reason)
try {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::parse_error& error) {
        reason = "not valid JSON (at byte " + std::to_string(error.byte) + ")";
        return false;
    }
    const auto monitors = json.is_object() ? json.find("monitors") : json.end();
    if (monitors == json.end() || !monitors->is_object()) {
        reason = "no object \"monitors\" in a JSON object";
        return false;
    }
    MonitorAssignments read;
    for (const auto& [id, monitor] : monitors->items()) {
        MonitorAssignment assignment;
        if (!readMonitor(id, monitor, assignment, reason))
            return false;
        read.byMonitor_[id] = std::move(assignment);
    }
    assignments = std::move(read);
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

std::string MonitorAssignments::text() const
{
    Json monitors = Json::object();
    for (const auto& [id, assignment] : byMonitor_) {
        Json monitor;
        const std::string path = utf8String(assignment.profile);
        // Written with U+FFFD where its bytes are not UTF-8 (below), for
        // people; "profileBytes" keeps the bytes themselves.
        monitor["profile"] = path;
        if (!isUtf8(path))
            monitor["profileBytes"] = hexBytes(path);
        monitor["name"] = assignment.monitorName;
        monitor["lastOutput"] = assignment.lastOutput;
        monitors[id] = std::move(monitor);
    }
    Json json;
    json["monitors"] = std::move(monitors);
    return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool MonitorAssignments::set(const Output& output, const std::filesystem::path& profile, std::string& reason)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(profile, error);
    if (error) {
        reason = "the current folder is unknown (" + error.message() + ")";
        return false;
    }
    byMonitor_[output.monitorId] = {normalised(absolute), output.monitorName, output.name};
    return true;
}

bool MonitorAssignments::remove(const std::string& monitorId) { return byMonitor_.erase(monitorId) > 0; }

const MonitorAssignment* MonitorAssignments::find(const std::string& monitorId) const
{
    const auto found = byMonitor_.find(monitorId);
    return found == byMonitor_.end() ? nullptr : &found->second;
}

bool assignmentsFile(std::filesystem::path& file, std::string& reason)
{
    if (!userConfigFolder(file, reason))
        return false;
    file /= std::filesystem::path("rampolo") / "assignments.json";
    return true;
}

bool readAssignments(const std::filesystem::path& file, MonitorAssignments& assignments, std::string& reason)
try {
    const std::string where = utf8String(file) + ": ";
    if (!pathState(file).exists) {
        assignments = MonitorAssignments();
        return true;
    }
    std::string text;
    if (!readWholeFile(file, kMaxFileBytes, "larger than 16 MiB, more than any list of monitors", text, reason)) {
        reason = where + reason;
        return false;
    }
    if (!MonitorAssignments::parse(text, assignments, reason)) {
        reason = where + reason;
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

bool writeAssignments(const std::filesystem::path& file, const MonitorAssignments& assignments, std::string& reason)
try {
    return writeUserFile(file, assignments.text(), reason);
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

std::optional<AssignedProfile> profileToKeep(VideoCard& card, const Output& output,
                                             const MonitorAssignments& assignments)
{
    if (const MonitorAssignment* assigned = assignments.find(output.monitorId)) {
        AssignedProfile profile;
        profile.source = kRampoloAssignment;
        profile.path = assigned->profile.string();
        return profile;
    }
    return card.assignedProfile(output);
}

MonitorAssignments currentAssignments()
{
    MonitorAssignments assignments;
    std::filesystem::path file;
    std::string reason;
    if (!assignmentsFile(file, reason) || !readAssignments(file, assignments, reason))
        return {};
    return assignments;
}

} // namespace rampolo::display
