/*
 * Builds ICC profiles in memory for tests, and gives them files and a temporary folder to live in.
 * The element builders append big-endian fields to a byte vector, so the order of their calls is
 * the layout. makeProfile then places finished elements behind a header and a tag table, and goes
 * back with setBe32 for header fields at fixed places. Counts and sizes are mostly written as
 * given, so the caller must pass parts that fit together.
 */
#include "icc_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <iterator>
#include <stdexcept>

namespace rampolo::testing {

void putBe16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void putBe32(Bytes& b, std::uint32_t v)
{
    putBe16(b, static_cast<std::uint16_t>(v >> 16));
    putBe16(b, static_cast<std::uint16_t>(v));
}

namespace {

// Reads exactly four characters, so s must have at least that many.
void putSig(Bytes& b, const char* s)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(s[k]));
}

// Overwrites in place and does not grow the vector: bytes at to at + 3 must exist already.
void setBe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

} // namespace

// The header takes 18 bytes, and the values follow in the order given. Their number is not
// compared with channels times entries. An entrySize other than 2 is written to the header as it
// is, but each value then takes one byte, its lowest.
Bytes vcgtTable(int channels, int entries, int entrySize, const std::vector<std::uint32_t>& data)
{
    Bytes b;
    putSig(b, "vcgt");
    putBe32(b, 0);
    putBe32(b, 0); // table
    putBe16(b, static_cast<std::uint16_t>(channels));
    putBe16(b, static_cast<std::uint16_t>(entries));
    putBe16(b, static_cast<std::uint16_t>(entrySize));
    for (std::uint32_t v : data) {
        if (entrySize == 2)
            putBe16(b, static_cast<std::uint16_t>(v));
        else
            b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

Bytes linearVcgt()
{
    // Times 257 repeats a byte in both halves of 16 bits: 128 gives 0x8080 and 255 gives 65535,
    // the full range.
    return standardVcgt([](int, int i) { return static_cast<std::uint32_t>(i * 257); });
}

VcgtTable tableOf(const Bytes& standardElement)
{
    VcgtTable t;
    VcgtTable::Buffer tagBytes{};
    // Skips the 18 header bytes vcgtTable writes. The element must hold at least kBufferSize bytes
    // after them, as the copy does not check.
    std::copy(standardElement.begin() + 18, standardElement.begin() + 18 + VcgtTable::kBufferSize, tagBytes.begin());
    t = VcgtTable::decode(tagBytes);
    return t;
}

Bytes vcgtFormula(const double (&numbers)[9])
{
    Bytes b;
    putSig(b, "vcgt");
    putBe32(b, 0);
    putBe32(b, 1); // formula
    for (double n : numbers)
        putBe32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(n * 65536.0))));
    return b;
}

// Rounds to the nearest 1/65536. Going through a signed 32-bit value keeps negative numbers in
// two's complement: -0.5 becomes -32768, then 0xFFFF8000. The number must lie from -32768 to just
// under 32768.
std::uint32_t s15Fixed16Bits(double n)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(n * 65536.0)));
}

// Five 4-byte fields and four offsets make 36 bytes, the place where mhc2Element puts the first
// part.
Bytes mhc2Header(std::uint32_t entries, double minNits, double peakNits, const std::array<std::uint32_t, 4>& offsets)
{
    Bytes b;
    putSig(b, "MHC2");
    putBe32(b, 0);
    putBe32(b, entries);
    putBe32(b, s15Fixed16Bits(minNits));
    putBe32(b, s15Fixed16Bits(peakNits));
    for (std::uint32_t offset : offsets)
        putBe32(b, offset);
    return b;
}

Bytes mhc2Lut(const std::vector<double>& values)
{
    Bytes b;
    putSig(b, "sf32");
    putBe32(b, 0);
    for (double v : values)
        putBe32(b, s15Fixed16Bits(v));
    return b;
}

Bytes mhc2Matrix(const std::array<double, 12>& values)
{
    Bytes b;
    for (double v : values)
        putBe32(b, s15Fixed16Bits(v));
    return b;
}

