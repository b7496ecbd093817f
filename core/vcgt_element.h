#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vcgt_table.h"

namespace rampolo {

// The form of a vcgt tag element as its header declares it.
struct VcgtForm {
    // CalFile: not a tag at all but a .cal file's rows (cal_file.h).
    enum class Type { Table, Formula, CalFile };
    struct Formula {
        double gamma = 0.0;
        double min = 0.0;
        double max = 0.0;
    };

    Type type = Type::Table;
    // Table form: as declared, except for the 8-bit quirk below, which is
    // recorded as the 2-byte entries that the element really holds.
    int channels = 0;
    int entries = 0;
    int entrySize = 0;
    // Formula form: red, green, blue.
    std::array<Formula, kChannelCount> formula{};
    // True when the element was not the 3 x 256 x 16-bit table that the
    // buffer holds verbatim.
    bool converted = false;
    // A table declaring 1-byte entries that holds 16-bit ones.
    bool adobeQuirk = false;
};

// Largest element prefix that any valid form needs: 3 channels of 65535
// two-byte entries after the 18-byte header. Reading more never helps.
constexpr std::size_t kMaxUsefulElementBytes = 18 + 3 * 65535 * 2;

// Reads a vcgt element (from its type signature on) and writes the 768
// big-endian 16-bit values it describes into `buffer`. `elementSize` is the
// element's full size as the profile declares it; `element` may be a prefix of
// it. Returns what is wrong with the element (empty when it was converted);
// a refused element leaves `buffer` and `form` untouched.
std::string convertVcgtElement(std::span<const std::uint8_t> element, std::size_t elementSize,
                               VcgtTable::Buffer& buffer, VcgtForm& form);

} // namespace rampolo
