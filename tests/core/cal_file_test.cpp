#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "cal_file.h"
#include "icc_builder.h"
#include "load_printing.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A .cal file as Argyll writes one, with the rows given.
std::string cal(const std::string& rows, int sets, const std::string& fields = "RGB_I RGB_R RGB_G RGB_B",
                const std::string& sheet = "CAL")
{
    return sheet +
           "\n\nDESCRIPTOR \"Test curves\"\nORIGINATOR \"Argyll synthcal\"\nDEVICE_CLASS \"DISPLAY\"\n"
           "COLOR_REP \"RGB\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n" +
           fields + "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS " + std::to_string(sets) + "\nBEGIN_DATA\n" + rows +
           "END_DATA\n";
}

TEST(CalibrationFile, WrittenFileReadsBackTheSameTable)
{
    const VcgtTable table =
        tableOf(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 211 + c * 7); }));
    const std::string text = calibrationText(table, "Display 1");
    for (const char* keyword : {"CAL\n", "DESCRIPTOR\t\"Display 1\"", "ORIGINATOR\t\"Rampolo\"", "CREATED\t\"",
                                "DEVICE_CLASS\t\"DISPLAY\"", "COLOR_REP\t\"RGB\"", "NUMBER_OF_SETS\t256"})
        EXPECT_NE(text.find(keyword), std::string::npos) << keyword;
    VcgtTable back;
    LoadDetails details;
    ASSERT_EQ(loadCalibrationFromMemory(bytesOf(text), back, &details), LoadOutcome::Loaded);
    EXPECT_TRUE(back == table);
    EXPECT_EQ(details.form.type, VcgtForm::Type::CalFile);
    EXPECT_EQ(details.form.entries, 256);
    EXPECT_EQ(details.description, "Display 1");
}

// Files as written hold RGB_I = i/255 to 7 digits; their rows are read as
// they are, whatever values they hold (a fuzzer found one read back 1 off).
TEST(CalibrationFile, EveryWrittenTableReadsBackExactly)
{
    std::uint32_t seed = 12345;
    for (int round = 0; round < 200; ++round) {
        const VcgtTable table = tableOf(standardVcgt([&seed](int, int) {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 16;
        }));
        const std::string text = calibrationText(table, "random");
        VcgtTable back;
        ASSERT_EQ(loadCalibrationFromMemory(bytesOf(text), back), LoadOutcome::Loaded);
        ASSERT_TRUE(back == table) << "round " << round;
    }
}

// RGB_I need not be evenly spaced: each entry is interpolated in its segment.
TEST(CalibrationFile, InterpolatesOnRgbI)
{
    VcgtTable t;
    ASSERT_EQ(loadCalibrationFromMemory(bytesOf(cal("0 0 0 0\n0.5 0.25 0.5 1\n1 1 1 1\n", 3)), t), LoadOutcome::Loaded);
    for (const int i : {0, 64, 127, 128, 200, 255}) {
        const double x = i / 255.0;
        const double red = x <= 0.5 ? x / 2 : 0.25 + (x - 0.5) * 1.5;
        const double blue = x <= 0.5 ? x * 2 : 1.0;
        EXPECT_EQ(t.value(Red, i), std::lround(red * 65535)) << i;
        EXPECT_EQ(t.value(Green, i), std::lround(x * 65535)) << i;
        EXPECT_EQ(t.value(Blue, i), std::lround(blue * 65535)) << i;
    }
    ASSERT_EQ(loadCalibrationFromMemory(bytesOf(cal("0 0 0 0\n1 1 1 1\n", 2)), t), LoadOutcome::Loaded);
    EXPECT_TRUE(t == tableOf(linearVcgt()));
}

struct BrokenCal {
    const char* name;
    std::string text;
    const char* reason; // what the reason starts with
};

void PrintTo(const BrokenCal& c, std::ostream* os) { *os << c.name; }

class BrokenCalibration : public ::testing::TestWithParam<BrokenCal> {};

TEST_P(BrokenCalibration, IsRefusedWithItsReasonAndKeepsTheTable)
{
    const VcgtTable before = tableOf(linearVcgt());
    VcgtTable t = before;
    const LoadResult r = loadCalibrationFromMemory(bytesOf(GetParam().text), t);
    EXPECT_EQ(r, LoadOutcome::CalibrationFailed);
    EXPECT_EQ(r.reason.rfind(GetParam().reason, 0), 0u) << r.reason;
    // A reason is one line of a message box or of the command line's output.
    EXPECT_EQ(r.reason.find('\n'), std::string::npos) << r.reason;
    EXPECT_TRUE(t == before);
}

