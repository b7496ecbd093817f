#include "edid_builder.h"

#include <algorithm>
#include <array>

namespace rampolo::testing {

namespace {

using Descriptor = std::array<std::uint8_t, 18>;

// 1920x1080 at 60 Hz, 148.5 MHz, 527 x 296 mm, digital separate sync.
constexpr Descriptor kNativeTiming = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                      0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};
// 56-76 Hz vertical, 30-83 kHz horizontal, up to 170 MHz, no timing formula.
constexpr Descriptor kRangeLimits = {0x00, 0x00, 0x00, 0xFD, 0x00, 0x38, 0x4C, 0x1E, 0x53,
                                     0x11, 0x01, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
constexpr Descriptor kDummy = {0x00, 0x00, 0x00, 0x10};

Descriptor textDescriptor(std::uint8_t tag, const std::string& text, bool lineFeed)
{
    Descriptor d{0x00, 0x00, 0x00, tag, 0x00};
    const std::size_t length = std::min<std::size_t>(text.size(), 13);
    std::copy_n(text.begin(), length, d.begin() + 5);
    if (length < 13 && lineFeed) {
        d[5 + length] = 0x0A;
        std::fill(d.begin() + 6 + static_cast<std::ptrdiff_t>(length), d.end(), 0x20);
    }
    return d;
}

void sealBlock(std::uint8_t* block)
{
    unsigned sum = 0;
    for (int k = 0; k < 127; ++k)
        sum += block[k];
    block[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

} // namespace

std::vector<std::uint8_t> makeEdid(const EdidSpec& monitor)
{
    std::vector<std::uint8_t> edid(monitor.complete ? 256 : 128, 0);
    std::uint8_t* b = edid.data();
    constexpr std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), b);
    unsigned letters = 0;
    for (const char c : monitor.manufacturer.substr(0, 3))
        letters = letters << 5 | static_cast<unsigned>((c - '@') & 0x1F);
    b[8] = static_cast<std::uint8_t>(letters >> 8);
    b[9] = static_cast<std::uint8_t>(letters);
    b[10] = static_cast<std::uint8_t>(monitor.productCode);
    b[11] = static_cast<std::uint8_t>(monitor.productCode >> 8);
    for (int k = 0; k < 4; ++k)
        b[12 + k] = static_cast<std::uint8_t>(monitor.serialNumber >> (8 * k));
    b[16] = 10; // week 10 of 2020
    b[17] = 30;
    b[18] = 1; // EDID 1.4
    b[19] = 4;
    b[20] = 0xA5; // digital, 8 bits per colour, DisplayPort
    b[21] = 53;   // 53 x 30 cm
    b[22] = 30;
    b[23] = 120;  // gamma 2.2
    b[24] = 0x26; // off in power saving, RGB, sRGB as its colour space, native timing first
    constexpr std::uint8_t srgbPrimaries[] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::copy(std::begin(srgbPrimaries), std::end(srgbPrimaries), b + 25);
    b[35] = 0x20; // 640x480 at 60 Hz, which every digital display must take
    // Standard timings: 1920x1080 at 60 Hz, then unused slots.
    b[38] = 0xD1;
    b[39] = 0xC0;
    for (int k = 40; k < 54; ++k)
        b[k] = 0x01;

    std::vector<Descriptor> descriptors;
    if (monitor.complete)
        descriptors.push_back(kNativeTiming);
    if (monitor.name)
        descriptors.push_back(textDescriptor(0xFC, *monitor.name, monitor.lineFeed));
    if (monitor.serialText)
        descriptors.push_back(textDescriptor(0xFF, *monitor.serialText, monitor.lineFeed));
    if (monitor.complete)
        descriptors.push_back(kRangeLimits);
    while (descriptors.size() < 4)
        descriptors.push_back(kDummy);
    for (std::size_t k = 0; k < 4; ++k)
        std::copy(descriptors[k].begin(), descriptors[k].end(), b + 54 + 18 * k);

    if (monitor.complete) {
        b[126] = 1;
        // CTA-861 revision 3, underscanned, one native detailed timing (the
        // base block's): a video data block naming 1080p60 (VIC 16) and
        // 640x480p60 (VIC 1), and a video capability data block: the RGB
        // quantization range can be chosen, IT and CE formats underscanned.
        std::uint8_t* cta = b + 128;
        const std::uint8_t blocks[] = {0x02, 0x03, 0x0A, 0x81, 0x42, 0x10, 0x01, 0xE2, 0x00, 0x4A};
        std::copy(std::begin(blocks), std::end(blocks), cta);
        sealBlock(cta);
    }
    sealBlock(b);
    return edid;
}

} // namespace rampolo::testing
