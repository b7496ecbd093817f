// The MHC2 element from bytes: broken elements refused with their reason,
// good ones read to the last bit, and real profiles written by other
// projects' tools read as a plain reading of their bytes says.
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "icc_builder.h"
#include "mhc2_element.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

// Unlicense profiles copied into the project; the GPL-3 ones are used from
// the shared folder only.
const fs::path kFixtures = RAMPOLO_MHC2_FIXTURES;
const fs::path kShared = RAMPOLO_SHARED_MHC2_PROFILES;

constexpr std::array<double, 12> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void setBe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.at(at + k) = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

std::uint32_t be32At(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}

// Exact multiples of 1/65536, so what was written is what must be read.
// They run from below 0 to far above 1, and differ from channel to channel.
std::vector<double> lutValues(std::size_t entries, int channel)
{
    std::vector<double> values(entries);
    for (std::size_t j = 0; j < entries; ++j)
        values[j] = (static_cast<double>(j) * 977.0 + channel * 13.0) / 65536.0 - 0.25;
    return values;
}

std::array<std::vector<double>, 3> lutsOf(std::size_t entries)
{
    return {lutValues(entries, 0), lutValues(entries, 1), lutValues(entries, 2)};
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ----- Broken elements ---------------------------------------------------

// 156 bytes: the header, the matrix at 36, the red LUT at 84, green at 108,
// blue at 132, four entries each.
Bytes good() { return mhc2Element(0.5, 450, &kIdentity, lutsOf(4)); }

Bytes with(std::size_t at, std::uint32_t value)
{
    Bytes e = good();
    setBe32(e, at, value);
    return e;
}

Bytes cut(std::size_t size)
{
    Bytes e = good();
    e.resize(size);
    return e;
}

constexpr std::size_t kCount = 8, kMatrixAt = 20, kRedAt = 24, kGreenAt = 28, kBlueAt = 32;

struct Broken {
    const char* name;
    Bytes element;
    const char* reason;
};

void PrintTo(const Broken& b, std::ostream* os) { *os << b.name; }

class BrokenElements : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenElements, AreRefusedWithTheirReason)
{
    const Mhc2Result result = readMhc2Element(GetParam().element);
    EXPECT_EQ(result.outcome, Mhc2Outcome::Refused);
    EXPECT_EQ(result.reason, GetParam().reason);
    EXPECT_FALSE(result.element.matrix);
    EXPECT_TRUE(result.element.luts[0].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mhc2, BrokenElements,
    ::testing::Values(
        Broken{"Empty", {}, "the MHC2 element is shorter than its header"},
        Broken{"HeaderCutShort", cut(35), "the MHC2 element is shorter than its header"},
        Broken{"OtherType", with(0, 0x6D686332), "the MHC2 element's type is not 'MHC2'"},
        Broken{"Count5000", with(kCount, 5000), "the MHC2 element's entry count 5000 is more than 4096"},
        Broken{"Count4097", with(kCount, 4097), "the MHC2 element's entry count 4097 is more than 4096"},
        // Four bytes an entry make this 8 in 32 bits.
        Broken{"CountWrapping", with(kCount, 0x40000002),
               "the MHC2 element's entry count 1073741826 is more than 4096"},
        Broken{"CountOne", with(kCount, 1), "the MHC2 element's entry count 1 is fewer than 2"},
        Broken{"MatrixPastEnd", with(kMatrixAt, 156 - 47), "the MHC2 element's matrix runs past its end"},
        Broken{"MatrixNear4GiB", with(kMatrixAt, 0xFFFFFFF0), "the MHC2 element's matrix runs past its end"},
        Broken{"RedNotSf32", with(84, 0x73663333), "the MHC2 element's red LUT does not start with sf32"},
        // Offset 0 is the identity for the matrix only; a LUT there is the header.
        Broken{"RedAtZero", with(kRedAt, 0), "the MHC2 element's red LUT does not start with sf32"},
        Broken{"GreenPastEnd", with(kGreenAt, 156 - 24 + 4), "the MHC2 element's green LUT runs past its end"},
        Broken{"BlueCutByOneByte", cut(155), "the MHC2 element's blue LUT runs past its end"},
        // Its 8-byte start wraps to 0 in 32 bits.
        Broken{"BlueNear4GiB", with(kBlueAt, 0xFFFFFFF8), "the MHC2 element's blue LUT runs past its end"},
        // One entry more than the LUTs hold: the last of them runs out.
        Broken{"CountAboveTheLuts", with(kCount, 5), "the MHC2 element's blue LUT runs past its end"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ----- Good elements ------------------------------------------------------

void expectLuts(const Mhc2Element& e, const std::array<std::vector<double>, 3>& luts)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(e.luts[c], luts[c]) << kChannelNames[c];
}

TEST(Mhc2Element, NoMatrixOffsetIsTheIdentity)
{
    const Mhc2Result r = readMhc2Element(mhc2Element(0.1, 600, nullptr, lutsOf(256)));
    ASSERT_TRUE(r) << r.reason;
    EXPECT_FALSE(r.element.matrix);
    // 0.1 nits as the nearest s15Fixed16 holds it, kept to the bit.
    EXPECT_EQ(r.element.minLuminance, 6554 / 65536.0);
    EXPECT_EQ(r.element.peakLuminance, 600.0);
    expectLuts(r.element, lutsOf(256));
}

TEST(Mhc2Element, MatrixIsReadRowByRow)
{
    const std::array<double, 12> matrix = {0.75, 0.25, 0, 0.5, -0.125, 1.5, -0.375, 0, 0, 0, 2, -1.0 / 65536};
    const Mhc2Result r = readMhc2Element(mhc2Element(0, 80, &matrix, lutsOf(2)));
    ASSERT_TRUE(r) << r.reason;
    ASSERT_TRUE(r.element.matrix);
    EXPECT_EQ(*r.element.matrix, matrix);
}

// Blue first, then the matrix, then green and red, with gaps between them
// and bytes after the last.
TEST(Mhc2Element, LutsAreFoundWhereverTheyLie)
{
    const std::array<double, 12> matrix = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0};
    const auto luts = lutsOf(16);
    const Bytes gap = {0xEE, 0xEE, 0xEE, 0xEE};
    const std::uint32_t lut = 8 + 4 * 16;
    const std::uint32_t blueAt = 36 + 4, matrixAt = blueAt + lut, greenAt = matrixAt + 48 + 4,
                        redAt = greenAt + lut + 4;
    const Bytes e = concat({mhc2Header(16, 0.25, 1000, {matrixAt, redAt, greenAt, blueAt}), gap, mhc2Lut(luts[2]),
                            mhc2Matrix(matrix), gap, mhc2Lut(luts[1]), gap, mhc2Lut(luts[0]), gap});
    ASSERT_EQ(e.size(), redAt + lut + 4);
    const Mhc2Result r = readMhc2Element(e);
    ASSERT_TRUE(r) << r.reason;
    EXPECT_EQ(*r.element.matrix, matrix);
    expectLuts(r.element, luts);
}

// The smallest and largest LUTs, the last ending at the element's last byte.
TEST(Mhc2Element, TwoAndFourThousandNinetySixEntries)
{
    for (const std::size_t entries : {std::size_t{2}, std::size_t{4096}}) {
        SCOPED_TRACE(entries);
        const Bytes e = mhc2Element(0, 465, &kIdentity, lutsOf(entries));
        ASSERT_EQ(e.size(), 36 + 48 + 3 * (8 + 4 * entries));
        const Mhc2Result r = readMhc2Element(e);
        ASSERT_TRUE(r) << r.reason;
        expectLuts(r.element, lutsOf(entries));
    }
}

// s15Fixed16's whole range, its smallest steps and values outside 0..1, as
// they are.
TEST(Mhc2Element, ValuesKeepTheirFullRangeAndPrecision)
{
    const std::vector<double> extremes = {-32768.0, 2147483647 / 65536.0, 1 / 65536.0, -1 / 65536.0, 1.5, -0.25};
    const Mhc2Result r = readMhc2Element(mhc2Element(-2, 32767, nullptr, {extremes, extremes, extremes}));
    ASSERT_TRUE(r) << r.reason;
    expectLuts(r.element, {extremes, extremes, extremes});
    EXPECT_EQ(r.element.minLuminance, -2.0);
    EXPECT_EQ(r.element.peakLuminance, 32767.0);
}

// No entries: LUTs that change nothing, their offsets not looked at.
TEST(Mhc2Element, NoEntriesLeaveTheLutsEmpty)
{
    const Mhc2Result r = readMhc2Element(mhc2Header(0, 0.5, 80, {0, 0, 0xFFFFFFFF, 7}));
    ASSERT_TRUE(r) << r.reason;
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(r.element.luts[c].empty());
}

// ----- The element found in a profile -------------------------------------

Bytes profileWith(const Bytes& element)
{
    return makeProfile({{0x64657363, descTag("HDR display")}, {kMhc2Signature, element}});
}

TEST(Mhc2InProfile, IsFoundThroughTheTagTable)
{
    const std::array<double, 12> matrix = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const Mhc2Result r = readProfileMhc2(profileWith(mhc2Element(0.5, 80, &matrix, lutsOf(256))));
    ASSERT_TRUE(r) << r.reason;
    EXPECT_EQ(*r.element.matrix, matrix);
    EXPECT_EQ(r.element.peakLuminance, 80.0);
    expectLuts(r.element, lutsOf(256));
}

struct ProfileCase {
    const char* name;
    Bytes profile;
    Mhc2Outcome outcome;
    std::string reason;
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class Mhc2Profiles : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(Mhc2Profiles, SayWhyTheyHoldNoElement)
{
    const Mhc2Result r = readProfileMhc2(GetParam().profile);
    EXPECT_EQ(r.outcome, GetParam().outcome);
    EXPECT_EQ(r.reason, GetParam().reason);
}

// The second tag's entry in the table (after the 128-byte header and count)
// declares its size at this byte.
constexpr std::size_t kSecondTagSizeAt = 128 + 4 + 12 + 8;

Bytes withTagSize(Bytes profile, std::uint32_t size)
{
    setBe32(profile, kSecondTagSizeAt, size);
    return profile;
}

Bytes withTagCount(Bytes profile, std::uint32_t count)
{
    setBe32(profile, 128, count);
    return profile;
}

const Bytes kGoodProfile = profileWith(good());
// The element starts where the header and the two tags' table end, after
// the description, on a 4-byte boundary.
const std::uint32_t kElementAt = be32At(kGoodProfile, kSecondTagSizeAt - 4);

INSTANTIATE_TEST_SUITE_P(
    Mhc2, Mhc2Profiles,
    ::testing::Values(
        ProfileCase{"WithoutTag", profileWithVcgt(linearVcgt()), Mhc2Outcome::NoElement,
                    "the profile has no 'MHC2' tag"},
        ProfileCase{"ElementBroken", profileWith(cut(155)), Mhc2Outcome::Refused,
                    "the MHC2 element's blue LUT runs past its end"},
        ProfileCase{"ElementTooShort", withTagSize(kGoodProfile, 20), Mhc2Outcome::Refused,
                    "the MHC2 element is shorter than its header"},
        ProfileCase{"TagPastTheFile", withTagSize(kGoodProfile, 0xFFFFFF00), Mhc2Outcome::Refused,
                    "the file is cut short: its 'MHC2' tag ends at byte " + std::to_string(kElementAt + 0xFFFFFF00ull) +
                        ", the file has " + std::to_string(kGoodProfile.size()) + " bytes"},
        ProfileCase{"TableRunsPastTheFile", withTagCount(kGoodProfile, 90), Mhc2Outcome::Refused,
                    "truncated: its tag table runs past the end of the file"},
        ProfileCase{"TooManyTags", withTagCount(kGoodProfile, 5000), Mhc2Outcome::Refused, "more than 100 tags (5000)"},
        ProfileCase{"NotAProfile", good(), Mhc2Outcome::Refused,
                    "not an ICC profile: no 'acsp' signature in its header"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ----- Real profiles ------------------------------------------------------

// What MANIFEST.tsv beside the shared profiles says of each.
struct RealProfile {
    const char* file;
    std::uint32_t entries;
    bool identityMatrix;
    double minNits;
    double peakNits;
};

constexpr RealProfile kUnlicensed[] = {
    {"Dell_G3223Q_HDR_v4_MHC2.icm", 256, true, 0.1, 600},
    {"SurfacesRGB.icm", 2, true, 0.5, 450},
    {"SwapRedGreen.icm", 2, false, 0.5, 80},
    {"nvIccAdvancedColorIdentity.icm", 2, true, 0.5, 80},
};

constexpr RealProfile kGpl[] = {
    {"MPG272URX HDR Profile.icc", 4096, true, 0.0, 465},
    {"NE160QDM-NM7 SDR ACM.icc", 4096, true, 0.43, 479},
    {"NE160QDM-NM7 SDR P3D65.icc", 4096, false, 0.43, 479},
    {"NE160QDM-NM7 SDR sRGB.icc", 4096, false, 0.43, 479},
    {"NE160QDM-NX2 SDR ACM.icc", 4096, true, 0.37, 476},
    {"NE160QDM-NX2 SDR P3D65.icc", 4096, false, 0.37, 476},
    {"NE160QDM-NX2 SDR sRGB.icc", 4096, false, 0.37, 476},
    {"sample.icc", 4096, false, 0.43, 500},
};

double s15At(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(be32At(b, at)) / 65536.0; }

// Checks the reader against a plain walk over the file's bytes: the tag
// table to the element, its header to the matrix and LUTs, and their first,
// middle and last entries.
void expectAsTheBytesSay(const fs::path& path, const RealProfile& expected)
{
    SCOPED_TRACE(path.string());
    const Bytes bytes = readFile(path);
    ASSERT_GT(bytes.size(), 132u);
    const Mhc2Result r = readProfileMhc2(bytes);
    ASSERT_TRUE(r) << r.reason;

    std::size_t at = 0;
    for (std::uint32_t k = 0; k < be32At(bytes, 128); ++k)
        if (be32At(bytes, 132 + 12 * k) == 0x4D484332) // 'MHC2'
            at = be32At(bytes, 132 + 12 * k + 4);
    ASSERT_NE(at, 0u) << "no MHC2 tag in the table";
    const std::uint32_t entries = be32At(bytes, at + 8);
    EXPECT_EQ(entries, expected.entries);
    EXPECT_NEAR(r.element.minLuminance, expected.minNits, 0.0005);
    EXPECT_NEAR(r.element.peakLuminance, expected.peakNits, 0.0005);
    EXPECT_EQ(r.element.minLuminance, s15At(bytes, at + 12));
    EXPECT_EQ(r.element.peakLuminance, s15At(bytes, at + 16));

    const std::uint32_t matrixAt = be32At(bytes, at + 20);
    ASSERT_NE(matrixAt, 0u);
    ASSERT_TRUE(r.element.matrix);
    for (std::size_t k = 0; k < 12; ++k)
        EXPECT_EQ((*r.element.matrix)[k], s15At(bytes, at + matrixAt + 4 * k)) << "matrix " << k;
    EXPECT_EQ(*r.element.matrix == kIdentity, expected.identityMatrix);

    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(kChannelNames[c]);
        const std::size_t lut = at + be32At(bytes, at + 24 + 4 * c);
        ASSERT_EQ(r.element.luts[c].size(), entries);
        for (const std::size_t j : {std::size_t{0}, std::size_t{entries / 2}, std::size_t{entries - 1}})
            EXPECT_EQ(r.element.luts[c][j], s15At(bytes, lut + 8 + 4 * j)) << "entry " << j;
    }
}

TEST(RealMhc2Profiles, UnlicensedReadAsTheirBytesSay)
{
    for (const RealProfile& p : kUnlicensed)
        expectAsTheBytesSay(kFixtures / p.file, p);
}

TEST(RealMhc2Profiles, GplReadAsTheirBytesSay)
{
    const fs::path folder = kShared / "ttys001";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "the GPL-3 MHC2 profiles are not beside the project (" << folder
                     << "); they are used from there only, never copied into it";
    for (const RealProfile& p : kGpl)
        expectAsTheBytesSay(folder / p.file, p);
}

} // namespace
