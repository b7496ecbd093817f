// Files no one should have to open, each loaded through `load` and through
// rampolo-cli: a named outcome, the message once, the table untouched, no
// crash, no hang, no unbounded memory.
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"
#include "icc_builder.h"
#include "icc_profile.h"
#include "profile_loading.h"
#include "load_printing.h"
#include "messages.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

void setBe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.at(at + k) = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// Offsets in a profile made by makeProfile: the tag table starts at 128.
constexpr std::size_t kTagCount = 128;
constexpr std::size_t kFirstTag = 132;

Bytes linearProfile() { return makeProfile({{kVcgtSignature, linearVcgt()}}); }

fs::path put(const fs::path& dir, const Bytes& bytes, const std::string& name = "hostile.icc")
{
    writeFile(dir / name, bytes);
    return dir / name;
}

struct HostileCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> make;
    LoadOutcome outcome;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kCases[] = {
    {"EmptyFile", [](const fs::path& d) { return put(d, {}); }, LoadOutcome::OpenFailed},
    {"RandomBytes",
     [](const fs::path& d) {
         std::mt19937 rng(1234);
         Bytes b(4096);
         for (auto& x : b)
             x = static_cast<std::uint8_t>(rng());
         return put(d, b);
     },
     LoadOutcome::OpenFailed},
    {"HeaderCutShort",
     [](const fs::path& d) {
         Bytes b = linearProfile();
         b.resize(100);
         return put(d, b);
     },
     LoadOutcome::OpenFailed},
    // LittleCMS trusts the file's real length over the header's claim, and
    // the tag lies inside the file: the profile is readable.
    {"DeclaredSizeLargerThanFile",
     [](const fs::path& d) {
         Bytes b = linearProfile();
         setBe32(b, 0, 50'000'000);
         return put(d, b);
     },
     LoadOutcome::Loaded},
    {"TagCountAllOnes",
     [](const fs::path& d) {
         Bytes b = linearProfile();
         setBe32(b, kTagCount, 0xFFFFFFFF);
         return put(d, b);
     },
     LoadOutcome::OpenFailed},
    {"TagOffsetPlusSizeWraps",
     [](const fs::path& d) {
         Bytes b = linearProfile();
         setBe32(b, kFirstTag + 4, 0xFFFFFF00);
         setBe32(b, kFirstTag + 8, 0x200);
         return put(d, b);
     },
     // Listed but out of reach: damaged, never a profile without calibration.
     LoadOutcome::ReadFailed},
    {"VcgtDeclaresFarMoreThanItHolds",
     [](const fs::path& d) {
         Bytes e = linearVcgt();
         e[14] = 0xFF;
         e[15] = 0xFF;
         e.resize(28); // 10 bytes of data for 3 x 65535 x 2
         return put(d, makeProfile({{kVcgtSignature, e}}));
     },
     LoadOutcome::ReadFailed},
    {"VcgtPastTheEnd",
     [](const fs::path& d) {
         Bytes b = linearProfile();
         setBe32(b, kFirstTag + 4, static_cast<std::uint32_t>(b.size() + 64));
         return put(d, b);
     },
     LoadOutcome::ReadFailed},
    // LittleCMS refuses a profile that lists a signature twice.
    {"SameTagListedTwice",
     [](const fs::path& d) {
         Bytes broken = linearVcgt();
         broken.resize(30);
         return put(d, makeProfile({{kVcgtSignature, linearVcgt()}, {kVcgtSignature, broken}}));
     },
     LoadOutcome::OpenFailed},
    // LittleCMS accepts at most 100 tags, a limit a real profile could pass.
    {"MoreTagsThanLittleCmsAccepts",
     [](const fs::path& d) {
         std::vector<Tag> tags{{kVcgtSignature, linearVcgt()}};
         for (std::uint32_t k = 0; k < 100; ++k)
             tags.push_back({0x70000000 + k, descTag("padding")});
         return put(d, makeProfile(tags));
     },
     LoadOutcome::OpenFailed},
    {"Folder", [](const fs::path& d) { return d; }, LoadOutcome::OpenFailed},
    {"NamedPipe",
     [](const fs::path& d) {
         ::mkfifo((d / "pipe.icc").c_str(), 0600);
         return d / "pipe.icc";
     },
     LoadOutcome::OpenFailed},
    {"CharacterDevice", [](const fs::path&) { return fs::path("/dev/zero"); }, LoadOutcome::OpenFailed},
    {"FileGoneBeforeTheLoad",
     [](const fs::path& d) {
         const fs::path p = put(d, linearProfile());
         fs::remove(p);
         return p;
     },
     LoadOutcome::OpenFailed},
    {"PathNotUtf8", [](const fs::path& d) { return put(d, linearProfile(), "display-\xC3\x28\xFF.icc"); },
     LoadOutcome::Loaded},
    {"PathLongerThanTheSystemAllows", [](const fs::path& d) { return d / (std::string(5000, 'x') + ".icc"); },
     LoadOutcome::OpenFailed},
};

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, ThroughLoad)
{
    TempDir dir;
    const HostileCase& tc = GetParam();
    const fs::path path = tc.make(dir.path());

    VcgtTable::Buffer filled;
    filled.fill(0x12);
    VcgtTable table = VcgtTable::decode(filled);
    const VcgtTable before = table;
    const LoadResult result = load(path, table);
    EXPECT_EQ(result, tc.outcome);
    if (tc.outcome == LoadOutcome::Loaded) {
        EXPECT_EQ(result.reason, "");
        EXPECT_EQ(table.value(0, 1), 257); // the linear table it holds
        return;
    }
    EXPECT_NE(result.reason, "");
    EXPECT_TRUE(table == before);
    EXPECT_EQ(table.buffer(), before.buffer());
    EXPECT_EQ(table.midpointText(0), before.midpointText(0));
    EXPECT_EQ(table.value(2, 255), before.value(2, 255));
}

