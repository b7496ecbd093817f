// A .cal file's reading path from its bytes: LittleCMS's CGATS reader, the
// field and row checks, the interpolation on RGB_I. A refusal must leave the
// table as it was; an accepted file must give a table that writes and reads
// back the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cal_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rampolo::VcgtTable table;
    const rampolo::VcgtTable before = table;
    if (!rampolo::loadCalibrationFromMemory(std::span(data, size), table)) {
        if (!(table == before))
            __builtin_trap();
        return 0;
    }
    const std::string text = rampolo::calibrationText(table, "fuzz");
    rampolo::VcgtTable back;
    if (!rampolo::loadCalibrationFromMemory(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                            back) ||
        !(back == table))
        __builtin_trap();
    return 0;
}
