#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rampolo::testing {

// What an EDID made for a test says about its monitor.
struct EdidSpec {
    std::string manufacturer = "RPO";
    std::uint16_t productCode = 0x2701;
    std::uint32_t serialNumber = 0;
    std::optional<std::string> name;       // a 0xFC descriptor, written as given (at most 13 bytes)
    std::optional<std::string> serialText; // a 0xFF descriptor
    // A complete monitor: digital input, its native 1920x1080 timing in the
    // first descriptor, a range limits descriptor, and a CTA-861 extension
    // block; without it the descriptors not asked for are dummies.
    bool complete = true;
    // Texts are ended with a line feed and padded with spaces when shorter
    // than 13 bytes, unless this is false (the rest is then left zero).
    bool lineFeed = true;
};

// The EDID's bytes, with correct checksums.
std::vector<std::uint8_t> makeEdid(const EdidSpec& monitor);

} // namespace rampolo::testing
