// A monitor's identity from its EDID, with Debian's edid-decode as the
// referee: every EDID here is also decoded by it, and the fields it reports
// must be the ones Rampolo reads.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <unistd.h>

#include "edid.h"
#include "edid_builder.h"
#include "monitor_identity.h"

namespace rampolo::display {
namespace {

using testing::EdidSpec;
using testing::makeEdid;

// Only the name is set, which identifyMonitor needs for its fallback id: HDMI-2 becomes
// "output:HDMI-2" when the EDID is unusable.
Output named(const char* name)
{
    Output output;
    output.name = name;
    return output;
}

// The list's order is kept, so a test can address its outputs by index.
std::vector<Output> namedOutputs(std::initializer_list<const char*> names)
{
    std::vector<Output> outputs;
    for (const char* name : names)
        outputs.push_back(named(name));
    return outputs;
}

// What edid-decode --check prints for `bytes`.
std::string edidDecode(const std::vector<std::uint8_t>& bytes)
{
    // The process id keeps test processes running at once off each other's file. Within one
    // process every call reuses the same path.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("rampolo-edid-" + std::to_string(getpid()) + ".bin");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before edid-decode opens it. Empty `bytes` still leave an empty file, which the "empty"
    // case needs.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Error output is merged in, so the report holds whatever edid-decode says, on either stream.
    const std::string command = std::string(EDID_DECODE) + " --check '" + file.string() + "' 2>&1";
    std::string out;
    // When the pipe can't be opened the report stays empty, and the callers' searches in it fail.
    // The exit status is dropped: the tests judge by the text alone.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
            out.append(chunk.data(), n);
        pclose(pipe);
    }
    std::filesystem::remove(file);
    return out;
}

// The value edid-decode gives after "Label: " on a line of its own, quotes
// removed; empty when it prints no such line.
std::string decoded(const std::string& report, const std::string& label)
{
    // The four spaces are part of the match, so "Serial Number" is not found inside "Display
    // Product Serial Number", where one space precedes it.
    const std::string start = "    " + label + ": ";
    for (std::size_t at = report.find(start); at != std::string::npos; at = report.find(start, at + 1)) {
        // A more deeply indented line also contains four spaces and the label, but a space comes
        // before the match there instead of a line feed. The search goes on one character further.
        if (at > 0 && report[at - 1] != '\n')
            continue;
        // The length runs from the end of `start` to the line feed. On a last line without one,
        // find gives npos and substr stops at the end of the report.
        std::string value = report.substr(at + start.size(), report.find('\n', at) - at - start.size());
        // Quotes go only as a pair; the size check keeps a lone quote from counting as both.
        if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// edid-decode shows the spaces a monitor put before a text's line feed;
// Rampolo leaves them out of the name and the id.
std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Accepts 0x20 to 0x7E. A byte such as 0xC4 is refused whether char is signed (negative, so below
// the space) or unsigned (above 0x7F). An empty text passes, so a missing name is still compared
// with edid-decode's report.
bool printable(const std::string& text)
{
    for (const char c : text)
        if (c < ' ' || c >= 0x7F)
            return false;
    return true;
}

// `monitor` is what makeEdid encodes and `expected` what parseEdid must read back. `monitorName`
// is separate from the expected model name because the shown name may differ from the bytes read.
struct GoodCase {
    const char* name;
    EdidSpec monitor;
    EdidIdentity expected;
    const char* monitorId;
    const char* monitorName;
    bool conforms; // edid-decode finds nothing wrong with it
};

// Cases are shown by their names in test output.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// An id is the maker, four hex digits of product code, eight of serial number and, if there is
// one, the serial text with some bytes percent-encoded: "AB 12" gives AB%2012, and a percent sign
// becomes %25. "\xC4" is split from "cran" because a hex escape would take the c as another digit.
const GoodCase kGoodCases[] = {
    {"complete_monitor_with_extension_block",
     {"DEL", 0x40F4, 0x4C4E3031, "DELL U2415", "7MT0186K1LNL"},
     {"DEL", 0x40F4, 0x4C4E3031, "DELL U2415", "7MT0186K1LNL"},
     "edid:DEL40F4-4C4E3031-7MT0186K1LNL",
     "DELL U2415",
     true},
    {"complete_monitor_with_serial_number_only",
     {"GSM", 0x5B7F, 0x0001E240, "LG HDR 4K", std::nullopt},
     {"GSM", 0x5B7F, 0x0001E240, "LG HDR 4K", ""},
     "edid:GSM5B7F-0001E240",
     "LG HDR 4K",
     true},
    {"complete_monitor_with_serial_text_only",
     {"SAM", 0x0F2E, 0, "S27R65x", "H4ZR300123"},
     {"SAM", 0x0F2E, 0, "S27R65x", "H4ZR300123"},
     "edid:SAM0F2E-00000000-H4ZR300123",
     "S27R65x",
     true},
    {"no_name_and_no_serial",
     {"AUO", 0x123D, 0, std::nullopt, std::nullopt, false},
     {"AUO", 0x123D, 0, "", ""},
     "edid:AUO123D-00000000",
     "",
     false},
    {"texts_of_thirteen_bytes_have_no_line_feed",
     {"RPO", 1, 5, "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", false},
     {"RPO", 1, 5, "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ"},
     "edid:RPO0001-00000005-NOPQRSTUVWXYZ",
     "ABCDEFGHIJKLM",
     false},
    {"texts_padded_with_zeros_end_at_the_first",
     {"RPO", 1, 5, "ABC", "XY", false, false},
     {"RPO", 1, 5, "ABC", "XY"},
     "edid:RPO0001-00000005-XY",
     "ABC",
     false},
    {"spaces_before_the_line_feed_are_left_out",
     {"RPO", 2, 0, "Wide  ", "AB 12  ", false},
     {"RPO", 2, 0, "Wide", "AB 12"},
     "edid:RPO0002-00000000-AB%2012",
     "Wide",
     false},
    {"bytes_outside_ascii_are_kept_in_the_id_and_shown_as_question_marks",
     {"RPO", 3, 0,
      "\xC4"
      "cran",
      "N%1\x7F", false},
     {"RPO", 3, 0,
      "\xC4"
      "cran",
      "N%1\x7F"},
     "edid:RPO0003-00000000-N%251%7F",
     "?cran",
     false},
    {"largest_product_code_and_serial",
     {"ZZZ", 0xFFFF, 0xFFFFFFFF, "Z", std::nullopt, false},
     {"ZZZ", 0xFFFF, 0xFFFFFFFF, "Z", ""},
     "edid:ZZZFFFF-FFFFFFFF",
     "Z",
     false},
};

class EdidGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(EdidGood, ReadsTheFieldsEdidDecodeReads)
{
    const GoodCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = makeEdid(c.monitor);
    const ParsedEdid parsed = parseEdid(bytes);
    // Must stop the test on failure, since the next line dereferences the identity.
    ASSERT_TRUE(parsed.identity) << parsed.reason;
    const EdidIdentity& id = *parsed.identity;
    EXPECT_EQ(id.manufacturer, c.expected.manufacturer);
    EXPECT_EQ(id.productCode, c.expected.productCode);
    EXPECT_EQ(id.serialNumber, c.expected.serialNumber);
    EXPECT_EQ(id.modelName, c.expected.modelName);
    EXPECT_EQ(id.serialText, c.expected.serialText);
    EXPECT_EQ(monitorIdOf(id), c.monitorId);

    // The same bytes go through identifyMonitor too, which fills in the id and the shown name and
    // must leave no problem behind.
    Output output = named("DP-1");
    identifyMonitor(output, bytes);
    EXPECT_EQ(output.monitorId, c.monitorId);
    EXPECT_EQ(output.monitorName, c.monitorName);
    EXPECT_EQ(output.monitorProblem, "");

    const std::string report = edidDecode(bytes);
    // Stops here if edid-decode didn't decode the block, rather than comparing every field with an
    // empty value.
    ASSERT_NE(report.find("Vendor & Product Identification"), std::string::npos) << report;
    EXPECT_EQ(decoded(report, "Manufacturer"), id.manufacturer);
    // The report gives the number in decimal: 0x40F4 is compared as 16628.
    EXPECT_EQ(decoded(report, "Model"), std::to_string(id.productCode));
    // edid-decode leaves out a serial number of 0.
    const std::string serial = decoded(report, "Serial Number");
    EXPECT_EQ(serial.empty() ? "0" : serial, std::to_string(id.serialNumber));
    // It stops a text at a byte that is not printable ASCII.
    if (printable(id.modelName)) {
        EXPECT_EQ(trimmed(decoded(report, "Display Product Name")), id.modelName);
    }
    if (printable(id.serialText)) {
        EXPECT_EQ(trimmed(decoded(report, "Display Product Serial Number")), id.serialText);
    }
    // A false `conforms` expects nothing of the verdict; it only skips this check.
    if (c.conforms) {
        EXPECT_NE(report.find("EDID conformity: PASS"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Edid, EdidGood, ::testing::ValuesIn(kGoodCases),
                         [](const auto& test) { return std::string(test.param.name); });

// `reason` is compared whole with parseEdid's, while `refereeSays` need only occur somewhere in
// edid-decode's report.
struct BadCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
    const char* refereeSays; // what edid-decode says of the same bytes
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Works on a copy and leaves the checksum alone, which the damaged cases rely on. `at` must be
// within the bytes.
std::vector<std::uint8_t> edited(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<BadCase> badCases()
{
    // Each non-empty case spoils this EDID in one place. A base block adds up to 0 modulo 256, so
    // raising the checksum, or the serial number's low byte at offset 12 from 1 to 2, gives 0x01.
    // Changing byte 1 from FF to 00 shifts the sum by 1 as well, yet the header is the expected
    // reason: it has to be checked before the sum.
    const std::vector<std::uint8_t> good = makeEdid({"DEL", 0x40F4, 1, "DELL U2415", std::nullopt, false});
    return {
        {"empty", {}, "0 bytes, shorter than an EDID's 128-byte base block", "was empty"},
        {"one_byte_short", cut(good, 127), "127 bytes, shorter than an EDID's 128-byte base block",
         "EDID length 127 is not a multiple of 128"},
        {"no_header", edited(good, 1, 0x00), "not an EDID: no header 00 FF FF FF FF FF FF 00", "No EDID header found"},
        {"wrong_checksum", edited(good, 127, static_cast<std::uint8_t>(good[127] + 1)),
         "the EDID's base block is damaged: its bytes add up to 0x01, not 0", "Invalid checksum"},
        {"changed_serial_number", edited(good, 12, 2),
         "the EDID's base block is damaged: its bytes add up to 0x01, not 0", "Invalid checksum"},
    };
}

class EdidBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(EdidBad, IsRefusedWithItsReasonAsEdidDecodeRefusesIt)
{
    const BadCase& c = GetParam();
    const ParsedEdid parsed = parseEdid(c.bytes);
    EXPECT_FALSE(parsed.identity);
    EXPECT_EQ(parsed.reason, c.reason);

    Output output = named("HDMI-2");
    identifyMonitor(output, c.bytes);
    EXPECT_EQ(output.monitorId, "output:HDMI-2");
    EXPECT_EQ(output.monitorName, "");
    // For no bytes at all identifyMonitor has words of its own, unlike parseEdid; otherwise it
    // passes the reason on. The std::string makes this compare characters, not pointers.
    EXPECT_EQ(output.monitorProblem, c.name == std::string("empty") ? "the monitor gives no EDID" : c.reason);

    const std::string report = edidDecode(c.bytes);
    EXPECT_NE(report.find(c.refereeSays), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Edid, EdidBad, ::testing::ValuesIn(badCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Edid, ExtensionBlocksAndWhatFollowsThemAreNotNeeded)
{
    std::vector<std::uint8_t> bytes = makeEdid({"DEL", 0x40F4, 7, "DELL U2415", "SN"});
    // A block declared but cut off, and a damaged extension, change nothing.
    bytes.resize(200);
    // Byte 150 lies beyond the 128-byte base block, and flipping all its bits changes it whatever
    // it held.
    bytes[150] ^= 0xFF;
    const ParsedEdid parsed = parseEdid(bytes);
    ASSERT_TRUE(parsed.identity) << parsed.reason;
    EXPECT_EQ(monitorIdOf(*parsed.identity), "edid:DEL40F4-00000007-SN");
}

TEST(Edid, OnlyTheFirstNameAndSerialTextCount)
{
    // Two name descriptors, as some monitors split long names: the first is
    // the name.
    std::vector<std::uint8_t> bytes = makeEdid({"RPO", 9, 0, "First", "One", false});
    // Descriptors are 18 bytes each from offset 54, so bytes 54 to 89 are this EDID's name and
    // serial. Copied to 90 they end at 125, short of the extension count at 126 and the checksum
    // at 127.
    std::vector<std::uint8_t> second = makeEdid({"RPO", 9, 0, "Second", "Two", false});
    // Its descriptors 3 and 4 (dummies) become the other EDID's name and serial.
    std::copy(second.begin() + 54, second.begin() + 90, bytes.begin() + 90);
    unsigned sum = 0;
    for (int k = 0; k < 127; ++k)
        sum += bytes[static_cast<std::size_t>(k)];
    // The copied bytes changed the sum, and parseEdid would refuse the block without a new
    // checksum. A sum of 1000 leaves 232, so 24 is stored; the outer modulo turns 256 into 0 when
    // the sum is already a multiple.
    bytes[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    const ParsedEdid parsed = parseEdid(bytes);
    ASSERT_TRUE(parsed.identity) << parsed.reason;
    EXPECT_EQ(parsed.identity->modelName, "First");
    EXPECT_EQ(parsed.identity->serialText, "One");
}

TEST(MonitorIdentity, MonitorsOfOneModelAreToldApartByTheirSerials)
{
    std::vector<Output> outputs = namedOutputs({"DP-1", "DP-2", "HDMI-1", "HDMI-2"});
    // Neither serial is set here, so each copy below differs from the model in exactly one of
    // them.
    const EdidSpec model{"DEL", 0x40F4, 0, "DELL U2415", std::nullopt};
    EdidSpec byNumber = model, byNumber2 = model, byText = model, byText2 = model;
    byNumber.serialNumber = 1;
    byNumber2.serialNumber = 2;
    byText.serialText = "A1";
    byText2.serialText = "A2";
    identifyMonitor(outputs[0], makeEdid(byNumber));
    identifyMonitor(outputs[1], makeEdid(byNumber2));
    identifyMonitor(outputs[2], makeEdid(byText));
    identifyMonitor(outputs[3], makeEdid(byText2));
    // Runs once every output has its id. All four differ, so none may gain a port suffix.
    separateTwins(outputs);
    const std::vector<std::string> expected = {"edid:DEL40F4-00000001", "edid:DEL40F4-00000002",
                                               "edid:DEL40F4-00000000-A1", "edid:DEL40F4-00000000-A2"};
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        EXPECT_EQ(outputs[k].monitorId, expected[k]);
        EXPECT_EQ(outputs[k].monitorName, "DELL U2415");
    }
}

TEST(MonitorIdentity, TwinsWithoutSerialsAreToldApartByTheirPorts)
{
    std::vector<Output> outputs = namedOutputs({"DP-1", "DP-2", "HDMI-1", "eDP-1"});
    const std::vector<std::uint8_t> twin = makeEdid({"AOC", 0x2460, 0, "2460G4", std::nullopt});
    identifyMonitor(outputs[0], twin);
    identifyMonitor(outputs[1], twin);
    // The same model with a serial number of its own: not a twin, so its id must stay without a
    // port.
    identifyMonitor(outputs[2], makeEdid({"AOC", 0x2460, 9, "2460G4", std::nullopt}));
    identifyMonitor(outputs[3], {});
    separateTwins(outputs);
    // Both twins get their port, not just the second.
    EXPECT_EQ(outputs[0].monitorId, "edid:AOC2460-00000000@DP-1");
    EXPECT_EQ(outputs[1].monitorId, "edid:AOC2460-00000000@DP-2");
    EXPECT_EQ(outputs[2].monitorId, "edid:AOC2460-00000009");
    EXPECT_EQ(outputs[3].monitorId, "output:eDP-1");
}

TEST(MonitorIdentity, ABackEndsOwnIdStandsInForAnUnusableEdid)
{
    Output output = named("DISPLAY1");
    identifyMonitor(output, makeEdid({"DEL", 1, 1, "X", std::nullopt}));
    // Makes sure there is an old identity to forget before the output is identified again.
    ASSERT_EQ(output.monitorId, "edid:DEL0001-00000001");
    // The same output listed again with a damaged EDID forgets the old name.
    identifyMonitor(output, cut(makeEdid({"DEL", 1, 1, "X", std::nullopt}), 100), "device:MONITOR\\DEL0001\\0001");
    // The back end's id replaces the "output:DISPLAY1" fallback and is taken as it is, backslashes
    // included. The EDID's problem is still reported beside it.
    EXPECT_EQ(output.monitorId, "device:MONITOR\\DEL0001\\0001");
    EXPECT_EQ(output.monitorName, "");
    EXPECT_EQ(output.monitorProblem, "100 bytes, shorter than an EDID's 128-byte base block");
}

} // namespace
} // namespace rampolo::display
