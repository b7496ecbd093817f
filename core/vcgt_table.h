#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "channels.h"

namespace rampolo {

// One calibration as the program shows it: 256 16-bit values per channel, the
// effective gamma of every entry and the gammas at index 128. A table comes
// into being whole, from its values or from the tag's bytes, with its gammas
// already derived; a default table is the one on show before any load: all
// values 0 and no gamma anywhere.
class VcgtTable {
public:
    static constexpr int kEntries = 256;
    static constexpr int kValueCount = kChannelCount * kEntries;
    static constexpr int kBufferSize = kValueCount * 2;
    static constexpr int kMidpointIndex = 128;
    // The hundredths given to entries whose logarithm is undefined or out of
    // range: the lowest 32-bit number, so the gamma reads -21474836.48.
    static constexpr std::int32_t kNoGamma = -2147483647 - 1;
    static constexpr double kLowestGamma = kNoGamma / 100.0;

    // The tag's data as stored: channel-major, big-endian 16-bit values.
    using Buffer = std::array<std::uint8_t, kBufferSize>;
    // Channel-major host-order values: red 0-255, green 256-511, blue 512-767.
    using Values = std::array<std::uint16_t, kValueCount>;

    VcgtTable() = default;
    // From the tag's big-endian bytes.
    static VcgtTable decode(const Buffer& tagBytes);
    static VcgtTable fromValues(const Values& values);

    // The tag bytes the table stands for (its values, big-endian).
    const Buffer& buffer() const { return buffer_; }
    std::uint16_t value(int channel, int index) const { return values_[kEntries * channel + index]; }
    // Every gamma is a whole number of hundredths; texts are made from that
    // number, so no floating-point formatting ever decides a digit.
    std::int32_t gammaHundredths(int channel, int index) const { return hundredths_[channel][index]; }
    double gamma(int channel, int index) const { return hundredths_[channel][index] / 100.0; }
    // Entries 0 and 255, and those whose gamma is 0 or less, have none to show.
    bool hasGamma(int channel, int index) const { return hundredths_[channel][index] > 0; }
    double midpoint(int channel) const { return gamma(channel, kMidpointIndex); }

    // The texts of the table, its columns and its read-outs: table_text.cpp.
    using RowTexts = std::array<std::string, 10>;
    RowTexts cellTexts(int row) const;
    std::string cellText(int row, int column) const;
    // A read-out: "%1.2f" of the midpoint, "---" when it has no gamma.
    std::string midpointText(int channel) const;
    // The gamma as the table shows it: "%1.2f", or "---" when there is none.
    std::string gammaText(int channel, int index) const;

    friend bool operator==(const VcgtTable&, const VcgtTable&) = default;

private:
    void evaluate();

    Buffer buffer_{};
    Values values_{};
    std::array<std::array<std::int32_t, kEntries>, kChannelCount> hundredths_{};
};

} // namespace rampolo
