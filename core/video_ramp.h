#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "channels.h"
#include "vcgt_table.h"

namespace rampolo {

// A video card's gamma ramp for one output: N entries (N >= 2; cards use
// 256, 1024, 4096 and others) of three 16-bit channels.
struct VideoRamp {
    std::array<std::vector<std::uint16_t>, kChannelCount> channels;

    int size() const { return static_cast<int>(channels[Red].size()); }
    // Three channels of the same size, at least 2.
    bool valid() const;
    // The ramp that changes nothing: entry i is i * 65535 / (N - 1), rounded.
    static VideoRamp identity(int size);

    friend bool operator==(const VideoRamp&, const VideoRamp&) = default;
};

// The 256-entry table the program shows for a ramp: sampled at
// t = i (N - 1) / 255 with the rule of resample.h (N = 256 as it is).
VcgtTable tableFromRamp(const VideoRamp& ramp);
// A table's calibration at a ramp's own size, for loading: entry i samples
// the 256 entries at t = i * 255 / (N - 1).
VideoRamp rampFromTable(const VcgtTable& table, int size);

} // namespace rampolo
