/*
 * Checks the calibration-table export as a byte stream and as a file on disk. The encoding tests
 * build the export in memory, fold its UTF-16LE units back to text with `asText`, split that with
 * `records` and compare sizes and chosen lines with literal values. The round-trip test parses the
 * fields and compares them with the table's own accessors, and the write test exports twice into a
 * temporary folder.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <sstream>

#include "csv_export.h"
#include "icc_builder.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

VcgtTable linearTable() { return tableOf(linearVcgt()); }

// Back from the file's bytes to text; fails the test on a non-ASCII unit.
std::string asText(const std::string& bytes)
{
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::string text;
    // Stepping by two with `i + 1` in the bound keeps the reads inside the string even when the
    // size is odd, since the check above does not stop the test.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0');
        text += bytes[i];
    }
    return text;
}

std::vector<std::string> records(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // `getline` yields no extra record after a final line break, so a count of 257 cannot show
    // whether the text ends in one.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ExportFile, NeverLoadedTable)
{
    const std::string bytes = exportBytes(VcgtTable{});
    // 8,659 characters of two bytes: 65 in the header, 30 per row besides the index, 658 index
    // digits and 256 line breaks.
    EXPECT_EQ(bytes.size(), 17318u);
    const auto lines = records(asText(bytes));
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "Index,R hex,R dec,R gamma,G hex,G dec,G gamma,B hex,B dec,B gamma");
    EXPECT_EQ(lines[0], exportHeader());
    EXPECT_EQ(lines[1], "0,0x0,0,---,0x0,0,---,0x0,0,---");
    EXPECT_EQ(lines[256], "255,0x0,0,---,0x0,0,---,0x0,0,---");
}

TEST(ExportFile, LinearTableBytes)
{
    const std::string bytes = exportBytes(linearTable());
    EXPECT_EQ(bytes.size(), 29216u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("I\0", 2)); // no byte-order mark
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    const std::string text = asText(bytes);
    EXPECT_EQ(text.back(), '-'); // the last gamma text ends the file, no line break
    const auto lines = records(text);
    EXPECT_EQ(lines[2], "1,0x101,257,2.20,0x101,257,2.20,0x101,257,2.20");
    EXPECT_EQ(lines[256], "255,0xFFFF,65535,---,0xFFFF,65535,---,0xFFFF,65535,---");
}

// The UTF-8 file is the same text, byte for byte; the default file is that
// text widened to UTF-16LE.
TEST(ExportFile, Utf8IsTheSameText)
{
    const VcgtTable t = linearTable();
    const std::string utf8 = exportBytes(t, ExportEncoding::Utf8);
    EXPECT_EQ(utf8, exportText(t));
    EXPECT_EQ(utf8.size(), 29216u / 2);
    EXPECT_EQ(asText(exportBytes(t, ExportEncoding::Utf16le)), utf8);
    EXPECT_EQ(exportBytes(t), exportBytes(t, ExportEncoding::Utf16le));
}

TEST(ExportFile, RoundTripsEveryField)
{
    VcgtTable::Buffer bytes;
    // 37 is odd, so the pattern repeats only after 256 bytes; k = 7 gives 270, stored as 14.
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(k * 37 + 11);
    const VcgtTable t = VcgtTable::decode(bytes);
    const auto lines = records(exportText(t));
    ASSERT_EQ(lines.size(), 257u);
    for (int i = 0; i < 256; ++i) {
        std::istringstream in(lines[1 + i]);
        std::vector<std::string> f;
        for (std::string field; std::getline(in, field, ',');)
            f.push_back(field);
        ASSERT_EQ(f.size(), 10u);
        EXPECT_EQ(std::stoi(f[0]), i);
        for (int c = 0; c < 3; ++c) {
            // Channel c starts at column 1 + 3c, so c = 2 fills columns 7 to 9; base 16 lets
            // `stoul` accept the 0x prefix.
            EXPECT_EQ(std::stoul(f[1 + 3 * c], nullptr, 16), t.value(c, i));
            EXPECT_EQ(std::stoul(f[2 + 3 * c]), t.value(c, i));
            EXPECT_EQ(f[3 + 3 * c], t.gammaText(c, i));
        }
    }
}

TEST(WriteExport, WritesAndReplacesWithIdenticalBytes)
{
    TempDir dir;
    const fs::path target = dir / "out.csv";
    ASSERT_TRUE(writeExport(target, linearTable()));
    const Bytes first = readFile(target);
    ASSERT_TRUE(writeExport(target, linearTable()));
    EXPECT_EQ(readFile(target), first);
    EXPECT_EQ(first.size(), 29216u);
    // A temporary file left beside the target would make this 2.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(ExportNames, SuggestedName)
{
    EXPECT_EQ(suggestedExportName(""), "VCGT_values_");
    EXPECT_EQ(suggestedExportName("Display 1"), "VCGT_values_Display 1");
}

} // namespace
