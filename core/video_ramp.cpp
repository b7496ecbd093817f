/*
 * Converts between a ramp of any size and the 256-entry table one channel at a time, giving
 * resampleLinear a destination that already has its final length.
 */
#include "video_ramp.h"

#include "resample.h"

namespace rampolo {

bool VideoRamp::valid() const
{
    const std::size_t n = channels[Red].size();
    return n >= 2 && channels[Green].size() == n && channels[Blue].size() == n;
}

VideoRamp VideoRamp::identity(int size)
{
    VideoRamp ramp;
    // The last index is the divisor, and a size of 1 gets 1 instead of 0. Adding last / 2 rounds
    // to nearest: for size 3, entry 1 is (65535 + 1) / 2 = 32768, where plain division would give
    // 32767.
    const std::uint64_t last = static_cast<std::uint64_t>(size > 1 ? size - 1 : 1);
    for (auto& channel : ramp.channels) {
        channel.resize(static_cast<std::size_t>(size));
        for (std::uint64_t i = 0; i < channel.size(); ++i)
            channel[i] = static_cast<std::uint16_t>((i * 65535 + last / 2) / last);
    }
    return ramp;
}

VcgtTable tableFromRamp(const VideoRamp& ramp)
{
    VcgtTable::Values values{};
    for (const Channel c : kChannels)
        resampleLinear(ramp.channels[c], std::span(values).subspan(static_cast<std::size_t>(c) * VcgtTable::kEntries,
                                                                   VcgtTable::kEntries));
    return VcgtTable::fromValues(values);
}

VideoRamp rampFromTable(const VcgtTable& table, int size)
{
    VideoRamp ramp;
    std::array<std::uint16_t, VcgtTable::kEntries> curve{};
    for (const Channel c : kChannels) {
        for (int i = 0; i < VcgtTable::kEntries; ++i)
            curve[i] = table.value(c, i);
        ramp.channels[c].resize(static_cast<std::size_t>(size));
        resampleLinear(curve, ramp.channels[c]);
    }
    return ramp;
}

} // namespace rampolo
