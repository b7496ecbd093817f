#include "held_ramps.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "durable_file.h"
#include "file_access.h"
#include "keeper_lock.h"
#include "user_folders.h"
#include "whole_file.h"

namespace rampolo::display {

namespace {

using Json = nlohmann::ordered_json;

// A few outputs of 65536 entries at most, as decimal numbers.
constexpr std::uint64_t kMaxFileBytes = 16u * 1024 * 1024;
constexpr int kMostEntries = 65536;
constexpr const char* kChannelKeys[kChannelCount] = {"red", "green", "blue"};

struct HolderKey {
    RampHolder holder;
    const char* key;
};
constexpr HolderKey kHolderKeys[] = {
    {RampHolder::Nobody, "nobody"},
    {RampHolder::Rampolo, "rampolo"},
    {RampHolder::AnotherProgram, "another program"},
    {RampHolder::AnotherProgramOrNoGamma, "another program or no gamma"},
};

std::optional<std::filesystem::path> reportPath()
{
    const std::optional<std::filesystem::path> runtime = userRuntimeFolder();
    if (!runtime)
        return std::nullopt;
    return *runtime / "rampolo-held.json";
}

// The member `key` of `object` when it is there and of the kind `is` tells;
// null otherwise. operator[] on a const object may not be asked for a key it
// lacks (undefined behaviour), and the file is another process's word.
const Json* member(const Json& object, const char* key, bool (Json::*is)() const noexcept)
{
    const auto found = object.find(key);
    return found != object.end() && ((*found).*is)() ? &*found : nullptr;
}

std::string lacks(const std::string& where, const char* key, const char* kind)
{
    return where + "has no \"" + key + "\" that is " + kind;
}

bool parseOutput(const Json& o, const std::string& where, HeldOutput& output, std::string& reason)
{
    const Json* name = o.is_object() ? member(o, "name", &Json::is_string) : nullptr;
    if (!name) {
        reason = o.is_object() ? lacks(where, "name", "a string") : where + "is not an object";
        return false;
    }
    output.name = name->get<std::string>();
    const std::string at = where + "(" + output.name + ") ";
    const Json* holder = member(o, "holder", &Json::is_string);
    const Json* entries = member(o, "entries", &Json::is_number_integer);
    if (!holder || !entries) {
        reason = !holder ? lacks(at, "holder", "a string") : lacks(at, "entries", "a whole number");
        return false;
    }
    const auto holderKey = holder->get<std::string>();
    const auto* known = std::find_if(std::begin(kHolderKeys), std::end(kHolderKeys),
                                     [&](const HolderKey& k) { return holderKey == k.key; });
    if (known == std::end(kHolderKeys)) {
        reason = at + "names a holder nobody knows: \"" + holderKey + "\"";
        return false;
    }
    output.holder = known->holder;
    const auto size = entries->get<long long>();
    if (size != 0 && (size < 2 || size > kMostEntries)) {
        reason = at + "has " + std::to_string(size) + " entries: a ramp has 0 or 2 to " +
                 std::to_string(kMostEntries);
        return false;
    }
    output.rampSize = static_cast<int>(size);
    const auto ramp = o.find("ramp");
    if (ramp == o.end() || ramp->is_null()) {
        if (output.holder == RampHolder::Rampolo) {
            reason = at + "is held by Rampolo but has no ramp";
            return false;
        }
        return true;
    }
    if (!ramp->is_object() || output.holder != RampHolder::Rampolo) {
        reason = !ramp->is_object() ? at + "has a ramp that is not an object"
                                    : at + "has a ramp but is not held by Rampolo";
        return false;
    }
    VideoRamp values;
    for (const Channel c : kChannels) {
        const Json* channel = member(*ramp, kChannelKeys[c], &Json::is_array);
        if (!channel || channel->size() != static_cast<std::size_t>(output.rampSize)) {
            reason = at + "has no " + kChannelKeys[c] + " channel of " + std::to_string(output.rampSize) +
                     " values";
            return false;
        }
        for (const Json& v : *channel) {
            if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 65535) {
                reason = at + "has a " + kChannelKeys[c] + " value that is not a whole number from 0 to 65535";
                return false;
            }
            values.channels[c].push_back(static_cast<std::uint16_t>(v.get<std::uint64_t>()));
        }
    }
    if (!values.valid()) {
        reason = at + "has a ramp whose channels differ in length";
        return false;
    }
    output.ramp = std::move(values);
    return true;
}

bool parseJson(const Json& json, HeldRamps& held, std::string& reason)
{
    if (!json.is_object()) {
        reason = "it is not a JSON object";
        return false;
    }
    const Json* pid = member(json, "pid", &Json::is_number_integer);
    const Json* compositor = member(json, "compositor", &Json::is_string);
    const Json* outputs = member(json, "outputs", &Json::is_array);
    if (!pid || !compositor || !outputs) {
        reason = !pid          ? lacks("it ", "pid", "a whole number")
                 : !compositor ? lacks("it ", "compositor", "a string")
                               : lacks("it ", "outputs", "a list");
        return false;
    }
    held.pid = pid->get<long>();
    held.compositor = compositor->get<std::string>();
    for (std::size_t i = 0; i < outputs->size(); ++i) {
        HeldOutput output;
        if (!parseOutput((*outputs)[i], "output " + std::to_string(i + 1) + " ", output, reason))
            return false;
        held.outputs.push_back(std::move(output));
    }
    return true;
}

} // namespace

