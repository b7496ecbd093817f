/*
 * Carries the keeper's account of who holds each output's ramp to other processes, as one JSON
 * file in the runtime directory. On the way out heldRampsText makes the text and writeHeldRamps
 * stores it; on the way in keeperHeldRamps reads the file, has parseHeldRamps check it, and
 * accepts it only if it matches the keeper now running. Both directions share one table of holder
 * words and one of channel names, so a change to either changes the file format.
 */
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

// None unless XDG_RUNTIME_DIR is an absolute path: an empty or relative value is treated like an
// unset one.
std::optional<std::filesystem::path> reportPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return std::nullopt;
    return std::filesystem::path(runtime) / "rampolo-held.json";
}

// Fills `held` as it goes, so after a false it may hold the outputs read before the bad one;
// parseHeldRamps clears it then. One bad output rejects the whole report.
bool parseJson(const Json& json, HeldRamps& held)
{
    if (!json.is_object() || !json["pid"].is_number_integer() || !json["compositor"].is_string() ||
        !json["outputs"].is_array())
        return false;
    held.pid = json["pid"].get<long>();
    held.compositor = json["compositor"].get<std::string>();
    for (const Json& o : json["outputs"]) {
        if (!o.is_object() || !o["name"].is_string() || !o["holder"].is_string() || !o["entries"].is_number_integer())
            return false;
        HeldOutput output;
        output.name = o["name"].get<std::string>();
        const auto holder = o["holder"].get<std::string>();
        const auto* known = std::find_if(std::begin(kHolderKeys), std::end(kHolderKeys),
                                         [&](const HolderKey& k) { return holder == k.key; });
        if (known == std::end(kHolderKeys))
            return false;
        output.holder = known->holder;
        const auto entries = o["entries"].get<long long>();
        // Zero stands for an output without a ramp; otherwise 2 to 65536 entries, so 1 is refused.
        // The check comes before the narrowing to int.
        if (entries != 0 && (entries < 2 || entries > kMostEntries))
            return false;
        output.rampSize = static_cast<int>(entries);
        // A ramp's values go with the holder Rampolo and no other: Rampolo without them is
        // refused, and so is another holder with them.
        if (!o.contains("ramp") || o["ramp"].is_null()) {
            if (output.holder == RampHolder::Rampolo)
                return false;
        } else {
            const Json& ramp = o["ramp"];
            if (!ramp.is_object() || output.holder != RampHolder::Rampolo)
                return false;
            VideoRamp values;
            for (const Channel c : kChannels) {
                const Json& channel = ramp[kChannelKeys[c]];
                // With 256 entries, red, green and blue must each list exactly 256 numbers.
                if (!channel.is_array() || channel.size() != static_cast<std::size_t>(output.rampSize))
                    return false;
                for (const Json& v : channel) {
                    // The parser stores whole numbers from zero up as unsigned, so -1 and 1.5 fail
                    // here. The range is checked at 64 bits because 65536 cut to 16 bits would
                    // become 0.
                    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 65535)
                        return false;
                    values.channels[c].push_back(static_cast<std::uint16_t>(v.get<std::uint64_t>()));
                }
            }
            if (!values.valid())
                return false;
            output.ramp = std::move(values);
        }
        held.outputs.push_back(std::move(output));
    }
    return true;
}

} // namespace

// The first output of that name, or null. The pointer leads into `outputs` and lasts only until
// that vector changes.
const HeldOutput* HeldRamps::find(const std::string& name) const
{
    for (const HeldOutput& o : outputs)
        if (o.name == name)
            return &o;
    return nullptr;
}

// Writes what it is given without checking it: a ramp set beside a holder other than Rampolo makes
// a text that parseHeldRamps refuses. An output without a ramp gets a null.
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
    // One line of text. Bytes that are not UTF-8 are replaced, where the default handler would
    // throw, so such a name reads back altered.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool parseHeldRamps(std::string_view text, HeldRamps& held)
try {
    held = HeldRamps();
    // Malformed text gives a discarded value here instead of an exception; the handlers below
    // serve what is thrown later.
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !parseJson(json, held)) {
        held = HeldRamps();
        return false;
    }
    return true;
} catch (const nlohmann::json::exception&) {
    held = HeldRamps();
    return false;
} catch (const std::bad_alloc&) {
    held = HeldRamps();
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

// None when no keeper runs, when the caller is itself the keeper, or when the report is unusable.
// The process number in the file must equal the running keeper's, so a report left behind by an
// earlier one is not taken for current, and the compositor must be the one asked about.
std::optional<HeldRamps> keeperHeldRamps(const std::string& compositor)
try {
    const std::optional<KeeperLock::Running> keeper = KeeperLock::running();
    const std::optional<std::filesystem::path> path = reportPath();
    if (!keeper || keeper->pid == static_cast<long>(getpid()) || !path)
        return std::nullopt;
    std::string reason;
    const std::unique_ptr<ReadOnlyFile> file = ReadOnlyFile::open(*path, reason);
    // The size is checked before the buffer is allocated to fit it.
    if (!file || file->size() > kMaxFileBytes)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(file->size()), '\0');
    // An empty file skips the read and then fails as JSON, which also gives none.
    if (!text.empty() && !file->readAt(text.data(), text.size(), 0))
        return std::nullopt;
    HeldRamps held;
    if (!parseHeldRamps(text, held) || held.pid != keeper->pid || held.compositor != compositor)
        return std::nullopt;
    return held;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

} // namespace rampolo::display