const std::string kTwoRows = "0 0 0 0\n1 1 1 1\n";

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenCalibration,
    ::testing::Values(
        BrokenCal{"Empty", "", "the file is empty"},
        BrokenCal{"NotText", std::string("\x00\x01\x02\xff", 4), "not a CGATS file"},
        BrokenCal{"OtherSheet", cal(kTwoRows, 2, "RGB_I RGB_R RGB_G RGB_B", "CTI3"),
                  "not a calibration file (its sheet type is CTI3)"},
        BrokenCal{"NoSheetType", "hello world\n",
                  "not a calibration file (it names no sheet type; a calibration file starts with CAL)"},
        BrokenCal{"NoRgbI", cal("0 0 0 0\n1 1 1 1\n", 2, "RGB_X RGB_R RGB_G RGB_B"), "it has no RGB_I field"},
        BrokenCal{"OneRow", cal("0 0 0 0\n", 1), "it has fewer than 2 rows"},
        BrokenCal{"ValueAboveOne", cal("0 0 0 0\n1 1 1.5 1\n", 2), "row 2: RGB_G is outside 0 to 1"},
        BrokenCal{"NegativeValue", cal("0 0 -0.1 0\n1 1 1 1\n", 2), "row 1: RGB_G is outside 0 to 1"},
        BrokenCal{"NotRising", cal("0 0 0 0\n0.5 0 0 0\n0.5 1 1 1\n1 1 1 1\n", 4), "RGB_I does not rise at row 3"},
        BrokenCal{"NotFromZero", cal("0.1 0 0 0\n1 1 1 1\n", 2),
                  "RGB_I runs from 0.100000 to 1.000000, not from 0 to 1"},
        BrokenCal{"NotANumber", cal("0 0 0 0\n1 nan 1 1\n", 2), "row 2 has no number for RGB_R"},
        // A row short of a value or long of one is named by its own number,
        // as a user counts the data's lines (blank and comment lines are no
        // rows); the reader alone would take the next row's values into it.
        BrokenCal{"FirstRowShort", cal("0 0 0\n0.5 0.5 0.5 0.5\n1 1 1 1\n", 3), "row 1 has no number for RGB_B"},
        BrokenCal{"SecondRowShort", cal("0 0 0 0\n0.5 0.5 0.5\n1 1 1 1\n", 3), "row 2 has no number for RGB_B"},
        BrokenCal{"SecondRowShortOfTwo", cal("0 0 0 0\n0.5 0.5\n0.7 0.7 0.7 0.7\n1 1 1 1\n", 4),
                  "row 2 has no number for RGB_G"},
        BrokenCal{"LastRowShort", cal("0 0 0 0\n1 1 1\n", 2), "row 2 has no number for RGB_B"},
        BrokenCal{"ShortRowAfterABlankAndAComment", cal("0 0 0 0\n\n# measured again\n0.5 0.5 0.5\n1 1 1 1\n", 3),
                  "row 2 has no number for RGB_B"},
        BrokenCal{"SecondRowLongThirdShort", cal("0 0 0 0\n0.5 0.5 0.5 0.5 0.5\n1 1 1\n", 3),
                  "row 2 has 5 values for 4 fields"},
        BrokenCal{"Infinity", cal("0 0 0 0\n1 1 inf 1\n", 2), "row 2 has no number for RGB_G"},
        BrokenCal{"FewerRowsThanDeclared", cal(kTwoRows, 5),
                  "not a CGATS file: Line 18, Count mismatch. NUMBER_OF_SETS was 5, found 2"},
        // The reader takes "1e7" as 1; the number is ten million. Nothing may
        // be sized by it (it reserved 316 MB and aborted under a limit).
        BrokenCal{"QuotedNumberOfSetsAboveItsRows",
                  [] {
                      std::string text = cal("0 0 0 0\n", 1);
                      text.replace(text.find("NUMBER_OF_SETS 1"), 16, "NUMBER_OF_SETS \"1e7\"");
                      return text;
                  }(),
                  "it has fewer rows than it declares (1 of 10000000)"},
        BrokenCal{"HugeNumberOfSets", cal(kTwoRows, 2000000000),
                  "not a CGATS file: Line 15, AllocateDataSet: too much data"},
        BrokenCal{"NoBeginData",
                  "CAL\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
                  "NUMBER_OF_SETS 2\n0 0 0 0\n1 1 1 1\n",
                  "not a CGATS file: Line 8, expected keyword or identifier"},
        BrokenCal{"MillionColumns",
                  [] {
                      std::string fields = "RGB_I RGB_R RGB_G RGB_B";
                      for (int k = 0; k < 1000000; ++k)
                          fields += " X" + std::to_string(k);
                      return cal(kTwoRows, 2, fields);
                  }(),
                  "not a CGATS file: Line 10, More than NUMBER_OF_FIELDS fields."},
        // LittleCMS 2.14 reads past its field list on this one and crashes.
        BrokenCal{"NumberOfFieldsTwice",
                  "CAL\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
                  "NUMBER_OF_FIELDS 7\nNUMBER_OF_SETS 2\nBEGIN_DATA\n0 0 0 0\n1 1 1 1\nEND_DATA\n",
                  "it gives NUMBER_OF_FIELDS more than once"},
        // 2^29 fields: the reader's 32-bit size of the field list wraps to 8 bytes.
        BrokenCal{"NumberOfFieldsWrapsTheReadersSize",
                  "CAL\n\nNUMBER_OF_FIELDS 536870912\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\n"
                  "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n0 0 0 0\n1 1 1 1\nEND_DATA\n",
                  "its NUMBER_OF_FIELDS is not a count below 10000"},
        BrokenCal{"NumberOfFieldsQuoted", "CAL\nNUMBER_OF_FIELDS \"4\"\n",
                  "its NUMBER_OF_FIELDS is not a count below 10000"},
        BrokenCal{"NumberOfFieldsTwiceInLowerCase", "CAL\nnumber_of_fields 4\nNumber_Of_Fields 7\n",
                  "it gives NUMBER_OF_FIELDS more than once"},
        // The reader would open whatever path the file names; a named pipe
        // would hold the program for ever.
        BrokenCal{"IncludesAFile", ".INCLUDE \"/etc/passwd\"\n" + cal(kTwoRows, 2),
                  "it asks to include another file, which a calibration never does"},
        BrokenCal{"IncludesAFileTheOtherWay", cal(kTwoRows, 2) + "$include \"other.cal\"\n",
                  "it asks to include another file, which a calibration never does"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A DESCRIPTOR is written so that every reader takes the file: Argyll's
// ends a string at any double quote, and its tools then refuse the file.
TEST(CalibrationFile, DescriptorsEveryReaderTakes)
{
    struct Name {
        const char* given;
        const char* written;
    };
    const Name names[] = {
        {"a\"b", "a'b"},
        {"two\nlines", "two lines"},
        {"tab\there", "tab here"},
        {"back\\slash", "back\\slash"},
        {"hash # mark", "hash # mark"},
        {"caf\xe9 \xff", "caf? ?"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
    };
    const VcgtTable table =
        tableOf(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 200 + c * 11); }));
    TempDir dir;
    const bool haveArgyll = std::system("command -v iccvcgt >/dev/null 2>&1") == 0;
    for (const Name& name : names) {
        SCOPED_TRACE(name.given);
        const std::string text = calibrationText(table, name.given);
        VcgtTable back;
        LoadDetails details;
        ASSERT_EQ(loadCalibrationFromMemory(bytesOf(text), back, &details), LoadOutcome::Loaded);
        EXPECT_EQ(details.description, name.written);
        EXPECT_TRUE(back == table);
        if (!haveArgyll)
            continue;
        writeFile(dir / "named.cal", Bytes(text.begin(), text.end()));
        const std::string command = "iccvcgt -i /usr/share/color/argyll/ref/sRGB.icm '" + (dir / "named.cal").string() +
                                    "' '" + (dir / "named.icc").string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "iccvcgt refused the file";
        VcgtTable fromArgyll;
        ASSERT_EQ(load(dir / "named.icc", fromArgyll), LoadOutcome::Loaded);
        EXPECT_TRUE(fromArgyll == table);
    }
}

