#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "number_format.h"

namespace rampolo {

// The one video-card gamma table on show: the raw tag bytes, the 768 decoded
// 16-bit values (channel-major: red 0-255, green 256-511, blue 512-767), the
// effective gamma of every entry and the gammas at index 128.
class VcgtTable {
public:
    static constexpr int kChannels = 3;
    static constexpr int kEntries = 256;
    static constexpr int kValueCount = kChannels * kEntries;
    static constexpr int kBufferSize = kValueCount * 2;
    static constexpr int kMidpointIndex = 128;
    static constexpr int kColumnCount = 10;
    // The gamma given to entries whose logarithm is undefined or out of range.
    static constexpr double kLowestGamma = -2147483648 / 100.0;

    using Buffer = std::array<std::uint8_t, kBufferSize>;
    using RowTexts = std::array<std::string, kColumnCount>;
    // The headings of the ten cell texts of a row.
    static constexpr std::array<const char*, kColumnCount> kHeadings = {
        "Index", "R hex", "R dec", "R gamma", "G hex", "G dec", "G gamma", "B hex", "B dec", "B gamma"};

    // Big-endian tag bytes to host-order values.
    void decode();
    // Derives every entry's effective gamma and the three midpoints.
    void evaluate();

    RowTexts cellTexts(int row) const;
    // One of the ten texts of a row (column 0 to 9).
    std::string cellText(int row, int column) const;
    static std::string gammaText(double gamma);
    std::string midpointText(int channel) const;

    Buffer& buffer() { return buffer_; }
    const Buffer& buffer() const { return buffer_; }
    std::uint16_t value(int channel, int index) const { return values_[kEntries * channel + index]; }
    double gamma(int channel, int index) const { return gamma_[channel][index]; }
    double midpoint(int channel) const { return midpoint_[channel]; }
    // The gamma text of one entry (as gammaText) written into `out`, which
    // needs room for 12 characters; returns the end of what was written.
    char* writeGammaText(char* out, int channel, int index) const
    {
        // gamma <= 0 exactly when its hundredths are.
        const std::int32_t n = hundredths_[channel][index];
        if (n <= 0) {
            std::memcpy(out, "---", 3);
            return out + 3;
        }
        return writeHundredths(out, static_cast<unsigned>(n));
    }

private:
    Buffer buffer_{};
    std::array<std::uint16_t, kValueCount> values_{};
    std::array<std::array<double, kEntries>, kChannels> gamma_{};
    std::array<double, kChannels> midpoint_{};
    // Each gamma as the whole number of hundredths it was made from, so
    // that texts need no floating-point formatting.
    std::array<std::array<std::int32_t, kEntries>, kChannels> hundredths_{};
};

// Appends v as printf's "%u" / "%X" would, without the locale's say.
void appendDecimal(std::string& out, unsigned v);
// printf "%1.2f" with a full stop whatever the locale.
void appendFixed2(std::string& out, double v);

// The same into a character buffer, returning the end of what it wrote;
// it needs room for kFixed2MaxChars.
inline constexpr int kFixed2MaxChars = 400;
char* writeFixed2(char* out, double v);

} // namespace rampolo
