#include <cmath>
#include <gtest/gtest.h>

#include "icc_builder.h"
#include "vcgt_element.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

struct Converted {
    bool ok;
    VcgtTable table;
    VcgtForm form;
};

Converted convert(const Bytes& element, std::size_t declaredSize = 0)
{
    Converted r{};
    VcgtTable::Buffer tagBytes{};
    r.ok = convertVcgtElement(element, declaredSize ? declaredSize : element.size(), tagBytes, r.form).empty();
    r.table = VcgtTable::decode(tagBytes);
    return r;
}

TEST(VcgtElement, StandardTableIsCopiedVerbatim)
{
    const Bytes e = standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(1000 * c + 3 * i); });
    const Converted r = convert(e);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.form.converted);
    EXPECT_TRUE(std::equal(r.table.buffer().begin(), r.table.buffer().end(), e.begin() + 18));
}

TEST(VcgtElement, TrailingBytesAfterTheTableAreIgnored)
{
    Bytes e = linearVcgt();
    e.push_back(0xEE);
    e.push_back(0xEE);
    const Converted r = convert(e);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.table.value(2, 255), 65535);
}

TEST(VcgtElement, EightBitEntriesAreScaledBy257)
{
    std::vector<std::uint32_t> data;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            data.push_back(static_cast<std::uint32_t>(c == 1 ? 255 - i : i));
    const Converted r = convert(vcgtTable(3, 256, 1, data));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.form.converted);
    EXPECT_EQ(r.form.entrySize, 1);
    EXPECT_EQ(r.table.value(0, 1), 257);
    EXPECT_EQ(r.table.value(0, 255), 65535);
    EXPECT_EQ(r.table.value(1, 0), 65535);
    EXPECT_EQ(r.table.value(2, 128), 128 * 257);
}

TEST(VcgtElement, OneChannelServesAllThree)
{
    std::vector<std::uint32_t> data;
    for (int i = 0; i < 256; ++i)
        data.push_back(static_cast<std::uint32_t>(i * 100));
    const Converted r = convert(vcgtTable(1, 256, 2, data));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.form.channels, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(r.table.value(c, 200), 20000);
}

struct ResampleCase {
    const char* name;
    int entries;
    std::vector<std::pair<int, int>> expected; // index -> value
};

void PrintTo(const ResampleCase& c, std::ostream* os) { *os << c.name; }

class Resampling : public ::testing::TestWithParam<ResampleCase> {};

// Entry j holds j * 7 + (j % 2) * 3, an uneven curve, so the interpolation
// weights and the rounding both show.
TEST_P(Resampling, InterpolatesLinearlyAndRounds)
{
    const ResampleCase& tc = GetParam();
    std::vector<std::uint32_t> data;
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < tc.entries; ++j)
            data.push_back(static_cast<std::uint32_t>(j * 7 + (j % 2) * 3));
    const Converted r = convert(vcgtTable(3, tc.entries, 2, data));
    ASSERT_TRUE(r.ok);
    for (int i = 0; i < 256; ++i) {
        // Reference: the textbook formula in floating point.
        const double t = i * (tc.entries - 1) / 255.0;
        const int lo = static_cast<int>(std::floor(t));
        const int hi = std::min(lo + 1, tc.entries - 1);
        auto at = [](int j) { return j * 7.0 + (j % 2) * 3.0; };
        const double v = at(lo) + (at(hi) - at(lo)) * (t - lo);
        EXPECT_EQ(r.table.value(1, i), static_cast<int>(std::lround(v))) << "index " << i;
    }
    for (const auto& [index, value] : tc.expected)
        EXPECT_EQ(r.table.value(0, index), value) << "index " << index;
}

