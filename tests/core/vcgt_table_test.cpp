#include <clocale>
#include <functional>
#include <gtest/gtest.h>

#include "vcgt_table.h"

using rampolo::VcgtTable;

namespace {

// Fills the buffer as a profile would and runs decode + evaluate.
VcgtTable tableOf(const std::function<unsigned(int channel, int index)>& value)
{
    VcgtTable t;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            const unsigned v = value(c, i);
            t.buffer()[2 * (256 * c + i)] = static_cast<std::uint8_t>(v >> 8);
            t.buffer()[2 * (256 * c + i) + 1] = static_cast<std::uint8_t>(v & 0xFF);
        }
    t.decode();
    t.evaluate();
    return t;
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
        GammaCase{"Linear", [](int, int i) { return static_cast<unsigned>(i * 257); },
                  {{0, "---"}, {1, "2.20"}, {64, "2.20"}, {128, "2.20"}, {200, "2.20"}, {254, "2.20"}, {255, "---"}},
                  "2.20"},
        GammaCase{"AllZero", [](int, int) { return 0u; },
                  {{1, "1.00"}, {64, "0.87"}, {128, "0.47"}, {200, "---"}}, "0.47"},
        GammaCase{"AllFull", [](int, int) { return 65535u; },
                  {{1, "---"}, {100, "---"}, {161, "---"}, {162, "12.24"}, {200, "4.09"}, {254, "3.21"}},
                  "-21474836.48"},
        GammaCase{"HalfScale", [](int, int i) { return static_cast<unsigned>(i * 128); },
                  {{1, "1.12"}, {64, "1.27"}, {128, "1.09"}, {200, "0.08"}, {254, "---"}}, "1.09"}),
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
    const VcgtTable t = tableOf([](int c, int i) { return c == 0 ? 255u : c == 1 ? 0xABCDu : static_cast<unsigned>(i); });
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
    VcgtTable t;
    t.buffer()[0] = 0x12;
    t.buffer()[1] = 0x34;
    t.buffer()[2 * 256] = 0xAB;
    t.buffer()[2 * 256 + 1] = 0xCD;
    t.buffer()[2 * 767] = 0xFF;
    t.buffer()[2 * 767 + 1] = 0x01;
    t.decode();
    EXPECT_EQ(t.value(0, 0), 0x1234);
    EXPECT_EQ(t.value(1, 0), 0xABCD);
    EXPECT_EQ(t.value(2, 255), 0xFF01);
}

TEST(VcgtTable, GammaTextRule)
{
    EXPECT_EQ(VcgtTable::gammaText(0.0), "---");
    EXPECT_EQ(VcgtTable::gammaText(-0.01), "---");
    EXPECT_EQ(VcgtTable::gammaText(VcgtTable::kLowestGamma), "---");
    EXPECT_EQ(VcgtTable::gammaText(0.01), "0.01");
    EXPECT_EQ(VcgtTable::gammaText(12.24), "12.24");
    EXPECT_EQ(VcgtTable::gammaText(2.2), "2.20");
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

// Gammas are whole hundredths; their text must be exactly what printf gives.
TEST(VcgtTable, FixedTwoDecimalsMatchesPrintf)
{
    std::vector<double> values = {0.0, -0.0, 2.2, 0.125, 1e300, -1e-300, 12345.675, VcgtTable::kLowestGamma};
    for (long long n = -300000; n <= 300000; n += 7)
        values.push_back(static_cast<double>(n) / 100.0);
    for (long long n : {2147483647LL, -2147483647LL, 99999999LL, 100000001LL})
        values.push_back(static_cast<double>(n) / 100.0);
    for (double v : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%1.2f", v);
        std::string got;
        rampolo::appendFixed2(got, v);
        ASSERT_EQ(got, expected) << v;
    }
}

} // namespace
