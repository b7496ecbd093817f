/*
 * Converts a raw vcgt element, table or formula, into the fixed buffer of three channels of 256
 * big-endian values. convertVcgtElement checks the header, picks a converter by the gamma type and
 * copies the results out once that converter returns an empty string. convertTable passes the
 * standard layout through unchanged and resamples other lengths, while convertFormula computes
 * each entry. Numbers are assembled byte by byte, so the host's byte order has no effect.
 */
#include "vcgt_element.h"

#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace rampolo {

namespace {

// The 12-byte header, then three 16-bit fields at 12, 14 and 16: channels, entries and entry size.
// Table data starts at 18.
constexpr std::size_t kTableHeader = 18;
// The 12-byte header, then three 4-byte numbers for each of three channels: 48 bytes.
constexpr std::size_t kFormulaBytes = 12 + 9 * 4;
// Adobe's old gamma tool declared one-byte entries but wrote 16-bit ones;
// such an element is exactly this long (LittleCMS reads it the same way).
constexpr std::size_t kAdobeQuirkSize = 1584;

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The cast to a signed number keeps negatives: 0xFFFF8000 is -0.5, and 0x00018000 is 1.5.
double s15Fixed16(const std::uint8_t* p) { return static_cast<std::int32_t>(be32(p)) / 65536.0; }

void putValue(VcgtTable::Buffer& buffer, int channel, int index, std::uint16_t v)
{
    // Two bytes per value, channel after channel: green's entry 2 starts at byte 2 * (256 + 2) =
    // 516.
    const std::size_t at = 2 * static_cast<std::size_t>(VcgtTable::kEntries * channel + index);
    buffer[at] = static_cast<std::uint8_t>(v >> 8);
    buffer[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::uint16_t formulaValue(const VcgtForm::Formula& f, int index)
{
    // With gamma 1, min 0 and max 0.5, entry 255 is 32767.5 and rounds to 32768. A negative gamma
    // makes entry 0 infinite, or NaN when min equals max; the tests below settle both before the
    // cast, which is undefined for values out of range.
    const double x = f.min + (f.max - f.min) * std::pow(index / 255.0, f.gamma);
    const double scaled = std::round(65535.0 * x);
    if (!(scaled > 0.0)) // also catches NaN
        return 0;
    if (scaled >= 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(scaled);
}

std::string convertTable(const std::uint8_t* data, std::size_t available, std::size_t elementSize,
                         VcgtTable::Buffer& buffer, VcgtForm& form)
{
    if (available < kTableHeader)
        return "the table's header is cut short (" + std::to_string(available) + " of 18 bytes)";
    const int channels = be16(data + 12);
    const int entries = be16(data + 14);
    int entrySize = be16(data + 16);
    if (channels != 1 && channels != 3)
        return "it declares " + std::to_string(channels) + " channels; a table has 1 or 3";
    if (entrySize != 1 && entrySize != 2)
        return "it declares " + std::to_string(entrySize) + "-byte entries; a table has 1 or 2";
    if (entries < 2)
        return "it declares " + std::to_string(entries) + " entries; a table needs at least 2";
    // Tested against the declared size, not the bytes at hand. It has to precede the size check
    // and the verbatim copy, which both rely on the corrected entry size: 1536 bytes of data
    // instead of 768.
    if (channels == 3 && entries == 256 && entrySize == 1 && elementSize == kAdobeQuirkSize) {
        entrySize = 2;
        form.adobeQuirk = true;
    }
    const std::size_t needed = static_cast<std::size_t>(channels) * entries * entrySize;
    // Cannot wrap below zero, as the header check above has passed. Bytes beyond what the table
    // needs are ignored.
    const std::size_t held = available - kTableHeader;
    if (held < needed)
        return "it holds " + std::to_string(held) + " bytes of table data, its header declares " +
               std::to_string(needed);

    form.type = VcgtForm::Type::Table;
    form.channels = channels;
    form.entries = entries;
    form.entrySize = entrySize;
    const std::uint8_t* table = data + kTableHeader;

    if (channels == 3 && entries == VcgtTable::kEntries && entrySize == 2) {
        // The standard form goes to the buffer byte for byte.
        std::memcpy(buffer.data(), table, VcgtTable::kBufferSize);
        form.converted = false;
        return {};
    }

    form.converted = true;
    std::vector<std::uint16_t> source(static_cast<std::size_t>(entries));
    for (int c = 0; c < kChannelCount; ++c) {
        // A single-channel table is read three times from the same place, giving red, green and
        // blue equal curves.
        const std::uint8_t* channel = table + static_cast<std::size_t>(channels == 1 ? 0 : c) * entries * entrySize;
        for (int j = 0; j < entries; ++j)
            source[j] = entrySize == 2 ? be16(channel + 2 * j) : static_cast<std::uint16_t>(channel[j] * 257);
        // t = i (n - 1) / 255, as for every change of length.
        std::array<std::uint16_t, VcgtTable::kEntries> sampled{};
        // A table that already has 256 entries comes through with its values unchanged, since each
        // sample then falls exactly on an entry.
        resampleLinear(source, sampled);
        for (int i = 0; i < VcgtTable::kEntries; ++i)
            putValue(buffer, c, i, sampled[i]);
    }
    return {};
}

std::string convertFormula(const std::uint8_t* data, std::size_t available, VcgtTable::Buffer& buffer, VcgtForm& form)
{
    if (available < kFormulaBytes)
        return "the formula is cut short (" + std::to_string(available) + " of 48 bytes)";
    form.type = VcgtForm::Type::Formula;
    form.channels = kChannelCount;
    form.entries = 0;
    form.entrySize = 0;
    form.converted = true;
    for (int c = 0; c < kChannelCount; ++c) {
        // Each channel takes 12 bytes, in the order of Formula's members: gamma, min, max. Green's
        // therefore start at byte 24.
        const std::uint8_t* p = data + 12 + 12 * c;
        form.formula[c] = {s15Fixed16(p), s15Fixed16(p + 4), s15Fixed16(p + 8)};
    }
    for (int c = 0; c < kChannelCount; ++c)
        for (int i = 0; i < VcgtTable::kEntries; ++i)
            putValue(buffer, c, i, formulaValue(form.formula[c], i));
    return {};
}

} // namespace

std::string convertVcgtElement(std::span<const std::uint8_t> element, std::size_t elementSize,
                               VcgtTable::Buffer& buffer, VcgtForm& form)
{
    // Whichever is smaller bounds the reads, so bytes past the element's declared end never count
    // as its data.
    const std::size_t available = std::min(element.size(), elementSize);
    if (available < 12)
        return "the element is " + std::to_string(available) + " bytes long, shorter than its 12-byte header";
    const std::uint8_t* data = element.data();
    if (std::memcmp(data, "vcgt", 4) != 0)
        return "the element's type is not 'vcgt'";

    // Convert into a scratch copy so that a refusal leaves the buffer as it was.
    VcgtTable::Buffer scratch = buffer;
    // Starts from the defaults, so a flag such as adobeQuirk from an earlier element in `form`
    // does not survive into this one.
    VcgtForm parsed;
    std::string problem;
    switch (const std::uint32_t gammaType = be32(data + 8)) {
    case 0:
        problem = convertTable(data, available, elementSize, scratch, parsed);
        break;
    case 1:
        problem = convertFormula(data, available, scratch, parsed);
        break;
    default:
        problem = "its gamma type is " + std::to_string(gammaType) + "; 0 (table) and 1 (formula) are defined";
        break;
    }
    if (!problem.empty())
        return problem;
    buffer = scratch;
    form = parsed;
    return {};
}

} // namespace rampolo