// Offsets count from the element's start, and 0 stands for no matrix. With a matrix (48 bytes) and
// two entries, each table takes 8 + 4 * 2 = 16 bytes, so they start at 84, 100 and 116. The entry
// count comes from the first table, so all three must be of one length or the offsets miss.
Bytes mhc2Element(double minNits, double peakNits, const std::array<double, 12>* matrix,
                  const std::array<std::vector<double>, 3>& luts)
{
    const auto entries = static_cast<std::uint32_t>(luts[0].size());
    const std::uint32_t lutBytes = 8 + 4 * entries;
    const std::uint32_t matrixAt = matrix ? 36 : 0;
    const std::uint32_t redAt = matrix ? 36 + 48 : 36;
    Bytes b = mhc2Header(entries, minNits, peakNits, {matrixAt, redAt, redAt + lutBytes, redAt + 2 * lutBytes});
    if (matrix) {
        const Bytes m = mhc2Matrix(*matrix);
        b.insert(b.end(), m.begin(), m.end());
    }
    for (const std::vector<double>& lut : luts) {
        const Bytes l = mhc2Lut(lut);
        b.insert(b.end(), l.begin(), l.end());
    }
    return b;
}

Bytes descTag(const std::string& text)
{
    Bytes b;
    putSig(b, "desc");
    putBe32(b, 0);
    // The count includes the closing zero byte.
    putBe32(b, static_cast<std::uint32_t>(text.size() + 1));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    putBe32(b, 0); // no Unicode text
    putBe32(b, 0);
    putBe16(b, 0); // no ScriptCode text
    b.push_back(0);
    // This field has a fixed length and is there even when its text is empty.
    b.insert(b.end(), 67, 0);
    return b;
}

Bytes makeProfile(const std::vector<Tag>& tags)
{
    Bytes b(128, 0);
    setBe32(b, 8, 0x02100000); // version 2.1
    std::copy_n("mntr", 4, b.begin() + 12);
    std::copy_n("RGB ", 4, b.begin() + 16);
    std::copy_n("XYZ ", 4, b.begin() + 20);
    std::copy_n("acsp", 4, b.begin() + 36);
    setBe32(b, 68, 0x0000F6D6); // D50 illuminant
    setBe32(b, 72, 0x00010000);
    setBe32(b, 76, 0x0000D32D);
    putBe32(b, static_cast<std::uint32_t>(tags.size()));
    std::size_t offset = b.size() + 12 * tags.size();
    std::vector<std::size_t> offsets;
    for (const Tag& t : tags) {
        // Rounds up to a multiple of 4. With two tags the table ends at 132 + 24 = 156; a 103-byte
        // description there ends at 259, so the next element starts at 260. The size written below
        // leaves the padding out.
        offset = (offset + 3) & ~std::size_t{3};
        offsets.push_back(offset);
        putBe32(b, t.signature);
        putBe32(b, static_cast<std::uint32_t>(offset));
        putBe32(b, static_cast<std::uint32_t>(t.element.size()));
        offset += t.element.size();
    }
    for (std::size_t k = 0; k < tags.size(); ++k) {
        // Fills the gap up to the offset promised in the table with zeros; both loops must go
        // through the tags in the same order.
        b.resize(offsets[k], 0);
        b.insert(b.end(), tags[k].element.begin(), tags[k].element.end());
    }
    b.resize((b.size() + 3) & ~std::size_t{3}, 0);
    // Written last, since the header's size field covers the final padding too.
    setBe32(b, 0, static_cast<std::uint32_t>(b.size()));
    return b;
}

Bytes profileWithVcgt(const Bytes& vcgtElement)
{
    return makeProfile({{0x64657363, descTag("Test display")}, {0x76636774, vcgtElement}});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives empty bytes, not an exception.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir()
{
    // A new folder of its own: create_directory refuses one that exists.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = std::filesystem::temp_directory_path() / ("rampolo-test-" + std::to_string(random()));
        // False means the name is taken, and the next attempt draws another.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir()
{
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace rampolo::testing
