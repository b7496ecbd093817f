#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vcgt_table.h"

namespace rampolo::testing {

using Bytes = std::vector<std::uint8_t>;

void putBe16(Bytes& b, std::uint16_t v);
void putBe32(Bytes& b, std::uint32_t v);

// vcgt elements in each form the tag allows.
Bytes vcgtTable(int channels, int entries, int entrySize, const std::vector<std::uint32_t>& data);
// A 3 x 256 x 16-bit table whose value at (channel, i) is f(channel, i).
template <typename F>
Bytes standardVcgt(F f)
{
    std::vector<std::uint32_t> data;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            data.push_back(f(c, i));
    return vcgtTable(3, 256, 2, data);
}
Bytes linearVcgt();
// A table holding a standard element's values, decoded and evaluated.
VcgtTable tableOf(const Bytes& standardElement);
Bytes vcgtFormula(const double (&numbers)[9]);

// MHC2 elements, byte by byte. A number's s15Fixed16 form, rounded to the
// nearest 1/65536.
std::uint32_t s15Fixed16Bits(double n);
// The 36-byte header: 'MHC2', reserved, the entry count, the minimum and
// peak luminance, and the offsets of the matrix and the red, green and blue
// LUTs (in that order in `offsets`).
Bytes mhc2Header(std::uint32_t entries, double minNits, double peakNits, const std::array<std::uint32_t, 4>& offsets);
// A LUT: 'sf32', 4 reserved bytes, its values.
Bytes mhc2Lut(const std::vector<double>& values);
// 3 x 4 values, row by row.
Bytes mhc2Matrix(const std::array<double, 12>& values);
// An element as profile makers lay it out: the header, the matrix (none when
// `matrix` is null: offset 0), then the red, green and blue LUTs, each
// holding the red one's number of entries.
Bytes mhc2Element(double minNits, double peakNits, const std::array<double, 12>* matrix,
                  const std::array<std::vector<double>, 3>& luts);

struct Tag {
    std::uint32_t signature;
    Bytes element;
};

// A minimal but valid display profile (ICC v2.1) holding the given tags in
// order; each element is placed on a 4-byte boundary.
Bytes makeProfile(const std::vector<Tag>& tags);
Bytes profileWithVcgt(const Bytes& vcgtElement);
Bytes descTag(const std::string& text);

void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace rampolo::testing
