#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rampolo::display {

// What a monitor says about itself in the base block of its EDID: enough to
// tell one monitor from another, nothing about its timings.
struct EdidIdentity {
    std::string manufacturer; // the three-letter PNP id, "DEL"
    std::uint16_t productCode = 0;
    std::uint32_t serialNumber = 0; // 0 when the maker left it out
    // The texts of the display product name (0xFC) and serial number (0xFF)
    // descriptors, without their line feed and padding; empty when absent.
    // Meant to be ASCII, but the bytes are kept as the monitor sent them.
    std::string modelName;
    std::string serialText;
};

// An identity, or the reason the bytes give none.
struct ParsedEdid {
    std::optional<EdidIdentity> identity;
    std::string reason;
};

// Reads the 128-byte base block at the start of `bytes`; extension blocks
// are neither needed nor required. Refuses a short block, a wrong header
// and a wrong checksum.
ParsedEdid parseEdid(std::span<const std::uint8_t> bytes);

} // namespace rampolo::display
