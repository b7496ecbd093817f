#include <clocale>
#include <functional>
#include <gtest/gtest.h>

#include "table_text.h"
#include "vcgt_table.h"

using rampolo::VcgtTable;

namespace {

VcgtTable tableOf(const std::function<unsigned(int channel, int index)>& value)
{
    VcgtTable::Values values{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            values[256 * c + i] = static_cast<std::uint16_t>(value(c, i));
    return VcgtTable::fromValues(values);
}

struct GammaCase {
    const char* name;
    std::function<unsigned(int, int)> value;
    std::vector<std::pair<int, const char*>> rows; // row -> gamma text of every channel
    const char* midpoint;
};

void PrintTo(const GammaCase& c, std::ostream* os) { *os << c.name; }

class GammaRule : public ::testing::TestWithParam<GammaCase> {};

TEST_P(GammaRule, GivesTheKnownGammaTexts)
{
    const GammaCase& tc = GetParam();
    const VcgtTable t = tableOf(tc.value);
    for (const auto& [row, text] : tc.rows) {
        const auto cells = t.cellTexts(row);
        EXPECT_EQ(cells[3], text) << "row " << row;
        EXPECT_EQ(cells[6], text) << "row " << row;
        EXPECT_EQ(cells[9], text) << "row " << row;
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t.midpointText(c), tc.midpoint);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GammaRule,
    ::testing::Values(
        GammaCase{"Linear",
                  [](int, int i) { return static_cast<unsigned>(i * 257); },
                  {{0, "---"}, {1, "2.20"}, {64, "2.20"}, {128, "2.20"}, {200, "2.20"}, {254, "2.20"}, {255, "---"}},
                  "2.20"},
        GammaCase{
            "AllZero", [](int, int) { return 0u; }, {{1, "1.00"}, {64, "0.87"}, {128, "0.47"}, {200, "---"}}, "0.47"},
        GammaCase{"AllFull",
                  [](int, int) { return 65535u; },
                  {{1, "---"}, {100, "---"}, {161, "---"}, {162, "12.24"}, {200, "4.09"}, {254, "3.21"}},
                  "---"}, // no gamma at 128: "---" as in the table, never the internal lowest value
        GammaCase{"HalfScale",
                  [](int, int i) { return static_cast<unsigned>(i * 128); },
                  {{1, "1.12"}, {64, "1.27"}, {128, "1.09"}, {200, "0.08"}, {254, "---"}},
                  "1.09"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(VcgtTable, StartsAllZero)
{
    const VcgtTable t;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t.midpointText(c), "0.00");
    const auto cells = t.cellTexts(128);
    EXPECT_EQ(cells[0], " 128 ");
    EXPECT_EQ(cells[1], "   0 ");
    EXPECT_EQ(cells[2], "    0 ");
    EXPECT_EQ(cells[3], "---");
}

TEST(VcgtTable, CellTextsArePaddedLikePrintf)
{
    const VcgtTable t = tableOf([](int c, int i) {
        return c == 0 ? 255u : c == 1 ? 0xABCDu : static_cast<unsigned>(i);
    });
    const auto cells = t.cellTexts(7);
    EXPECT_EQ(cells[0], "   7 ");
    EXPECT_EQ(cells[1], "  FF ");
    EXPECT_EQ(cells[2], "  255 ");
    EXPECT_EQ(cells[4], "ABCD ");
    EXPECT_EQ(cells[5], "43981 ");
    EXPECT_EQ(cells[7], "   7 ");
    EXPECT_EQ(cells[8], "    7 ");
}

TEST(VcgtTable, ChannelsAreReadChannelMajorAndBigEndian)
{
    VcgtTable::Buffer bytes{};
    bytes[0] = 0x12;
    bytes[1] = 0x34;
    bytes[2 * 256] = 0xAB;
    bytes[2 * 256 + 1] = 0xCD;
    bytes[2 * 767] = 0xFF;
    bytes[2 * 767 + 1] = 0x01;
    const VcgtTable t = VcgtTable::decode(bytes);
    EXPECT_EQ(t.value(0, 0), 0x1234);
    EXPECT_EQ(t.value(1, 0), 0xABCD);
    EXPECT_EQ(t.value(2, 255), 0xFF01);
    // Built from its values, the same table stands for the same tag bytes.
    VcgtTable::Values values{};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            values[256 * c + i] = t.value(c, i);
    EXPECT_TRUE(VcgtTable::fromValues(values) == t);
}

std::string gammaText(std::int32_t hundredths)
{
    char buf[rampolo::kMaxCellChars];
    return std::string(buf, rampolo::writeGammaText(buf, hundredths));
}

TEST(VcgtTable, GammaTextRule)
{
    EXPECT_EQ(gammaText(0), "---");
    EXPECT_EQ(gammaText(-1), "---");
    EXPECT_EQ(gammaText(VcgtTable::kNoGamma), "---");
    EXPECT_EQ(gammaText(1), "0.01");
    EXPECT_EQ(gammaText(1224), "12.24");
    EXPECT_EQ(gammaText(220), "2.20");
    EXPECT_EQ(gammaText(2147483647), "21474836.47");
}

TEST(VcgtTable, NumbersUseAFullStopWhateverTheLocale)
{
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if ((chosen = std::setlocale(LC_ALL, name)))
            break;
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const VcgtTable t = tableOf([](int, int i) { return static_cast<unsigned>(i * 257); });
    const std::string cell = t.cellTexts(10)[3];
    const std::string mid = t.midpointText(0);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(cell, "2.20");
    EXPECT_EQ(mid, "2.20");
}

} // namespace

namespace {

// Gammas are whole hundredths; their text must be exactly what printf gives
// for n / 100.0.
TEST(VcgtTable, FixedTwoDecimalsMatchesPrintf)
{
    std::vector<std::int32_t> values = {0,          220,         1224,     VcgtTable::kNoGamma,
                                        2147483647, -2147483647, 99999999, 100000001};
    for (std::int32_t n = -300000; n <= 300000; n += 7)
        values.push_back(n);
    for (const std::int32_t n : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%1.2f", n / 100.0);
        char buf[rampolo::kMaxCellChars];
        ASSERT_EQ(std::string(buf, rampolo::writeHundredthsFixed(buf, n)), expected) << n;
    }
}

} // namespace