// Argyll writes a double quote inside a string as two; the descriptor
// reads with a single quote, as this program writes one. An empty string
// and a comment holding quotes are what they were.
TEST(CalibrationFile, ArgyllsDoubledQuotesAreRead)
{
    const VcgtTable table =
        tableOf(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 200 + c * 11); }));
    std::string text = calibrationText(table, "PLACE");
    text.replace(text.find("PLACE"), 5, "Huey, LENOVO - 15\"\" (2009)");
    text.insert(text.find("BEGIN_DATA_FORMAT"), "# a \"comment\" with \"\" quotes\nORIGINATOR \"\"\n");
    VcgtTable back;
    LoadDetails details;
    ASSERT_EQ(loadCalibrationFromMemory(bytesOf(text), back, &details), LoadOutcome::Loaded) << text;
    EXPECT_EQ(details.description, "Huey, LENOVO - 15' (2009)");
    EXPECT_TRUE(back == table);
}

TEST(CalibrationFile, FromAFileAndItsLimits)
{
    TempDir dir;
    const std::string text = cal(kTwoRows, 2);
    writeFile(dir / "linear.cal", Bytes(text.begin(), text.end()));
    VcgtTable t;
    ASSERT_EQ(loadAny(dir / "linear.cal", t), LoadOutcome::Loaded);
    EXPECT_TRUE(t == tableOf(linearVcgt()));
    const LoadResult missing = loadAny(dir / "missing.CAL", t);
    EXPECT_EQ(missing, LoadOutcome::CalibrationFailed);
    EXPECT_EQ(missing.reason, "No such file or directory");
    // A 2 GiB sparse file is refused by its size, never read.
    const auto sparse = dir / "huge.cal";
    writeFile(sparse, Bytes(text.begin(), text.end()));
    std::filesystem::resize_file(sparse, std::uintmax_t{2} << 30);
    const LoadResult huge = loadAny(sparse, t);
    EXPECT_EQ(huge, LoadOutcome::CalibrationFailed);
    EXPECT_EQ(huge.reason, "larger than 8 MiB, more than any calibration");
}

} // namespace
