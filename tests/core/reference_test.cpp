// Checks the loader against readers that nobody on the team wrote: LittleCMS's
// own vcgt parser, and Argyll's iccvcgt / iccdump command-line tools.
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <memory>
#include <sstream>

#include "icc_builder.h"
#include "profile_loading.h"
#include "load_printing.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

const fs::path kShared = RAMPOLO_SHARED_PROFILES;

std::uint32_t be32At(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

std::string run(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return output;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0)
        output.append(buf, n);
    return output;
}

bool haveCommand(const char* name)
{
#ifdef _WIN32
    // Argyll's tools are the Linux build's references; the Windows build is
    // checked against that build's output instead (scripts/windows-check.sh).
    (void)name;
    return false;
#endif
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& p)
{
    std::string q = "'";
    for (char c : p.string())
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Values as iccdump -v3 -t vcgt prints them: per channel, "index: value".
struct ArgyllDump {
    int entrySize = 0;
    std::vector<std::vector<long>> channels;
};

ArgyllDump iccdumpVcgt(const fs::path& profile)
{
    ArgyllDump dump;
    std::istringstream in(run("iccdump -v3 -t vcgt " + quoted(profile) + " 2>&1"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("entrysize =") != std::string::npos)
            dump.entrySize = std::stoi(line.substr(line.find('=') + 1));
        else if (line.find("channel #") != std::string::npos)
            dump.channels.emplace_back();
        else if (!dump.channels.empty() && line.find(':') != std::string::npos)
            dump.channels.back().push_back(std::stol(line.substr(line.find(':') + 1)));
    }
    return dump;
}

std::vector<fs::path> sharedProfiles()
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(kShared, ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".icc" || ext == ".icm")
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(RealProfiles, AgreeWithLittleCmsOwnVcgtReader)
{
    const auto profiles = sharedProfiles();
    if (profiles.empty())
        GTEST_SKIP() << "the shared profile collection is not beside the project (" << kShared << ")";
    for (const fs::path& path : profiles) {
        SCOPED_TRACE(path.string());
        VcgtTable table;
        LoadDetails details;
        ASSERT_EQ(load(path, table, &details), LoadOutcome::Loaded);

        cmsHPROFILE h = cmsOpenProfileFromFile(path.string().c_str(), "r");
        ASSERT_NE(h, nullptr);
        auto* curves = static_cast<cmsToneCurve**>(cmsReadTag(h, cmsSigVcgtTag));
        ASSERT_NE(curves, nullptr);
        const bool formula = details.form.type == VcgtForm::Type::Formula;
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i) {
                if (formula) {
                    // LittleCMS evaluates the formula in single precision.
                    const double reference = 65535.0 * cmsEvalToneCurveFloat(curves[c], static_cast<float>(i / 255.0));
                    EXPECT_NEAR(table.value(c, i), reference, 1.0) << c << "/" << i;
                } else {
                    EXPECT_EQ(table.value(c, i), cmsEvalToneCurve16(curves[c], static_cast<cmsUInt16Number>(i * 257)))
                        << c << "/" << i;
                }
            }
        cmsCloseProfile(h);
    }
}

// Every real profile cut short inside its 'vcgt' tag: damaged, never a
// profile without calibration (which would have the linear ramp loaded).
TEST(RealProfiles, CutShortInsideTheirCalibrationAreRefused)
{
    const auto profiles = sharedProfiles();
    if (profiles.empty())
        GTEST_SKIP() << "the shared profile collection is not beside the project (" << kShared << ")";
    for (const fs::path& path : profiles) {
        SCOPED_TRACE(path.string());
        const Bytes bytes = readFile(path);
        cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
        ASSERT_NE(h, nullptr);
        // The element's place from the tag table, as LittleCMS reads it.
        const cmsUInt32Number elementSize = cmsReadRawTag(h, cmsSigVcgtTag, nullptr, 0);
        cmsCloseProfile(h);
        ASSERT_GT(elementSize, 0u);
        const std::uint32_t tags = be32At(bytes, 128);
        std::size_t end = 0;
        for (std::uint32_t i = 0; i < tags; ++i)
            if (be32At(bytes, 132 + 12 * i) == 0x76636774)
                end = be32At(bytes, 136 + 12 * i) + elementSize / 2;
        ASSERT_GT(end, 0u);
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        ExpectedCalibration expected;
        const LoadResult result = loadExpectedCalibration(std::span<const std::uint8_t>(cut), expected);
        EXPECT_EQ(result, LoadOutcome::ReadFailed);
        EXPECT_EQ(result.reason.rfind("the file is cut short: its 'vcgt' tag ends at byte ", 0), 0u) << result.reason;
    }
}

