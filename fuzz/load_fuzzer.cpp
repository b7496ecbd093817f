// The whole load path from a profile's bytes: LittleCMS open from memory, tag
// presence, element read, conversion, decode, evaluate, cell texts, CSV text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "csv_export.h"
#include "profile_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rampolo::VcgtTable table;
    rampolo::LoadDetails details;
    if (rampolo::loadFromMemory(std::span(data, size), table, &details) == rampolo::LoadOutcome::Loaded) {
        for (int row = 0; row < rampolo::VcgtTable::kEntries; ++row)
            (void)table.cellTexts(row);
        for (const rampolo::Channel c : rampolo::kChannels)
            (void)table.midpointText(c);
        const std::string bytes = rampolo::exportBytes(table);
        if (bytes.size() < 17318)
            __builtin_trap();
    }
    return 0;
}
