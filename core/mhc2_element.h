#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "channels.h"

namespace rampolo {

inline constexpr std::uint32_t kMhc2Signature = 0x4D484332; // 'MHC2'

// Windows' calibration for Advanced Color (HDR, wide colour, Auto Color
// Management): a matrix Windows applies in XYZ, the display's luminance, and
// one LUT per channel applied to the signal as it goes to the display. Every
// number is the element's s15Fixed16 value exactly; none is clamped, since a
// LUT may well reach past 0..1 and Windows takes it so.
struct Mhc2Element {
    // Where an MHC2 element's entry count may go.
    static constexpr std::uint32_t kMostEntries = 4096;
    static constexpr std::uint32_t kFewestEntries = 2;

    // Three rows of four, row by row; none when the element names no matrix,
    // which Windows takes as the identity.
    std::optional<std::array<double, 12>> matrix;
    double minLuminance = 0.0; // nits
    double peakLuminance = 0.0;
    // Red, green and blue, each of the element's entry count; all three empty
    // for an element of 0 entries, which leaves the signal as it is.
    std::array<std::vector<double>, kChannelCount> luts;
};

// Read: `element` holds the element. Refused: `reason` says what is wrong
// with it. NoElement: the profile has no MHC2 tag, which is no fault.
enum class Mhc2Outcome { Read, NoElement, Refused };

struct Mhc2Result {
    Mhc2Outcome outcome = Mhc2Outcome::Refused;
    std::string reason;
    Mhc2Element element;
    explicit operator bool() const { return outcome == Mhc2Outcome::Read; }
};

// Reads an MHC2 element from its type signature to its last byte. Every
// offset and count it declares is checked against `element` before a byte
// is read there or a value stored ("the MHC2 element's green LUT runs past
// its end").
Mhc2Result readMhc2Element(std::span<const std::uint8_t> element);

// Finds the MHC2 tag in a whole profile's bytes and reads its element. The
// profile is opened by LittleCMS, which checks the tag table's count and
// every tag's offset and size against the file; a profile it refuses, or an
// MHC2 tag that lies outside the file, is Refused with the reason.
Mhc2Result readProfileMhc2(std::span<const std::uint8_t> profile);

} // namespace rampolo
