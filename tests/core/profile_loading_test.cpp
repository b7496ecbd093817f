/*
 * Loads ICC profiles through load() and loadFromMemory() and checks the resulting vcgt table, the
 * details and the refusal reasons. The success tests build a profile in memory, write it to a
 * temporary folder and compare the loaded values with the ones that went in. The failure tests
 * share one body: it first fills a table from a good profile, then loads a bad input over it, so
 * they check both the reason and that the caller's table and details stay untouched. Inputs are
 * made when a test runs, inside that test's own folder.
 */
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "icc_builder.h"
#include "file_access.h"
#include "profile_loading.h"
#include "load_printing.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

// Compares what a caller can read from two tables: midpoints, values and gammas of three channels
// with 256 entries each. Equality is exact, without tolerance, so it suits tables decoded from the
// same bytes.
bool sameTable(const VcgtTable& a, const VcgtTable& b)
{
    for (int c = 0; c < 3; ++c) {
        if (a.midpoint(c) != b.midpoint(c))
            return false;
        for (int i = 0; i < 256; ++i)
            if (a.value(c, i) != b.value(c, i) || a.gamma(c, i) != b.gamma(c, i))
                return false;
    }
    return true;
}

TEST(Load, StandardProfileFillsAllValuesAndGammas)
{
    TempDir dir;
    writeFile(dir / "linear.icc", profileWithVcgt(linearVcgt()));
    VcgtTable t;
    LoadDetails details;
    const LoadResult result = load(dir / "linear.icc", t, &details);
    ASSERT_EQ(result, LoadOutcome::Loaded);
    EXPECT_EQ(result.reason, "");
    // The linear table's entry i is i * 257, so entry 1 is 257 and entry 255 is exactly 65535, the
    // top of the 16-bit range.
    EXPECT_EQ(t.value(0, 1), 257);
    EXPECT_EQ(t.value(2, 255), 65535);
    EXPECT_EQ(t.midpointText(1), "2.20");
    EXPECT_EQ(details.description, "Test display");
    EXPECT_EQ(details.form.entries, 256);
    EXPECT_FALSE(details.form.converted);
}

TEST(Load, SameProfileTwiceGivesTheSameTable)
{
    TempDir dir;
    writeFile(dir / "p.icc", profileWithVcgt(standardVcgt([](int c, int i) { return (i * 250u + c * 77u) & 0xFFFF; })));
    VcgtTable first, second;
    ASSERT_EQ(load(dir / "p.icc", first), LoadOutcome::Loaded);
    ASSERT_EQ(load(dir / "p.icc", second), LoadOutcome::Loaded);
    // The second load into the same object starts from a filled table rather than a fresh one;
    // anything left over or accumulated from the earlier load would show in the comparison.
    ASSERT_EQ(load(dir / "p.icc", second), LoadOutcome::Loaded);
    EXPECT_TRUE(sameTable(first, second));
}

// Every byte value, CR LF pairs and Ctrl-Z among them: a read in text mode
// (Windows' default) drops the CRs and stops at the first Ctrl-Z.
TEST(Load, EveryByteValueReadExactly)
{
    // The high byte is the entry number and the low byte trails it by 3 for each channel step,
    // modulo 256. For green (c = 1) at entry 13, low is (13 + 253) & 0xFF = 10, giving 0x0D0A.
    const auto value = [](int c, int i) {
        const unsigned high = static_cast<unsigned>(i), low = static_cast<unsigned>(i + 253 * c) & 0xFF;
        return (high << 8) | low; // green's byte pairs run 0D 0A, 1A 17, ...
    };
    const Bytes bytes = profileWithVcgt(standardVcgt(value));
    bool seen[256] = {};
    for (const std::uint8_t b : bytes)
        seen[b] = true;
    // Guards the test itself: if the builder's output lacked some byte value, the load below could
    // pass without having exercised it.
    ASSERT_EQ(std::count(std::begin(seen), std::end(seen), true), 256);
    TempDir dir;
    writeFile(dir / "every byte.icc", bytes);
    VcgtTable t;
    ASSERT_EQ(load(dir / "every byte.icc", t), LoadOutcome::Loaded);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t.value(c, i), static_cast<int>(value(c, i))) << "channel " << c << ", entry " << i;
}

// Sizes past 32 bits: a 4 GiB profile, almost all hole, is read at its
// real size, not the size modulo 4 GiB (100 bytes, too short for a profile).
TEST(Load, FileAboveFourGigabytesKeepsItsSize)
{
    TempDir dir;
    const fs::path path = dir / "huge.icc";
    writeFile(path, profileWithVcgt(linearVcgt()));
    const std::uint64_t size = (std::uint64_t{1} << 32) + 100;
    // Growing the file leaves the profile at its start and makes the rest read as zeros. The
    // header still declares the small original size, so the load below also shows that bytes after
    // the declared end are accepted.
    fs::resize_file(path, size);
    std::string reason;
    const std::unique_ptr<ReadOnlyFile> file = ReadOnlyFile::open(path, reason);
    ASSERT_TRUE(file) << reason;
    EXPECT_EQ(file->size(), size);
    // Starts at 1 so that the zero expected below must have come from the read; the offset size -
    // 1 lies beyond what 32 bits can hold.
    std::uint8_t last = 1;
    EXPECT_TRUE(file->readAt(&last, 1, size - 1));
    EXPECT_EQ(last, 0);
    VcgtTable t;
    const LoadResult result = load(path, t);
    EXPECT_EQ(result, LoadOutcome::Loaded) << result.reason;
    EXPECT_EQ(t.value(1, 128), 128 * 257);
}

