#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "messages.h"
#include "vcgt_element.h"
#include "vcgt_table.h"

namespace rampolo {

enum class LoadOutcome { Loaded, OpenFailed, NoTag, ReadFailed };

constexpr std::uint32_t kVcgtSignature = 0x76636774; // 'vcgt'

inline constexpr const char* kOpenFailedText =
    "Could not open the selected Profile file!\nPlease select a different Profile...";
inline constexpr const char* kOpenFailedCaption = "Profile Open Error";
inline constexpr const char* kNoTagText = "Profile does not contain a VCGT tag!\nPlease select a different Profile...";
inline constexpr const char* kReadFailedText = "Could not read the VCGT tag data!\nPlease select a different Profile...";
inline constexpr const char* kTagErrorCaption = "Profile VCGT Tag Error";

// What a load found besides the values, for tooltips and the tool's JSON.
struct LoadDetails {
    VcgtForm form;
    std::string description;
};

// Reads the profile's vcgt tag into `table` and re-derives its gammas. Every
// failure is reported once through `messages` and leaves the table as it was.
LoadOutcome load(const std::filesystem::path& path, VcgtTable& table, MessageSink& messages,
                 LoadDetails* details = nullptr);
// The same from a profile's bytes.
LoadOutcome loadFromMemory(std::span<const std::uint8_t> bytes, VcgtTable& table, MessageSink& messages,
                           LoadDetails* details = nullptr);

// The text that `load` shows for an outcome (empty for Loaded).
const char* outcomeText(LoadOutcome outcome);

} // namespace rampolo
