#include "mhc2_element.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "file_access.h"
#include "icc_profile.h"

namespace rampolo {

namespace {

// 'MHC2', 4 reserved bytes, the entry count, the minimum and peak luminance,
// then the offsets of the matrix and the red, green and blue LUTs.
constexpr std::size_t kHeaderBytes = 36;
constexpr std::size_t kCountAt = 8;
constexpr std::size_t kMinLuminanceAt = 12;
constexpr std::size_t kPeakLuminanceAt = 16;
constexpr std::size_t kMatrixOffsetAt = 20;
constexpr std::size_t kLutOffsetsAt = 24;
constexpr std::size_t kMatrixBytes = 12 * 4;
// A LUT: 'sf32', 4 reserved bytes, then its entries.
constexpr std::size_t kLutHeaderBytes = 8;

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Exact: every s15Fixed16 value is a double with room to spare.
double s15Fixed16(const std::uint8_t* p) { return static_cast<std::int32_t>(be32(p)) / 65536.0; }

// Whether `length` bytes from `offset` lie within `size`, without computing
// offset + length, which a declared offset near 2^32 would wrap.
bool fits(std::size_t size, std::uint32_t offset, std::size_t length)
{
    return offset <= size && length <= size - offset;
}

Mhc2Result refused(std::string reason) { return {Mhc2Outcome::Refused, std::move(reason), {}}; }

} // namespace

Mhc2Result readMhc2Element(std::span<const std::uint8_t> element)
{
    if (element.size() < kHeaderBytes)
        return refused("the MHC2 element is shorter than its header");
    const std::uint8_t* data = element.data();
    if (be32(data) != kMhc2Signature)
        return refused("the MHC2 element's type is not 'MHC2'");
    const std::uint32_t entries = be32(data + kCountAt);
    if (entries > Mhc2Element::kMostEntries)
        return refused("the MHC2 element's entry count " + std::to_string(entries) + " is more than 4096");
    if (entries != 0 && entries < Mhc2Element::kFewestEntries)
        return refused("the MHC2 element's entry count " + std::to_string(entries) + " is fewer than 2");

    Mhc2Element read;
    read.minLuminance = s15Fixed16(data + kMinLuminanceAt);
    read.peakLuminance = s15Fixed16(data + kPeakLuminanceAt);
    if (const std::uint32_t at = be32(data + kMatrixOffsetAt); at != 0) {
        if (!fits(element.size(), at, kMatrixBytes))
            return refused("the MHC2 element's matrix runs past its end");
        std::array<double, 12> matrix{};
        for (std::size_t k = 0; k < matrix.size(); ++k)
            matrix[k] = s15Fixed16(data + at + 4 * k);
        read.matrix = matrix;
    }
    // With no entries the LUTs change nothing, and their offsets point at
    // nothing that is read.
    if (entries == 0)
        return {Mhc2Outcome::Read, {}, std::move(read)};
    for (const Channel c : kChannels) {
        const std::string name = std::string("the MHC2 element's ") + kChannelNames[c] + " LUT";
        const std::uint32_t at = be32(data + kLutOffsetsAt + 4 * static_cast<std::size_t>(c));
        if (!fits(element.size(), at, kLutHeaderBytes + 4 * std::size_t{entries}))
            return refused(name + " runs past its end");
        if (std::memcmp(data + at, "sf32", 4) != 0)
            return refused(name + " does not start with sf32");
        const std::uint8_t* values = data + at + kLutHeaderBytes;
        std::vector<double>& lut = read.luts[c];
        lut.resize(entries);
        for (std::uint32_t j = 0; j < entries; ++j)
            lut[j] = s15Fixed16(values + 4 * std::size_t{j});
    }
    return {Mhc2Outcome::Read, {}, std::move(read)};
}

Mhc2Result readProfileMhc2(std::span<const std::uint8_t> profile)
try {
    std::string reason;
    const std::unique_ptr<IccProfile> opened = IccProfile::openMemory(profile, reason);
    if (!opened)
        return refused(std::move(reason));
    if (!opened->hasTag(kMhc2Signature)) {
        // Listed but lying outside the file is a damaged profile, not one
        // without the element.
        if (std::string damage = opened->unreadableTagReason(kMhc2Signature); !damage.empty())
            return refused(std::move(damage));
        return {Mhc2Outcome::NoElement, "the profile has no 'MHC2' tag", {}};
    }
    // LittleCMS keeps only tags that lie within the file; the size is checked
    // again all the same before anything is allocated for it.
    const std::size_t size = opened->elementSize(kMhc2Signature);
    if (size > profile.size())
        return refused("the 'MHC2' element cannot be read from the file");
    std::vector<std::uint8_t> element(size);
    if (size != 0 && opened->readElement(kMhc2Signature, element) != size)
        return refused("the 'MHC2' element cannot be read from the file");
    return readMhc2Element(element);
} catch (const std::bad_alloc&) {
    return refused(systemErrorText(ENOMEM));
}

} // namespace rampolo
