#include "edid.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace rampolo::display {

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr std::array<std::uint8_t, 8> kHeader = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// The four 18-byte descriptors of the base block, each a detailed timing or,
// when its pixel clock (bytes 0-1) is zero, a display descriptor whose tag
// is byte 3 and whose 13 bytes of text follow from byte 5.
constexpr std::size_t kFirstDescriptor = 54;
constexpr std::size_t kDescriptorSize = 18;
constexpr std::size_t kDescriptors = 4;
constexpr std::size_t kTextOffset = 5;
constexpr std::size_t kTextSize = 13;
constexpr std::uint8_t kProductNameTag = 0xFC;
constexpr std::uint8_t kSerialTextTag = 0xFF;

// A descriptor's text ends at a line feed and is padded with spaces; a NUL
// ends it too, as some monitors pad with those.
std::string descriptorText(std::span<const std::uint8_t> text)
{
    std::string out;
    for (const std::uint8_t byte : text) {
        if (byte == 0x0A || byte == 0x00)
            break;
        out.push_back(static_cast<char>(byte));
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Five bits per letter, 1 for 'A', big-endian over bytes 8 and 9.
std::string manufacturerLetters(std::uint8_t high, std::uint8_t low)
{
    const unsigned packed = static_cast<unsigned>(high) << 8 | low;
    std::string letters;
    for (const int shift : {10, 5, 0})
        letters.push_back(static_cast<char>('@' + ((packed >> shift) & 0x1F)));
    return letters;
}

} // namespace

ParsedEdid parseEdid(std::span<const std::uint8_t> bytes)
{
    ParsedEdid parsed;
    if (bytes.size() < kBlockSize) {
        parsed.reason = std::to_string(bytes.size()) + " bytes, shorter than an EDID's 128-byte base block";
        return parsed;
    }
    const std::span<const std::uint8_t> block = bytes.first(kBlockSize);
    if (!std::equal(kHeader.begin(), kHeader.end(), block.begin())) {
        parsed.reason = "not an EDID: no header 00 FF FF FF FF FF FF 00";
        return parsed;
    }
    unsigned sum = 0;
    for (const std::uint8_t byte : block)
        sum += byte;
    if (sum % 256 != 0) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", sum % 256);
        parsed.reason = std::string("the EDID's base block is damaged: its bytes add up to ") + text + ", not 0";
        return parsed;
    }
    EdidIdentity identity;
    identity.manufacturer = manufacturerLetters(block[8], block[9]);
    identity.productCode = static_cast<std::uint16_t>(block[10] | block[11] << 8);
    identity.serialNumber = static_cast<std::uint32_t>(block[12]) | static_cast<std::uint32_t>(block[13]) << 8 |
                            static_cast<std::uint32_t>(block[14]) << 16 | static_cast<std::uint32_t>(block[15]) << 24;
    for (std::size_t k = 0; k < kDescriptors; ++k) {
        const std::span<const std::uint8_t> descriptor =
            block.subspan(kFirstDescriptor + k * kDescriptorSize, kDescriptorSize);
        if (descriptor[0] != 0 || descriptor[1] != 0)
            continue;
        std::string* field = descriptor[3] == kProductNameTag  ? &identity.modelName
                             : descriptor[3] == kSerialTextTag ? &identity.serialText
                                                               : nullptr;
        // The first descriptor of each kind counts.
        if (field && field->empty())
            *field = descriptorText(descriptor.subspan(kTextOffset, kTextSize));
    }
    parsed.identity = std::move(identity);
    return parsed;
}

} // namespace rampolo::display
