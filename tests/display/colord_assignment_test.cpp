// Profiles assigned to displays through colord, on the private system bus
// colord_assignment.sh starts with colord on it, two display devices
// (XRANDR_name RAMPOLO-A and RAMPOLO-B) and a profile colord already knows.
// colord's own client, colormgr, says what colord holds afterwards.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "colord.h"

namespace rampolo::display {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
            out.append(chunk.data(), n);
        pclose(pipe);
    }
    return out;
}

// The value after "Label:" and its padding on a line of colormgr's report.
std::string field(const std::string& report, const std::string& label)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(label + ":", 0) == 0) {
            const std::size_t start = line.find_first_not_of(' ', label.size() + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    return {};
}

// What colord holds as the default profile of the display on `output`:
// its file and its id, as colormgr reports them (empty when none).
struct Default {
    std::string filename, id;
};
Default colordDefault(const std::string& output)
{
    const std::string device = field(run("colormgr find-device-by-property XRANDR_name " + output), "Object Path");
    if (device.empty())
        return {};
    const std::string profile = run("colormgr device-get-default-profile " + device);
    return {field(profile, "Filename"), field(profile, "Profile ID")};
}

class Colord : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* work = std::getenv("RAMPOLO_COLORD_WORK");
        if (!work)
            GTEST_SKIP() << "RAMPOLO_COLORD_WORK is not set: colord_assignment.sh starts the colord these tests need";
        work_ = work;
        bus_ = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    void TearDown() override
    {
        if (!bus_.empty())
            setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.c_str(), 1);
    }
    std::string path(const char* name) const { return (work_ / name).string(); }

    fs::path work_;
    std::string bus_;
};

class ColordAssignment : public Colord {
protected:
    void SetUp() override
    {
        Colord::SetUp();
        if (getuid() != 0)
            GTEST_SKIP() << "these run as root, whom colord lets assign profiles";
    }
};

TEST_F(ColordAssignment, TheProfileBecomesTheDisplaysDefault)
{
    const Default before = colordDefault("RAMPOLO-B");
    for (const char* name : {"a.icc", "b.icc", "a.icc"}) {
        SCOPED_TRACE(name);
        std::string reason;
        ASSERT_TRUE(assignColordProfile("RAMPOLO-A", path(name), reason)) << reason;
        EXPECT_EQ(colordDefault("RAMPOLO-A").filename, path(name));
        // Rampolo's own reading of colord agrees.
        const std::optional<AssignedProfile> read = colordProfile("RAMPOLO-A");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->path, path(name));
    }
    // The other display is left as it was.
    EXPECT_EQ(colordDefault("RAMPOLO-B").filename, before.filename);
}

TEST_F(ColordAssignment, AProfileColordKnowsIsTheOneMadeDefault)
{
    std::string reason;
    ASSERT_TRUE(assignColordProfile("RAMPOLO-B", path("known.icc"), reason)) << reason;
    const Default made = colordDefault("RAMPOLO-B");
    EXPECT_EQ(made.filename, path("known.icc"));
    EXPECT_EQ(made.id, std::getenv("RAMPOLO_KNOWN_PROFILE_ID"));
}

TEST_F(ColordAssignment, ARelativePathIsTakenFromTheCurrentFolder)
{
    const fs::path was = fs::current_path();
    fs::current_path(work_);
    std::string reason;
    const bool assigned = assignColordProfile("RAMPOLO-B", "b.icc", reason);
    fs::current_path(was);
    ASSERT_TRUE(assigned) << reason;
    EXPECT_EQ(colordDefault("RAMPOLO-B").filename, path("b.icc"));
}

struct Refusal {
    const char* name;
    const char* output;
    const char* file; // in the work folder
    const char* bus;  // "colord", "without colord" or "none"
    // Rampolo's words, then colord's after a ": " when it ends with one.
    const char* reason;
};

// colord's own words differ from version to version: only Rampolo's are
// compared, and that colord gave some.
void expectReason(const std::string& reason, const std::string& expected)
{
    if (expected.size() < 2 || expected.compare(expected.size() - 2, 2, ": ") != 0) {
        EXPECT_EQ(reason, expected);
        return;
    }
    EXPECT_EQ(reason.substr(0, expected.size()), expected) << reason;
    EXPECT_GT(reason.size(), expected.size()) << "colord's words are missing";
}

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

const Refusal kRefusals[] = {
    {"no_device_for_the_output", "NOWHERE", "a.icc", "colord", "colord has no display device for output NOWHERE"},
    {"missing_file", "RAMPOLO-A", "missing.icc", "colord", "WORK/missing.icc: No such file or directory"},
    {"not_a_profile", "RAMPOLO-A", "notes.icc", "colord", "colord refused the profile: "},
    {"colord_not_running", "RAMPOLO-A", "a.icc", "without colord", "colord is not running on the system bus"},
    {"no_system_bus", "RAMPOLO-A", "a.icc", "none", "no system D-Bus (No such file or directory)"},
};

class ColordRefusal : public Colord, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ColordRefusal, SaysWhyAndChangesNothing)
{
    const Refusal& c = GetParam();
    std::ofstream(path("notes.icc")) << "not a profile\n";
    const Default before = colordDefault("RAMPOLO-A");
    if (c.bus == std::string("without colord"))
        setenv("DBUS_SYSTEM_BUS_ADDRESS", std::getenv("RAMPOLO_BUS_WITHOUT_COLORD"), 1);
    else if (c.bus == std::string("none"))
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + path("no_bus_here")).c_str(), 1);
    std::string reason;
    EXPECT_FALSE(assignColordProfile(c.output, path(c.file), reason));
    std::string expected = c.reason;
    if (const std::size_t at = expected.find("WORK"); at != std::string::npos)
        expected.replace(at, 4, work_.string());
    expectReason(reason, expected);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.c_str(), 1);
    EXPECT_EQ(colordDefault("RAMPOLO-A").filename, before.filename);
}

INSTANTIATE_TEST_SUITE_P(Colord, ColordRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

// Run by colord_assignment.sh as another user than root: colord asks polkit
// whether that user may change its profiles and devices, and there is none
// on the private bus, so it refuses.
struct Unauthorised {
    const char* name;
    const char* file;
    const char* reason;
};

void PrintTo(const Unauthorised& c, std::ostream* os) { *os << c.name; }

// The profile to make is one the tests run as root never assigned.
const Unauthorised kUnauthorised[] = {
    {"making_a_profile", "c.icc", "colord refused the profile: "},
    {"adding_a_known_profile", "known.icc", "colord did not add the profile to the display: "},
};

class ColordUnauthorised : public Colord, public ::testing::WithParamInterface<Unauthorised> {};

TEST_P(ColordUnauthorised, IsRefusedWithColordsReason)
{
    if (getuid() == 0)
        GTEST_SKIP() << "colord lets root do anything; colord_assignment.sh runs this as another user";
    const Unauthorised& c = GetParam();
    const Default before = colordDefault("RAMPOLO-A");
    std::string reason;
    EXPECT_FALSE(assignColordProfile("RAMPOLO-A", path(c.file), reason));
    expectReason(reason, c.reason);
    // colord says it could not ask whether this user may.
    EXPECT_NE(reason.find("for auth"), std::string::npos) << reason;
    EXPECT_EQ(colordDefault("RAMPOLO-A").filename, before.filename);
}

INSTANTIATE_TEST_SUITE_P(Colord, ColordUnauthorised, ::testing::ValuesIn(kUnauthorised),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace rampolo::display
