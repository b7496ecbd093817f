// The vcgt element conversion alone. The first byte chooses how much larger
// than the bytes given the element claims to be.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "vcgt_element.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t extra = data[0] < 128 ? 0 : data[0] * 97u;
    const std::span<const std::uint8_t> element(data + 1, size - 1);
    rampolo::VcgtTable::Buffer buffer;
    buffer.fill(0xA5);
    const rampolo::VcgtTable::Buffer before = buffer;
    rampolo::VcgtForm form;
    if (!rampolo::convertVcgtElement(element, element.size() + extra, buffer, form).empty()) {
        // A refusal must leave the buffer exactly as it was.
        if (std::memcmp(before.data(), buffer.data(), buffer.size()) != 0)
            __builtin_trap();
        return 0;
    }
    const rampolo::VcgtTable table = rampolo::VcgtTable::decode(buffer);
    (void)table.midpointText(rampolo::Green);
    return 0;
}
