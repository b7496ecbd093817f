#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace rampolo {

// Tag signatures the program reads.
inline constexpr std::uint32_t kVcgtSignature = 0x76636774;        // 'vcgt'
inline constexpr std::uint32_t kDescriptionSignature = 0x64657363; // 'desc'

// A colour profile opened read-only through LittleCMS, offering the four
// operations the loader needs. LittleCMS's own error messages are never
// printed; the first of them becomes the reason a profile was refused.
class IccProfile {
public:
    ~IccProfile();
    IccProfile(const IccProfile&) = delete;
    IccProfile& operator=(const IccProfile&) = delete;

    // Regular files only: folders, pipes and devices are refused before a
    // byte is read. Returns null when the file cannot be opened as a profile,
    // with the reason in `reason`: the system's words for a file that cannot
    // be opened, or what is wrong with one that is not a profile.
    static std::unique_ptr<IccProfile> openFile(const std::filesystem::path& path, std::string& reason);
    // The bytes must outlive nothing: LittleCMS keeps its own copy.
    static std::unique_ptr<IccProfile> openMemory(std::span<const std::uint8_t> bytes, std::string& reason);

    bool hasTag(std::uint32_t signature) const;
    // Why a tag the profile's tag table lists is not to be had (LittleCMS
    // passes over a tag whose element lies outside the file): the file cut
    // short, or the element past the size the header declares. Empty when
    // the table does not list it.
    std::string unreadableTagReason(std::uint32_t signature) const;
    // The tag element's size in bytes, 0 when it cannot be read.
    std::size_t elementSize(std::uint32_t signature) const;
    // Copies at most out.size() bytes of the element from its start; returns
    // how many were copied (0 on failure).
    std::size_t readElement(std::uint32_t signature, std::span<std::uint8_t> out) const;
    // The profile description ('desc'), empty when there is none.
    std::string description() const;

    // LittleCMS's handles; defined and used in icc_profile.cpp only.
    struct State;

private:
    explicit IccProfile(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace rampolo