TEST(Load, FromMemoryMatchesFromFile)
{
    // Channels differ by only 1 at the same entry, so a mix-up of channels between the two routes
    // would still be noticed.
    const Bytes bytes = profileWithVcgt(standardVcgt([](int c, int i) { return i * 200u + c; }));
    TempDir dir;
    writeFile(dir / "p.icc", bytes);
    VcgtTable a, b;
    ASSERT_EQ(load(dir / "p.icc", a), LoadOutcome::Loaded);
    ASSERT_EQ(loadFromMemory(bytes, b), LoadOutcome::Loaded);
    EXPECT_TRUE(sameTable(a, b));
}

TEST(Load, AnyPathTheSystemCanOpen)
{
    TempDir dir;
    // Non-ASCII, spaces, and a path far past 260 characters.
    std::filesystem::path deep = dir.path();
    // Twelve nested folders of 32 or 33 characters each give close to 400 characters, while each
    // single name stays well under the usual limit of 255.
    for (int k = 0; k < 12; ++k)
        deep /= "folder with a rather long name " + std::to_string(k);
    std::filesystem::create_directories(deep);
    // The second name starts with bytes FF FE, which are not valid UTF-8, so on POSIX systems the
    // path must reach the system as raw bytes, without a text conversion.
    const std::vector<std::filesystem::path> paths = {dir / "Écran calibré ✓.icc", dir / "\xff\xfe latin1.icm",
                                                      deep / "display.ICC"};
    // Checks that the nesting really made a long path, whatever the length of the temporary
    // folder's own name.
    ASSERT_GT(paths[2].string().size(), 300u);
    for (const auto& p : paths) {
        writeFile(p, profileWithVcgt(linearVcgt()));
        VcgtTable t;
        EXPECT_EQ(load(p, t), LoadOutcome::Loaded) << p;
    }
}

struct FailureCase {
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there: ASCII letters, digits and underscores.
    const char* name;
    // Makes the bad input in the folder and returns the path to load.
    std::function<std::filesystem::path(const std::filesystem::path&)> make;
    // In the cases below, OpenFailed means the path or bytes were refused as a profile, NoTag that
    // a readable profile lists no vcgt, and ReadFailed that the tag is listed but its data cannot
    // be used.
    LoadOutcome outcome;
    // Compared as a whole string, not searched for, so the byte counts in the cases depend on the
    // exact sizes the profile builder produces.
    const char* reason; // what the reason must say
};

// GoogleTest finds this by argument lookup; without it, failure messages would show the struct as
// raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::filesystem::path withBytes(const std::filesystem::path& dir, const Bytes& b)
{
    writeFile(dir / "bad.icc", b);
    return dir / "bad.icc";
}

// A cut file whose header agrees with its new length, so only the tag table gives the damage away.
// The size goes from 1816 to 1216 bytes, 0x04C0, written big-endian as 00 00 04 C0, while the tag
// still ends at byte 1814.
Bytes vcgtPastTheEnd()
{
    Bytes p = profileWithVcgt(linearVcgt());
    p.resize(p.size() - 600);
    p[0] = 0; // header size follows the cut file
    p[1] = 0;
    p[2] = static_cast<std::uint8_t>(p.size() >> 8);
    p[3] = static_cast<std::uint8_t>(p.size());
    return p;
}

class LoadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoadFailure, GivesTheReasonAndKeepsTheTable)
{
    TempDir dir;
    writeFile(dir / "good.icc", profileWithVcgt(linearVcgt()));
    VcgtTable table, before;
    ASSERT_EQ(load(dir / "good.icc", table), LoadOutcome::Loaded);
    // Copied after the good load, so the later comparisons are against real contents; an empty
    // table could not show that a failed load had cleared it.
    before = table;

    const FailureCase& tc = GetParam();
    LoadDetails details;
    // A marker that no profile here contains: it survives only if a failed load leaves the
    // caller's details alone.
    details.description = "kept";
    const LoadResult result = load(tc.make(dir.path()), table, &details);
    EXPECT_EQ(result, tc.outcome);
    EXPECT_EQ(result.reason, tc.reason);
    EXPECT_EQ(details.description, "kept");
    EXPECT_TRUE(sameTable(table, before));
    // Compares the underlying buffer as well, to catch a change the midpoint, value and gamma
    // accessors would not reveal.
    EXPECT_EQ(table.buffer(), before.buffer());
}

