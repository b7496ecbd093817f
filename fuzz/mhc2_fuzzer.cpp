// Windows' MHC2 element from any bytes: read as the element itself, and as a
// whole profile whose tag table may name one. What is read must be what the
// element allows: LUTs all of one entry count, none or 2 to 4096; what is
// refused must say why and hold nothing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "mhc2_element.h"

namespace {

void check(const rampolo::Mhc2Result& result)
{
    const rampolo::Mhc2Element& e = result.element;
    if (result.outcome != rampolo::Mhc2Outcome::Read) {
        if (result.reason.empty() || e.matrix || !e.luts[0].empty())
            __builtin_trap();
        return;
    }
    const std::size_t entries = e.luts[0].size();
    if (entries == 1 || entries > rampolo::Mhc2Element::kMostEntries)
        __builtin_trap();
    for (const auto& lut : e.luts)
        if (lut.size() != entries)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    check(rampolo::readMhc2Element(bytes));
    check(rampolo::readProfileMhc2(bytes));
    return 0;
}
