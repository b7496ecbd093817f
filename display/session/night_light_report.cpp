#include "night_light_report.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "durable_file.h"
#include "file_access.h"
#include "keeper_lock.h"
#include "night_light.h"
#include "user_folders.h"
#include "utf8_path.h"
#include "whole_file.h"

namespace rampolo::display {

namespace {

using Json = nlohmann::json;

constexpr std::uint64_t kMaxFileBytes = 1024 * 1024;

long thisProcess()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

// The session's runtime folder; on Windows, which has none, the
// configuration folder, where the report's process id keeps it honest.
std::optional<std::filesystem::path> reportPath()
{
#ifndef _WIN32
    if (const std::optional<std::filesystem::path> runtime = userRuntimeFolder())
        return *runtime / "rampolo-night-light.json";
    return std::nullopt;
#endif
    std::filesystem::path folder;
    std::string reason;
    if (!userConfigFolder(folder, reason))
        return std::nullopt;
    return folder / "rampolo" / "night-light-applied.json";
}

bool kelvinIn(const Json& object, const char* key, int& kelvin)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return false;
    const long long k = it->get<long long>();
    if (kelvinProblem(static_cast<double>(k)))
        return false;
    kelvin = static_cast<int>(k);
    return true;
}

} // namespace

const AppliedNightLight* NightLightReport::find(const std::string& output) const
{
    for (const AppliedNightLight& o : outputs)
        if (o.output == output)
            return &o;
    return nullptr;
}

std::string twoNightLightsText(const AppliedNightLight& applied)
{
    if (!applied.leftAlone || !applied.otherNightLight)
        return {};
    const std::string& other = *applied.otherNightLight;
    return "two night lights want this output: turn off " + (other.empty() ? "the other program's" : other + "'s") +
           " to have Rampolo's with the calibration, or Rampolo's with rampolo-cli night off";
}

int NightLightReport::shownKelvin(const std::string& output) const
{
    const AppliedNightLight* applied = find(output);
    if (!applied)
        for (const AppliedNightLight& o : switchedOff)
            if (o.output == output)
                applied = &o;
    return applied && !applied->leftAlone ? applied->kelvin : kNoNightLight;
}

std::string nightLightReportText(const NightLightReport& report)
{
    const auto list = [](const std::vector<AppliedNightLight>& applied) {
        Json outputs = Json::array();
        for (const AppliedNightLight& o : applied) {
            Json output = {{"output", o.output}, {"kelvin", o.kelvin}, {"target", o.target}, {"leftAlone", o.leftAlone}};
            if (o.otherNightLight)
                output["otherNightLight"] = *o.otherNightLight;
            outputs.push_back(std::move(output));
        }
        return outputs;
    };
    Json json = {{"pid", report.pid}, {"settings", report.settings}, {"outputs", list(report.outputs)}};
    if (!report.switchedOff.empty())
        json["switchedOff"] = list(report.switchedOff);
    return json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool parseNightLightReport(std::string_view text, NightLightReport& report, std::string& reason)
try {
    const Json json = Json::parse(text, nullptr, false);
    NightLightReport r;
    if (json.is_discarded() || !json.is_object()) {
        reason = "it is not a JSON object";
        return false;
    }
    const auto pid = json.find("pid");
    const auto settings = json.find("settings");
    const auto outputs = json.find("outputs");
    if (pid == json.end() || !pid->is_number_integer() || settings == json.end() || !settings->is_string() ||
        outputs == json.end() || !outputs->is_array()) {
        reason = "\"pid\", \"settings\" or \"outputs\" is missing or not of its kind";
        return false;
    }
    r.pid = pid->get<long>();
    r.settings = settings->get<std::string>();
    const auto read = [&](const Json& list, std::vector<AppliedNightLight>& into) {
        for (const Json& o : list) {
            AppliedNightLight applied;
            const auto name = o.is_object() ? o.find("output") : o.end();
            if (!o.is_object() || name == o.end() || !name->is_string() || !kelvinIn(o, "kelvin", applied.kelvin) ||
                !kelvinIn(o, "target", applied.target)) {
                reason = "an output is not {\"output\", \"kelvin\", \"target\"} with temperatures from 1000 to 10000";
                return false;
            }
            const auto leftAlone = o.find("leftAlone");
            applied.leftAlone = leftAlone != o.end() && leftAlone->is_boolean() && leftAlone->get<bool>();
            if (const auto other = o.find("otherNightLight"); other != o.end() && other->is_string())
                applied.otherNightLight = other->get<std::string>();
            applied.output = name->get<std::string>();
            into.push_back(std::move(applied));
        }
        return true;
    };
    if (!read(*outputs, r.outputs))
        return false;
    // Written only by keepers that know it; absent, none is switched off.
    if (const auto off = json.find("switchedOff"); off != json.end()) {
        if (!off->is_array()) {
            reason = "\"switchedOff\" is not a list";
            return false;
        }
        if (!read(*off, r.switchedOff))
            return false;
    }
    report = std::move(r);
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

bool writeNightLightReport(const NightLightReport& report, std::string& reason)
try {
    const std::optional<std::filesystem::path> path = reportPath();
    if (!path) {
        reason = "there is no folder to tell other programs what the night light applies";
        return false;
    }
    NightLightReport mine = report;
    mine.pid = thisProcess();
    std::error_code error;
    std::filesystem::create_directories(path->parent_path(), error);
    const WriteResult written = writeFileDurably(*path, nightLightReportText(mine));
    if (!written) {
        reason = utf8String(*path) + ": " + written.reason;
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

void removeNightLightReport()
{
    if (const std::optional<std::filesystem::path> path = reportPath())
        removeFile(*path);
}

std::optional<NightLightReport> keeperNightLight()
try {
    const std::optional<KeeperLock::Running> keeper = KeeperLock::running();
    const std::optional<std::filesystem::path> path = reportPath();
    if (!keeper || !path)
        return std::nullopt;
    std::string text, reason;
    NightLightReport report;
    if (!readWholeFile(*path, kMaxFileBytes, "larger than 1 MiB, more than any report", text, reason) ||
        !parseNightLightReport(text, report, reason) || report.pid != keeper->pid)
        return std::nullopt;
    return report;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

std::optional<NightLightReport> lastNightLightReport()
try {
    const std::optional<std::filesystem::path> path = reportPath();
    std::string text, reason;
    NightLightReport report;
    if (!path || !readWholeFile(*path, kMaxFileBytes, "larger than 1 MiB, more than any report", text, reason) ||
        !parseNightLightReport(text, report, reason))
        return std::nullopt;
    return report;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

int shownKelvin(const std::optional<NightLightReport>& report, const std::string& output)
{
    return report ? report->shownKelvin(output) : kNoNightLight;
}

std::map<std::string, int> shownNightLight()
{
    std::map<std::string, int> shown;
    if (const std::optional<NightLightReport> report = keeperNightLight())
        for (const auto* list : {&report->switchedOff, &report->outputs})
            for (const AppliedNightLight& o : *list)
                shown[o.output] = report->shownKelvin(o.output);
    return shown;
}

std::function<int(const std::string& output)> nightLightAsker()
{
    return [shown = std::optional<std::map<std::string, int>>()](const std::string& output) mutable {
        if (!shown)
            shown = shownNightLight();
        const auto it = shown->find(output);
        return it == shown->end() ? kNoNightLight : it->second;
    };
}

} // namespace rampolo::display