TEST_P(HostileInput, ThroughTheTool)
{
    TempDir dir;
    const HostileCase& tc = GetParam();
    const fs::path path = tc.make(dir.path());
    std::ostringstream out, err;
    const int status = runCli({"show", path.string()}, out, err);
    if (tc.outcome == LoadOutcome::Loaded) {
        EXPECT_EQ(status, 0) << err.str();
        return;
    }
    EXPECT_EQ(status, 1);
    VcgtTable table;
    const LoadResult result = load(path, table);
    // One line: the path, the text's first line and the reason.
    const std::string_view text = loadFailureText(tc.outcome);
    EXPECT_EQ(err.str(),
              path.string() + ": " + std::string(text.substr(0, text.find('\n'))) + " (" + result.reason + ")\n");
    EXPECT_TRUE(out.str().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 2 GiB file, almost all hole, whose vcgt element claims nearly all of it:
// only the bytes a valid element can use are read.
TEST(HostileInputSize, SparseTwoGigabyteProfileStaysSmall)
{
    TempDir dir;
    Bytes head = makeProfile({{kVcgtSignature, linearVcgt()}});
    const std::uint32_t total = 0x80000000u;
    setBe32(head, 0, total);
    setBe32(head, kFirstTag + 8, total - 1024);
    const fs::path path = dir / "huge.icc";
    writeFile(path, head);
    fs::resize_file(path, total);

    // The same with a description that claims all the rest of the file.
    Bytes described = makeProfile({{kVcgtSignature, linearVcgt()}, {0x64657363, descTag("big")}});
    setBe32(described, 0, total);
    setBe32(described, kFirstTag + 12 + 8, total - 4096);
    const fs::path describedPath = dir / "described.icc";
    writeFile(describedPath, described);
    fs::resize_file(describedPath, total);

    const long before = peakRssKb();
    VcgtTable table;
    EXPECT_EQ(load(path, table), LoadOutcome::Loaded);
    EXPECT_EQ(table.value(1, 128), 128 * 257);
    LoadDetails details;
    EXPECT_EQ(load(describedPath, table, &details), LoadOutcome::Loaded);
    EXPECT_EQ(details.description, "");
    std::ostringstream out, err;
    EXPECT_EQ(runCli({"export", path.string(), (dir / "huge.csv").string()}, out, err), 0) << err.str();
    EXPECT_EQ(runCli({"show", "--json", describedPath.string()}, out, err), 0) << err.str();
    EXPECT_LT(peakRssKb() - before, 64 * 1024) << "peak memory grew by more than 64 MiB";
}

} // namespace
