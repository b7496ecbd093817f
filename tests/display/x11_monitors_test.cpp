// The monitors on a real X server's outputs: Xorg with the dummy driver
// (xorg_dummy.sh, the ctest fixture named in RAMPOLO_XORG_FIXTURE), whose
// outputs are given EDID properties here, as a driver gives them from the
// monitors it finds, and read back through the X11 back end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "edid_builder.h"
#include "x11_output_edid.h"
#include "x11_randr.h"

namespace rampolo::display {
namespace {

using testing::EdidSpec;
using testing::makeEdid;

// What each output of the dummy server holds: its EDID (none when empty),
// and what the back end must make of it.
struct MonitorCase {
    std::vector<std::uint8_t> edid;
    std::string monitorId;
    std::string monitorName;
    // Empty when the EDID can be used. In the cases that give a reason here, the monitor has no
    // name and its id is only that of the output.
    std::string monitorProblem;
};

struct ServerCase {
    const char* name;
    MonitorCase dummy0, dummy1;
};

// Cases are shown by their names in test output.
void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

// Breaks only the checksum, the last byte of the base block. The 128 bytes of a good block add up
// to 0 modulo 256, so one more makes them add up to 0x01, the sum named in the expected message.
// The EDID must hold at least 128 bytes.
std::vector<std::uint8_t> damaged(std::vector<std::uint8_t> edid)
{
    ++edid[127];
    return edid;
}

// Monitors of one model that differ only in their serials. Manufacturer and product code give the
// RPO2701 of the expected ids; the EdidSpec fields left out keep their defaults, so the EDID has
// its extension block.
EdidSpec model(std::uint32_t serial, std::optional<std::string> serialText = std::nullopt)
{
    return {"RPO", 0x2701, serial, "Rampolo 27Q", std::move(serialText)};
}

std::vector<ServerCase> serverCases()
{
    // Ids hold the serial number as eight hex digits, then the serial text if there is one:
    // 0x4C4E3031 with 7MT0186K1LNL ends in 4C4E3031-7MT0186K1LNL. The twins have serial number 0
    // and no text, so only the output's name after the @ tells them apart.
    return {
        {"one_model_two_serial_numbers",
         {makeEdid(model(1)), "edid:RPO2701-00000001", "Rampolo 27Q", ""},
         {makeEdid(model(2)), "edid:RPO2701-00000002", "Rampolo 27Q", ""}},
        {"one_model_two_serial_texts",
         {makeEdid(model(0, "A-1")), "edid:RPO2701-00000000-A-1", "Rampolo 27Q", ""},
         {makeEdid(model(0, "A-2")), "edid:RPO2701-00000000-A-2", "Rampolo 27Q", ""}},
        {"twins_without_serials_keep_their_ports",
         {makeEdid(model(0)), "edid:RPO2701-00000000@DUMMY0", "Rampolo 27Q", ""},
         {makeEdid(model(0)), "edid:RPO2701-00000000@DUMMY1", "Rampolo 27Q", ""}},
        {"no_edid",
         {{}, "output:DUMMY0", "", "the monitor gives no EDID"},
         {{}, "output:DUMMY1", "", "the monitor gives no EDID"}},
        {"a_damaged_edid_beside_a_good_one",
         {damaged(makeEdid(model(1))), "output:DUMMY0", "",
          "the EDID's base block is damaged: its bytes add up to 0x01, not 0"},
         {makeEdid({"DEL", 0x40F4, 0x4C4E3031, "DELL U2415", "7MT0186K1LNL"}), "edid:DEL40F4-4C4E3031-7MT0186K1LNL",
          "DELL U2415", ""}},
    };
}

struct Connection {
    xcb_connection_t* c = nullptr;
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

class X11Monitors : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override
    {
        const char* fixture = std::getenv("RAMPOLO_XORG_FIXTURE");
        if (!fixture)
            GTEST_SKIP() << "RAMPOLO_XORG_FIXTURE is not set: ctest starts the Xorg server these tests need";
        std::string display;
        std::ifstream(std::string(fixture) + "/display") >> display;
        ASSERT_FALSE(display.empty()) << "no display in " << fixture;
        // Must come before xcb_connect, which reads DISPLAY when its name is null.
        // openX11VideoCard is given no display name either.
        setenv("DISPLAY", display.c_str(), 1);
        server_.c = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(server_.c), 0) << "cannot connect to " << display;
    }
    void TearDown() override
    {
        // googletest runs TearDown after a skipped SetUp too, and then there is no connection. The
        // server outlives the test, so both outputs are emptied for the next one.
        if (server_.c)
            for (const char* output : {"DUMMY0", "DUMMY1"})
                setEdid(output, {});
    }

    void setEdid(const std::string& outputName, const std::vector<std::uint8_t>& edid)
    {
        // A failed ASSERT returns from this function only, so the test body wraps its calls in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        std::string reason;
        ASSERT_TRUE(testing::setOutputEdid(server_.c, outputName, edid, reason)) << reason;
    }

    Connection server_;
};

TEST_P(X11Monitors, TheBackEndReadsEachOutputsMonitor)
{
    const ServerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(setEdid("DUMMY0", c.dummy0.edid));
    ASSERT_NO_FATAL_FAILURE(setEdid("DUMMY1", c.dummy1.edid));

    std::string reason;
    const std::unique_ptr<VideoCard> card = openX11VideoCard(reason);
    ASSERT_TRUE(card) << reason;
    std::vector<Output> outputs;
    ASSERT_TRUE(card->outputs(outputs, reason)) << reason;
    // Fatal, because the loop below indexes two outputs.
    ASSERT_EQ(outputs.size(), 2u);
    const MonitorCase* expected[] = {&c.dummy0, &c.dummy1};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(outputs[k].name);
        EXPECT_EQ(outputs[k].name, k == 0 ? "DUMMY0" : "DUMMY1");
        EXPECT_EQ(outputs[k].monitorId, expected[k]->monitorId);
        EXPECT_EQ(outputs[k].monitorName, expected[k]->monitorName);
        EXPECT_EQ(outputs[k].monitorProblem, expected[k]->monitorProblem);
        // The ramps are listed as before.
        EXPECT_EQ(outputs[k].rampSize, 256);
    }
}

// googletest takes only letters, digits and underscores in these names, and each must be unique,
// so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(X11, X11Monitors, ::testing::ValuesIn(serverCases()),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace rampolo::display