const HeldOutput* HeldRamps::find(const std::string& name) const
{
    for (const HeldOutput& o : outputs)
        if (o.name == name)
            return &o;
    return nullptr;
}

std::string heldRampsText(const HeldRamps& held)
{
    Json outputs = Json::array();
    for (const HeldOutput& o : held.outputs) {
        const auto* known = std::find_if(std::begin(kHolderKeys), std::end(kHolderKeys),
                                         [&](const HolderKey& k) { return o.holder == k.holder; });
        Json ramp = nullptr;
        if (o.ramp) {
            ramp = Json::object();
            for (const Channel c : kChannels)
                ramp[kChannelKeys[c]] = o.ramp->channels[c];
        }
        outputs.push_back({{"name", o.name},
                           {"holder", known == std::end(kHolderKeys) ? "nobody" : known->key},
                           {"entries", o.rampSize},
                           {"ramp", std::move(ramp)}});
    }
    const Json json = {{"pid", held.pid}, {"compositor", held.compositor}, {"outputs", std::move(outputs)}};
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool parseHeldRamps(std::string_view text, HeldRamps& held, std::string& reason)
try {
    held = HeldRamps();
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded())
        reason = "it is not JSON";
    else if (parseJson(json, held, reason))
        return true;
    held = HeldRamps();
    return false;
} catch (const nlohmann::json::exception& e) {
    held = HeldRamps();
    reason = e.what();
    return false;
} catch (const std::bad_alloc&) {
    held = HeldRamps();
    reason = systemErrorText(ENOMEM);
    return false;
}

bool writeHeldRamps(std::string_view text, std::string& reason)
try {
    const std::optional<std::filesystem::path> path = reportPath();
    if (!path) {
        reason = "XDG_RUNTIME_DIR is not set, so there is no place to tell other programs what the keeper holds";
        return false;
    }
    const WriteResult written = writeFileDurably(*path, text);
    if (!written) {
        reason = path->string() + ": " + written.reason;
        return false;
    }
    return true;
} catch (const std::bad_alloc&) {
    reason = systemErrorText(ENOMEM);
    return false;
}

void removeHeldRamps()
{
    if (const std::optional<std::filesystem::path> path = reportPath())
        removeFile(*path);
}

std::optional<HeldRamps> keeperHeldRamps(const std::string& compositor, std::string* problem)
try {
    const std::optional<KeeperLock::Running> keeper = KeeperLock::running();
    const std::optional<std::filesystem::path> path = reportPath();
    if (!keeper || keeper->pid == static_cast<long>(getpid()) || !path)
        return std::nullopt;
    std::string reason;
    std::string text;
    if (!readWholeFile(*path, kMaxFileBytes, "larger than 16 MiB, more than any report", text, reason))
        return std::nullopt;
    HeldRamps held;
    if (!parseHeldRamps(text, held, reason)) {
        if (problem)
            *problem = path->string() + ": " + reason;
        return std::nullopt;
    }
    if (held.pid != keeper->pid || held.compositor != compositor)
        return std::nullopt;
    return held;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

} // namespace rampolo::display