const FailureCase kFailureCases[] = {
    FailureCase{"MissingFile", [](const auto& d) { return d / "absent.icc"; }, LoadOutcome::OpenFailed,
                "No such file or directory"},
    FailureCase{"EmptyFile", [](const auto& d) { return withBytes(d, {}); }, LoadOutcome::OpenFailed,
                "the file is empty"},
    FailureCase{"NotAProfile", [](const auto& d) { return withBytes(d, Bytes(4096, 0x41)); }, LoadOutcome::OpenFailed,
                "not an ICC profile: no 'acsp' signature in its header"},
    FailureCase{"HeaderCutShort", [](const auto& d) { return withBytes(d, Bytes(100, 0)); }, LoadOutcome::OpenFailed,
                "truncated: 100 bytes, shorter than a profile's 128-byte header"},
    FailureCase{"TooManyTags",
                [](const auto& d) {
                    std::vector<Tag> tags;
                    // 101 tags is the smallest count over the limit of 100, and adding k gives
                    // each one a different signature.
                    for (std::uint32_t k = 0; k < 101; ++k)
                        tags.push_back({0x74000000 + k, descTag("x")});
                    return withBytes(d, makeProfile(tags));
                },
                LoadOutcome::OpenFailed, "more than 100 tags (101)"},
    FailureCase{"Folder", [](const auto& d) { return d; }, LoadOutcome::OpenFailed, "Is a directory"},
#ifndef _WIN32 // named pipes and character devices of this kind are POSIX's
    FailureCase{"NamedPipe",
                [](const auto& d) {
                    ::mkfifo((d / "pipe.icc").c_str(), 0600);
                    // Nothing opens this pipe for writing, so a plain blocking open for reading
                    // would hang the test instead of failing it.
                    return d / "pipe.icc";
                },
                LoadOutcome::OpenFailed, "not a regular file"},
    FailureCase{"CharacterDevice", [](const auto&) { return std::filesystem::path("/dev/zero"); },
                LoadOutcome::OpenFailed, "not a regular file"},
#endif
    FailureCase{"NoVcgt",
                [](const auto& d) {
                    return withBytes(d, makeProfile({{0x64657363, descTag("x")}}));
                },
                LoadOutcome::NoTag, "the profile has no 'vcgt' tag"},
    // A tag the table lists but the file does not hold is damage, never a
    // profile without calibration (which would expect the linear ramp).
    FailureCase{"VcgtPastTheEnd", [](const auto& d) { return withBytes(d, vcgtPastTheEnd()); }, LoadOutcome::ReadFailed,
                "the file is cut short: its 'vcgt' tag ends at byte 1814, the file has 1216 bytes"},
    FailureCase{"CutShortInsideVcgt",
                [](const auto& d) {
                    Bytes p = profileWithVcgt(linearVcgt());
                    p.resize(p.size() - 600); // the header still declares the whole size
                    return withBytes(d, p);
                },
                LoadOutcome::ReadFailed,
                "the file is cut short: its 'vcgt' tag ends at byte 1814, the file has 1216 bytes"},
    FailureCase{"VcgtPastTheDeclaredSize",
                [](const auto& d) {
                    // The file stays whole at 1816 bytes but its header says 1816 - 1024 = 792,
                    // stored as 03 18 in the low two bytes. The tag's end at 1814 is therefore
                    // inside the file yet beyond the declared size, which has its own reason.
                    Bytes p = profileWithVcgt(linearVcgt());
                    // declares 1 KiB less than the file holds
                    p[2] = static_cast<std::uint8_t>((p.size() - 1024) >> 8);
                    p[3] = static_cast<std::uint8_t>(p.size() - 1024);
                    return withBytes(d, p);
                },
                LoadOutcome::ReadFailed, "its 'vcgt' tag lies past the 792 bytes the header declares"},
    FailureCase{"VcgtWithAnotherTypeSignature",
                [](const auto& d) {
                    // Only the element's own type changes; the tag table still lists it as vcgt,
                    // so the tag is found and then refused, rather than reported as absent.
                    Bytes e = linearVcgt();
                    e[0] = 'c';
                    e[1] = 'u';
                    e[2] = 'r';
                    e[3] = 'v';
                    return withBytes(d, profileWithVcgt(e));
                },
                LoadOutcome::ReadFailed, "the element's type is not 'vcgt'"},
    FailureCase{"VcgtTooShort",
                [](const auto& d) {
                    // Shortened before the profile is built around it, so the file is complete and
                    // only the element contradicts itself. Of its 100 bytes 18 are header, leaving
                    // 82, against the declared 3 channels * 256 entries * 2 bytes = 1536.
                    Bytes e = linearVcgt();
                    e.resize(100);
                    return withBytes(d, profileWithVcgt(e));
                },
                LoadOutcome::ReadFailed, "it holds 82 bytes of table data, its header declares 1536"}};

INSTANTIATE_TEST_SUITE_P(Inputs, LoadFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