INSTANTIATE_TEST_SUITE_P(Counts, Resampling,
                         ::testing::Values(ResampleCase{"Two", 2, {{0, 0}, {255, 10}, {128, 5}, {127, 5}}},
                                           ResampleCase{"Sixteen", 16, {{0, 0}, {17, 10}, {255, 108}}},
                                           ResampleCase{"FiveHundredTwelve", 512, {{1, 14}, {255, 3580}}},
                                           ResampleCase{"FourThousand", 4096, {{255, 28668}}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(VcgtElement, FormulaIsSampledAndClamped)
{
    const double numbers[9] = {1.0, 0.0, 1.0, 2.2, 0.1, 0.9, 0.5, 0.5, 2.0};
    const Converted r = convert(vcgtFormula(numbers));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.form.type, VcgtForm::Type::Formula);
    EXPECT_TRUE(r.form.converted);
    EXPECT_DOUBLE_EQ(r.form.formula[1].gamma, std::lround(2.2 * 65536) / 65536.0);
    for (int i : {0, 1, 100, 128, 255}) {
        EXPECT_EQ(r.table.value(0, i), i * 257);
        const double g = r.form.formula[1].gamma, lo = r.form.formula[1].min, hi = r.form.formula[1].max;
        EXPECT_EQ(r.table.value(1, i), std::lround(65535 * (lo + (hi - lo) * std::pow(i / 255.0, g))));
    }
    // Blue rises from 0.5 to 2.0 and is held at 65535 past the middle.
    EXPECT_EQ(r.table.value(2, 0), 32768);
    EXPECT_EQ(r.table.value(2, 200), 65535);
}

TEST(VcgtElement, AdobeQuirkReadsSixteenBitEntries)
{
    // Declared as one-byte entries, holding 16-bit ones, padded to 1584 bytes.
    Bytes e = standardVcgt([](int, int i) { return static_cast<std::uint32_t>(i * 256); });
    e[17] = 1;
    e.resize(1584, 0);
    const Converted r = convert(e);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.form.adobeQuirk);
    EXPECT_EQ(r.form.entrySize, 2);
    EXPECT_EQ(r.table.value(2, 255), 255 * 256);

    // The same header in an element of any other size is a real 8-bit table.
    e.resize(1583);
    const Converted other = convert(e);
    ASSERT_TRUE(other.ok);
    EXPECT_FALSE(other.form.adobeQuirk);
    EXPECT_EQ(other.table.value(0, 1), 0);
}

struct BrokenCase {
    const char* name;
    Bytes element;
    std::size_t declaredSize;
    std::string reason;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

Bytes patched(Bytes b, std::size_t at, std::uint8_t v)
{
    b.at(at) = v;
    return b;
}

Bytes cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

class BrokenElement : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenElement, IsRefusedAndLeavesTheBufferAlone)
{
    VcgtTable::Buffer buffer;
    buffer.fill(0x5A);
    VcgtForm form;
    const Bytes& e = GetParam().element;
    const std::size_t declared = GetParam().declaredSize ? GetParam().declaredSize : e.size();
    EXPECT_EQ(convertVcgtElement(e, declared, buffer, form), GetParam().reason);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0x5A; }));
}

const double kLinearFormula[9] = {1, 0, 1, 1, 0, 1, 1, 0, 1};

INSTANTIATE_TEST_SUITE_P(
    Elements, BrokenElement,
    ::testing::Values(
        BrokenCase{"Empty", {}, 0, "the element is 0 bytes long, shorter than its 12-byte header"},
        BrokenCase{"WrongSignature", patched(linearVcgt(), 0, 'x'), 0, "the element's type is not 'vcgt'"},
        BrokenCase{"UnknownGammaType", patched(linearVcgt(), 11, 2), 0,
                   "its gamma type is 2; 0 (table) and 1 (formula) are defined"},
        BrokenCase{"TwoChannels", patched(linearVcgt(), 13, 2), 0, "it declares 2 channels; a table has 1 or 3"},
        BrokenCase{"ZeroChannels", patched(linearVcgt(), 13, 0), 0, "it declares 0 channels; a table has 1 or 3"},
        BrokenCase{"ThreeByteEntries", patched(linearVcgt(), 17, 3), 0,
                   "it declares 3-byte entries; a table has 1 or 2"},
        BrokenCase{"OneEntry", patched(patched(linearVcgt(), 14, 0), 15, 1), 0,
                   "it declares 1 entries; a table needs at least 2"},
        BrokenCase{"HeaderOnly", cut(linearVcgt(), 18), 0, "it holds 0 bytes of table data, its header declares 1536"},
        BrokenCase{"HeaderCut", cut(linearVcgt(), 15), 0, "the table's header is cut short (15 of 18 bytes)"},
        BrokenCase{"TableOneByteShort", cut(linearVcgt(), 18 + 1535), 0,
                   "it holds 1535 bytes of table data, its header declares 1536"},
        BrokenCase{"DeclaresMoreThanItHolds", cut(patched(patched(linearVcgt(), 14, 0xFF), 15, 0xFF), 28), 0,
                   "it holds 10 bytes of table data, its header declares 393210"},
        BrokenCase{"ElementSmallerThanBytesGiven", linearVcgt(), 1000,
                   "it holds 982 bytes of table data, its header declares 1536"},
        BrokenCase{"FormulaCut", cut(vcgtFormula(kLinearFormula), 47), 0, "the formula is cut short (47 of 48 bytes)"}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