TEST(RealProfiles, KnownFormsAndMidpoints)
{
    struct Known {
        const char* file;
        VcgtForm::Type type;
        int entrySize;
        bool converted;
        std::array<const char*, 3> midpoint;
    };
    const Known known[] = {
        {"repo-colord/ibm-t61.icc", VcgtForm::Type::Table, 2, false, {"2.02", "1.93", "1.52"}},
        {"repo-gnome-color-manager/bluish.icc", VcgtForm::Type::Table, 1, true, {"1.45", "1.61", "2.20"}},
        {"repo-gnome-color-manager/AdobeGammaTest.icm", VcgtForm::Type::Table, 2, false, {"---", "1.30", "2.86"}},
        {"repo-displaycal-py3/SW271 PM PenalNative_KB1_160_2022-03-17.icc",
         VcgtForm::Type::Table,
         2,
         false,
         {"2.20", "2.20", "2.20"}},
        {"repo-xcalib/gamma_2_2_lowContrast.icc", VcgtForm::Type::Formula, 0, true, {"1.93", "1.93", "1.93"}},
    };
    if (!fs::exists(kShared))
        GTEST_SKIP() << "the shared profile collection is not beside the project (" << kShared << ")";
    for (const Known& k : known) {
        SCOPED_TRACE(k.file);
        VcgtTable table;
        LoadDetails details;
        ASSERT_EQ(load(kShared / k.file, table, &details), LoadOutcome::Loaded);
        EXPECT_EQ(details.form.type, k.type);
        EXPECT_EQ(details.form.entrySize, k.entrySize);
        EXPECT_EQ(details.form.converted, k.converted);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(table.midpointText(c), k.midpoint[c]);
    }
}

TEST(RealProfiles, TablesAgreeWithArgyllIccdump)
{
    if (!haveCommand("iccdump"))
        GTEST_SKIP() << "Argyll's iccdump is not installed";
    const auto profiles = sharedProfiles();
    if (profiles.empty())
        GTEST_SKIP() << "the shared profile collection is not beside the project (" << kShared << ")";
    int compared = 0;
    for (const fs::path& path : profiles) {
        VcgtTable table;
        LoadDetails details;
        ASSERT_EQ(load(path, table, &details), LoadOutcome::Loaded);
        const ArgyllDump dump = iccdumpVcgt(path);
        // iccdump refuses ICC v4, prints formulas without values, and reads
        // the Adobe quirk as the 8-bit table it claims to be.
        if (dump.channels.size() != 3 || details.form.adobeQuirk)
            continue;
        SCOPED_TRACE(path.string());
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(dump.channels[c].size(), 256u);
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(table.value(c, i), dump.channels[c][i] * (dump.entrySize == 1 ? 257 : 1));
        }
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

TEST(ArgyllWrittenProfile, CalibrationInsertedByIccvcgtReadsBackExactly)
{
    const fs::path base = "/usr/share/color/argyll/ref/sRGB.icm";
    if (!haveCommand("iccvcgt") || !haveCommand("iccdump") || !fs::exists(base))
        GTEST_SKIP() << "Argyll (iccvcgt, iccdump, ref/sRGB.icm) is not installed";
    TempDir dir;
    {
        std::ofstream cal(dir / "curves.cal");
        cal << "CAL\n\nDESCRIPTOR \"Argyll Device Calibration Curves\"\nORIGINATOR \"Argyll\"\n"
               "DEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
               "RGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 256\nBEGIN_DATA\n";
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            cal << x << " " << std::pow(x, 0.8) << " " << x << " " << 0.05 + 0.9 * x * x << "\n";
        }
        cal << "END_DATA\n";
    }
    const fs::path out = dir / "calibrated.icc";
    run("iccvcgt -i " + quoted(base) + " " + quoted(dir / "curves.cal") + " " + quoted(out) + " 2>&1");
    ASSERT_TRUE(fs::exists(out)) << "iccvcgt wrote no profile";

    VcgtTable table;
    ASSERT_EQ(load(out, table), LoadOutcome::Loaded);
    const ArgyllDump dump = iccdumpVcgt(out);
    ASSERT_EQ(dump.channels.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(dump.channels[c].size(), 256u);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(table.value(c, i), dump.channels[c][i] * (dump.entrySize == 1 ? 257 : 1)) << c << "/" << i;
    }
    EXPECT_EQ(table.value(1, 255), 65535);
    EXPECT_NEAR(table.value(2, 0), 0.05 * 65535, 1.0);
}

} // namespace
