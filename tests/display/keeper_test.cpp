// The keeper's decisions, on a card of our own and a clock the test turns:
// what it loads, what it leaves alone, when it stops fighting, and that a
// monitor's calibration follows it to another port.
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "black_body.h"
#include "comparison.h"
#include "expected_calibration.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "keeper.h"
#include "keeper_lock.h"
#include "monitor_assignments.h"
#include "night_light_report.h"
#include "output_status.h"
#include "session_programs.h"

using namespace rampolo;
using namespace rampolo::display;
using namespace rampolo::testing;
using namespace std::chrono_literals;

namespace {

// A card whose outputs another program may hold (wlroots'): it notes each
// output the keeper has it ask for again.
struct HeldOutputsCard : FakeVideoCard {
    std::vector<std::string> askedAgain;
    void askAgain(const Output& output) override { askedAgain.push_back(output.name); }
};

struct KeeperFixture : ::testing::Test {
    HeldOutputsCard card;
    TempDir dir;
    MonitorAssignments assignments;
    std::vector<std::string> log;
    Keeper::Clock::time_point now{};
    SessionPrograms programs; // what runs in the session, as the test sets it
    std::unique_ptr<Keeper> keeper;
    VcgtTable warm = tableOf(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * (257 - 40 * c)); }));
    VcgtTable cool = tableOf(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * (177 + 40 * c)); }));
    // Curves, not a scaled linear ramp (which a warmed linear ramp could be
    // taken for).
    VcgtTable curved = tableOf(standardVcgt(
        [](int c, int i) { return static_cast<std::uint32_t>(std::lround(65535 * std::pow(i / 255.0, 0.8 + 0.1 * c))); }));

    void SetUp() override
    {
        card.addOutput("DP-1", 256);
        card.list.back().monitorId = "edid:AAA0001-1";
        card.list.back().monitorName = "Left";
        card.addOutput("DP-2", 1024);
        card.list.back().monitorId = "edid:AAA0001-2";
        card.list.back().monitorName = "Right";
        writeFile(dir / "warm.icc", profileWithVcgt(elementOf(warm)));
        writeFile(dir / "cool.icc", profileWithVcgt(elementOf(cool)));
        writeFile(dir / "plain.icc", makeProfile({}));
        writeFile(dir / "curved.icc", profileWithVcgt(elementOf(curved)));
        keeper = std::make_unique<Keeper>(
            card, Keeper::Options{},
            [this](MonitorAssignments& out, std::string&) {
                out = assignments;
                return true;
            },
            [this](const std::string& line) { log.push_back(line); }, [this] { return programs; });
    }

    static Bytes elementOf(const VcgtTable& table)
    {
        return standardVcgt([&](int c, int i) { return table.value(c, i); });
    }
    const Output& output(const std::string& name)
    {
        for (const Output& o : card.list)
            if (o.name == name)
                return o;
        throw std::runtime_error("no output " + name);
    }
    void assign(const std::string& name, const std::string& file)
    {
        std::string reason;
        ASSERT_TRUE(assignments.set(output(name), dir / file, reason)) << reason;
    }
    void check(std::chrono::seconds later = 2s)
    {
        now += later;
        std::string lost;
        ASSERT_TRUE(keeper->check(now, lost)) << lost;
    }
    bool holds(const std::string& name, const VcgtTable& table)
    {
        return compareWithCalibration(card.ramps[name], table).verdict == Verdict::Identical;
    }
    std::string lastLine() const { return log.empty() ? "" : log.back(); }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::size_t linesWith(const std::string& part) const
    {
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
    }
    // `base` scaled by a black body's factors, as a night-light tool scales
    // the ramp it finds.
    static VideoRamp warmed(const VideoRamp& base, int kelvin)
    {
        const std::array<double, kChannelCount> f = blackBodyFactors(kelvin);
        VideoRamp scaled = base;
        for (const Channel c : kChannels)
            for (auto& v : scaled.channels[c])
                v = static_cast<std::uint16_t>(std::lround(v * f[c]));
        return scaled;
    }
};

TEST_F(KeeperFixture, LoadsAtStartAndPutsBackWhatAnotherProgramTookAway)
{
    assign("DP-1", "warm.icc");
    assign("DP-2", "plain.icc"); // no calibration: linear is expected
    card.ramps["DP-2"] = rampFromTable(cool, 1024);
    check();
    EXPECT_TRUE(holds("DP-1", warm));
    EXPECT_EQ(card.ramps["DP-2"], VideoRamp::identity(1024));
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "DP-2 (Right): keeps " + (dir / "plain.icc").string() +
                            " (Rampolo's assignment): the profile has no calibration: linear is expected"),
              log.end());
    const std::size_t quiet = log.size();
    check();
    EXPECT_EQ(log.size(), quiet) << "a check that finds everything held says nothing";

    card.ramps["DP-1"] = VideoRamp::identity(256); // a game restores the linear ramp
    check();
    EXPECT_TRUE(holds("DP-1", warm));
    EXPECT_EQ(lastLine(), "DP-1 (Left): linear (the calibration is not loaded): loaded the calibration, read back "
                          "identical");
}

TEST_F(KeeperFixture, NightLightIsLeftAloneAndSaidOnce)
{
    assign("DP-1", "warm.icc");
    check();
    const VideoRamp scaled = warmed(rampFromTable(warm, 256), 3400);
    card.ramps["DP-1"] = scaled;
    const int writes = card.writes;
    check();
    check();
    EXPECT_EQ(card.writes, writes);
    EXPECT_EQ(card.ramps["DP-1"], scaled);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("night light by another program, about 3400 K") != l.npos; }),
              1);
}

TEST_F(KeeperFixture, AProgramThatKeepsOverwritingIsNotFought)
{
    assign("DP-1", "warm.icc");
    check();
    int restores = 0;
    for (int k = 0; k < 8; ++k) {
        card.ramps["DP-1"] = VideoRamp::identity(256);
        const int before = card.writes;
        check(5s);
        restores += card.writes - before;
    }
    EXPECT_EQ(restores, 5) << "five restores within a minute, then none (the load at start does not count)";
    EXPECT_NE(lastLine().find("overwritten it 6 times within a minute; not fighting it, leaving it for 60 s"),
              std::string::npos)
        << lastLine();
    check(61s);
    EXPECT_TRUE(holds("DP-1", warm));
    EXPECT_NE(std::find(log.begin(), log.end(), "DP-1 (Left): trying again after 60 s"), log.end());
}

TEST_F(KeeperFixture, TheCalibrationFollowsTheMonitorAndTheAssignmentAsItChanges)
{
    assign("DP-1", "warm.icc");
    check();
    // The monitor moves to the other port: its calibration goes with it.
    std::swap(card.list[0].monitorId, card.list[1].monitorId);
    std::swap(card.list[0].monitorName, card.list[1].monitorName);
    check();
    EXPECT_TRUE(holds("DP-2", warm));
    EXPECT_TRUE(logged("DP-2 (Left): moved here from DP-1"));
    // An assignment made while it runs counts at the next check.
    assign("DP-2", "cool.icc");
    check();
    EXPECT_TRUE(holds("DP-2", cool)) << ::testing::PrintToString(log);
}

TEST_F(KeeperFixture, WithoutRampolosAssignmentTheDesktopsProfileIsKept)
{
    const Bytes profile = readFile(dir / "cool.icc");
    card.profiles["DP-1"] = {"RandR output property _ICC_PROFILE", "", profile, false};
    check();
    EXPECT_TRUE(holds("DP-1", cool));
    EXPECT_EQ(card.ramps["DP-2"], VideoRamp::identity(1024)) << "no profile: left as it is";
    EXPECT_NE(std::find(log.begin(), log.end(), "DP-2 (Right): no profile assigned: left as it is"), log.end());
}

// wlroots: the compositor never tells a ramp; an output nobody holds is
// loaded (and then held), one another program holds is left to it. The
// keeper's back-off alone decides when to ask for it again (the card never
// does on its own): after a minute, then twice as long each time it is
// still held; once it is free, the calibration is loaded.
TEST_F(KeeperFixture, WhereRampsCannotBeReadTheHolderDecides)
{
    assign("DP-1", "warm.icc");
    assign("DP-2", "cool.icc");
    card.list[0].holder = RampHolder::Nobody;
    card.list[1].holder = RampHolder::AnotherProgram;
    card.readRefused = {{"DP-1", "not held"}, {"DP-2", "held by another program"}};
    const int writes = card.writes;
    check();
    EXPECT_TRUE(holds("DP-1", warm));
    EXPECT_EQ(card.writes, writes + 1) << "only DP-1 is loaded";
    EXPECT_TRUE(logged("DP-2 (Right): held by another program: left to it, asked for again in 60 s"))
        << ::testing::PrintToString(log);
    // Held by Rampolo from now on: its ramp is the one loaded.
    card.list[0].holder = RampHolder::Rampolo;
    card.readRefused.erase("DP-1");

    const struct {
        std::chrono::seconds later;
        std::size_t askedAgain; // so far
    } steps[] = {{59s, 0}, {2s, 1}, {61s, 1}, {60s, 2}, {200s, 2}, {41s, 3}};
    for (const auto& step : steps) {
        check(step.later);
        EXPECT_EQ(card.askedAgain.size(), step.askedAgain) << step.later.count() << " s later";
    }
    EXPECT_EQ(card.askedAgain, std::vector<std::string>(3, "DP-2"));
    EXPECT_EQ(card.writes, writes + 1) << "still held: never loaded over";
    EXPECT_EQ(linesWith("held by another program"), 1u) << "said once while it holds the output";

    // The other program lets go: found free when next asked for, loaded.
    card.list[1].holder = RampHolder::Nobody;
    card.readRefused.erase("DP-2");
    check(480s);
    EXPECT_EQ(card.askedAgain.size(), 4u);
    EXPECT_TRUE(holds("DP-2", cool)) << ::testing::PrintToString(log);
    EXPECT_TRUE(logged("DP-2 (Right): trying again after 480 s")) << ::testing::PrintToString(log);
}

// The keeper and the status (displays, the Video Card window) turn an
// assigned profile into its calibration one way: a file larger than any
// profile is refused by both, with the same reason, before a byte is read.
TEST_F(KeeperFixture, TheKeeperAndTheStatusReadAnAssignedProfileOneWay)
{
    const std::filesystem::path huge = dir / "huge.icc";
    std::ofstream(huge).put('\0');
    std::filesystem::resize_file(huge, kMostProfileBytes + 1); // sparse: nothing is written
    card.profiles["DP-1"] = {"colord", huge.string(), {}, false};
    card.profiles["DP-2"] = {"colord", (dir / "warm.icc").string(), {}, false};
    const std::string reason = "larger than 64 MiB, more than any profile";
    check();
    EXPECT_TRUE(logged("DP-1 (Left): its assigned profile " + huge.string() + " cannot be read (" + reason +
                       "): left as it is"))
        << ::testing::PrintToString(log);
    EXPECT_EQ(card.ramps["DP-1"], VideoRamp::identity(256));
    EXPECT_TRUE(holds("DP-2", warm));

    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = config ? config : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); // no assignments of Rampolo's
    std::vector<Output> outputs;
    std::string why;
    ASSERT_TRUE(card.outputs(outputs, why)) << why;
    const std::vector<OutputStatus> statuses = outputStatuses(card, outputs);
    if (config)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].verdictKey, "cannot verify");
    EXPECT_NE(statuses[0].verdictText.find(reason), std::string::npos) << statuses[0].verdictText;
    EXPECT_EQ(statuses[1].verdictKey, "identical") << statuses[1].verdictText;
}

// keep --output NAME with no such output connected: a misspelt name, or a
// monitor to be plugged in later. Said once, and kept when it comes.
TEST_F(KeeperFixture, AnOutputAskedForThatIsNotConnectedIsSaidOnceAndKeptWhenItIs)
{
    keeper = std::make_unique<Keeper>(
        card, Keeper::Options{{"DP-1", "HDMI-1"}},
        [this](MonitorAssignments& out, std::string&) {
            out = assignments;
            return true;
        },
        [this](const std::string& line) { log.push_back(line); });
    assign("DP-2", "warm.icc");
    check();
    check();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "HDMI-1: no output of this name is connected (connected: DP-1, DP-2); kept when one is"),
              1);
    card.addOutput("HDMI-1", 256);
    card.list.back().monitorId = "edid:AAA0001-3";
    assign("HDMI-1", "cool.icc");
    check();
    EXPECT_TRUE(holds("HDMI-1", cool));
    EXPECT_FALSE(holds("DP-2", warm)) << "DP-2 was not asked for";
}

TEST_F(KeeperFixture, TheServerGoingAwayEndsIt)
{
    assign("DP-1", "warm.icc");
    check();
    card.goneAfter = card.requests;
    std::string lost;
    EXPECT_FALSE(keeper->check(now + 2s, lost));
    EXPECT_EQ(lost, FakeVideoCard::kServerGone);
}

// What the keeper kept on an output belongs to the monitor it kept it for:
// when nothing is to be kept there now (the assignment removed, another
// monitor without one plugged in), it is taken back; a ramp another program
// set is left as it is.
TEST_F(KeeperFixture, WhatItKeptIsTakenBackWhenNothingIsToBeKeptThere)
{
    assign("DP-1", "warm.icc");
    assign("DP-2", "cool.icc");
    check();
    ASSERT_TRUE(assignments.remove(output("DP-1").monitorId));
    check();
    EXPECT_EQ(card.ramps["DP-1"], VideoRamp::identity(256));
    EXPECT_TRUE(logged("DP-1 (Left): no profile assigned: the calibration kept here before is taken back, linear ramp "
                       "loaded, read back identical"))
        << ::testing::PrintToString(log);

    card.list[1].monitorId = "edid:CCC0003-7"; // a monitor nobody assigned, where Right was
    check();
    EXPECT_EQ(card.ramps["DP-2"], VideoRamp::identity(1024));

    assign("DP-1", "warm.icc");
    check();
    const VideoRamp theirs = rampFromTable(curved, 256); // another program's, set since
    card.ramps["DP-1"] = theirs;
    ASSERT_TRUE(assignments.remove(output("DP-1").monitorId));
    check();
    EXPECT_EQ(card.ramps["DP-1"], theirs);
    EXPECT_EQ(lastLine().find("DP-1 (Left): no profile assigned: left as it is"), 0u) << lastLine();
}

// A stopped server is not a lost one: the check fails and says so, and
// the loop waits for it (keep_loop.cpp) rather than ending.
TEST_F(KeeperFixture, ASilentServerIsNotAGoneOne)
{
    assign("DP-1", "warm.icc");
    check();
    card.silent = true;
    std::string lost;
    EXPECT_FALSE(keeper->check(now + 2s, lost));
    EXPECT_FALSE(card.answering());
    card.silent = false;
    card.ramps["DP-1"] = VideoRamp::identity(256);
    check();
    EXPECT_TRUE(holds("DP-1", warm));
}

// What it publishes for colour-managed programs is what it keeps now: it
// follows monitors that swap ports, goes when an assignment is removed, and
// is taken back at the keeper's end.
TEST_F(KeeperFixture, WhatItPublishesIsWhatItKeepsNow)
{
    const Bytes warmBytes = readFile(dir / "warm.icc"), coolBytes = readFile(dir / "cool.icc");
    assign("DP-1", "warm.icc");
    assign("DP-2", "cool.icc");
    check();
    ASSERT_TRUE(card.published);
    EXPECT_EQ((*card.published)["DP-1"], warmBytes);
    EXPECT_EQ((*card.published)["DP-2"], coolBytes);

    std::swap(card.list[0].monitorId, card.list[1].monitorId);
    check();
    EXPECT_EQ((*card.published)["DP-1"], coolBytes);
    EXPECT_EQ((*card.published)["DP-2"], warmBytes);

    ASSERT_TRUE(assignments.remove(card.list[0].monitorId)); // the monitor now on DP-1
    check();
    EXPECT_EQ(card.published->count("DP-1"), 0u) << "a removed assignment is no longer published";
    EXPECT_EQ((*card.published)["DP-2"], warmBytes);

    keeper->withdraw();
    EXPECT_TRUE(card.published->empty());
}

// Argyll measuring through the ramp it sets: no calibration is loaded while
// it runs; once it ends, the (perhaps new) calibration is loaded at once,
// and nothing it did counts towards backing off.
TEST_F(KeeperFixture, GivesWayWhileAMeasuringProgramRuns)
{
    assign("DP-1", "warm.icc");
    check();
    programs.measuring = "dispcal";
    const int writes = card.writes;
    for (int k = 0; k < 10; ++k) {
        card.ramps["DP-1"] = VideoRamp::identity(256); // its patches, through a linear ramp
        check();
    }
    EXPECT_EQ(card.writes, writes);
    EXPECT_EQ(linesWith("dispcal is measuring the screen: no calibration is loaded until it ends"), 1u);
    programs.measuring.clear();
    assign("DP-1", "cool.icc"); // the profile it made
    check();
    EXPECT_TRUE(holds("DP-1", cool));
    EXPECT_TRUE(logged("dispcal has ended: checking every output"));
}

// A night-light tool that started before the calibration was loaded warms
// the linear ramp it found, by night, and puts that ramp back as it is by
// day: neither is reloaded over while it runs, so the screen never flips.
TEST_F(KeeperFixture, ANightLightOverTheLinearRampIsLeftToItsTool)
{
    assign("DP-1", "curved.icc");
    programs.nightLight = "gammastep";
    card.ramps["DP-1"] = warmed(VideoRamp::identity(256), 1000);
    const int writes = card.writes;
    for (int k = 0; k < 5; ++k)
        check();
    EXPECT_EQ(card.writes, writes);
    EXPECT_EQ(linesWith("over a linear ramp: the calibration is not in it: left to the night-light tool (gammastep)"),
              1u)
        << ::testing::PrintToString(log);

    // By day: the linear ramp it found, put back every few seconds. One
    // load shows it is the tool's; after that it is left alone.
    int loads = 0;
    for (int k = 0; k < 20; ++k) {
        card.ramps["DP-1"] = VideoRamp::identity(256);
        const int before = card.writes;
        check(5s);
        loads += card.writes - before;
    }
    EXPECT_EQ(loads, 0) << ::testing::PrintToString(log);

    // The tool ends (putting back the linear ramp): the calibration returns.
    programs.nightLight.clear();
    check();
    EXPECT_TRUE(holds("DP-1", curved));
}

// A calibration run ends by installing its new profile for the display
// (Argyll's dispwin -I, the desktop's colour settings), which loads its
// calibration: the person's new choice, kept from then on, not undone.
TEST_F(KeeperFixture, AProfileAnotherProgramInstallsIsKeptFromThenOn)
{
    keeper->setAssignmentSaver([this](const MonitorAssignments& saved, std::string&) {
        assignments = saved;
        return true;
    });
    assign("DP-1", "warm.icc");
    AssignedProfile desktop;
    desktop.source = "colord";
    desktop.path = (dir / "cool.icc").string();
    card.profiles["DP-1"] = desktop; // the desktop's before the keeper starts: no news
    check();
    EXPECT_TRUE(holds("DP-1", warm));

    writeFile(dir / "new.icc", profileWithVcgt(elementOf(curved)));
    desktop.path = (dir / "new.icc").string();
    card.profiles["DP-1"] = desktop;
    card.ramps["DP-1"] = rampFromTable(curved, 256);
    check();
    EXPECT_TRUE(holds("DP-1", curved)) << ::testing::PrintToString(log);
    EXPECT_EQ(linesWith("DP-1 (Left): another program installed new.icc: keeping it from now on (was warm.icc)"), 1u)
        << ::testing::PrintToString(log);
    ASSERT_NE(assignments.find("edid:AAA0001-1"), nullptr);
    EXPECT_EQ(assignments.find("edid:AAA0001-1")->profile, dir / "new.icc");
    for (int i = 0; i < 3; ++i)
        check();
    EXPECT_TRUE(holds("DP-1", curved));
    EXPECT_EQ(linesWith("another program installed"), 1u) << "said once";

    // Rampolo's own assignment made the desktop's too (assign tells
    // colord), under another name: nothing new was installed.
    std::filesystem::copy_file(dir / "new.icc", dir / "copy.icc");
    desktop.path = (dir / "copy.icc").string();
    card.profiles["DP-1"] = desktop;
    check();
    EXPECT_EQ(assignments.find("edid:AAA0001-1")->profile, dir / "new.icc");

    // One that cannot be used is said and not adopted.
    writeFile(dir / "broken.icc", Bytes{'n', 'o'});
    desktop.path = (dir / "broken.icc").string();
    card.profiles["DP-1"] = desktop;
    card.ramps["DP-1"] = VideoRamp::identity(256);
    check();
    EXPECT_TRUE(holds("DP-1", curved));
    EXPECT_EQ(linesWith("another program installed broken.icc, which cannot be used"), 1u)
        << ::testing::PrintToString(log);
}

// A calibration that only moves the white point (5000 K, for proofing)
// scales the linear ramp as a night light would: with no night-light tool
// running it is another program's ramp, put back and counted like any.
TEST_F(KeeperFixture, AWarmerWhitePointIsNoNightLightWithoutATool)
{
    assign("DP-1", "curved.icc");
    check();
    for (int i = 0; i < 3; ++i) {
        card.ramps["DP-1"] = warmed(VideoRamp::identity(256), 5000);
        check();
        EXPECT_TRUE(holds("DP-1", curved)) << lastLine();
    }
    EXPECT_NE(lastLine().find(": not loaded (largest difference"), std::string::npos) << lastLine();
    EXPECT_EQ(linesWith("night light"), 0u) << ::testing::PrintToString(log);
    for (int i = 0; i < 4; ++i) {
        card.ramps["DP-1"] = warmed(VideoRamp::identity(256), 5000);
        check();
    }
    EXPECT_EQ(linesWith("another program has overwritten it 6 times within a minute"), 1u)
        << ::testing::PrintToString(log);

    // displays and the Video Card window say the same where no tool runs.
    std::string reason;
    ASSERT_TRUE(writeAssignments(dir / "rampolo" / "assignments.json", assignments, reason)) << reason;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const auto verdictWith = [&](bool toolRuns) {
        return outputStatuses(card, {output("DP-1")}, {}, [toolRuns] { return toolRuns; })[0].verdictKey;
    };
    EXPECT_EQ(verdictWith(false), "not loaded");
    EXPECT_EQ(verdictWith(true), "night light");
    before ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

// Every temperature night-light tools use, over the calibration, is left
// alone, down to 1000 K and up to just below 6500 K.
TEST_F(KeeperFixture, NightLightsAcrossTheToolsRangeAreLeftAlone)
{
    assign("DP-1", "warm.icc");
    check();
    for (const int kelvin : {1000, 1500, 3400, 6000, 6300, 6450}) {
        const VideoRamp scaled = warmed(rampFromTable(warm, 256), kelvin);
        card.ramps["DP-1"] = scaled;
        check();
        EXPECT_EQ(card.ramps["DP-1"], scaled) << kelvin << " K: " << lastLine();
    }
}

// Switching an output off and on again loses its ramp with the
// reconfiguration: that is no other program's doing and never leads to
// backing off.
TEST_F(KeeperFixture, HotplugsAreNotOverwrites)
{
    assign("DP-1", "warm.icc");
    check();
    for (int k = 0; k < 8; ++k) {
        card.list[0].switchedOff = true;
        keeper->noteReconfigured(now + 1s);
        check(2s);
        card.list[0].switchedOff = false;
        card.ramps["DP-1"] = VideoRamp::identity(256);
        keeper->noteReconfigured(now + 1s);
        check(2s);
        EXPECT_TRUE(holds("DP-1", warm)) << k << ": " << lastLine();
    }
    EXPECT_EQ(linesWith("not fighting it"), 0u);
}

// After a rest, a program that takes the output again at once is left
// alone twice as long, not fought five more times.
TEST_F(KeeperFixture, BackingOffGrowsWhileTheProgramRuns)
{
    assign("DP-1", "warm.icc");
    check();
    auto overwriteAndCheck = [&](std::chrono::seconds later) {
        card.ramps["DP-1"] = VideoRamp::identity(256);
        const int before = card.writes;
        check(later);
        return card.writes - before;
    };
    for (int k = 0; k < 6; ++k)
        overwriteAndCheck(5s);
    ASSERT_EQ(linesWith("leaving it for 60 s"), 1u);
    EXPECT_EQ(overwriteAndCheck(61s), 1) << "tries again after the rest";
    EXPECT_EQ(overwriteAndCheck(2s), 0);
    EXPECT_NE(lastLine().find("overwritten again; not fighting it, leaving it for 120 s"), std::string::npos)
        << lastLine();
}

// Words that say what happened: the linear ramp of a profile without
// calibration, a port whose monitor changed, twins told apart by serial.
TEST_F(KeeperFixture, SaysWhatWasDone)
{
    assign("DP-1", "plain.icc");
    card.ramps["DP-1"] = rampFromTable(curved, 256);
    check();
    EXPECT_TRUE(logged("DP-1 (Left): not loaded (largest difference 8.2 %): loaded the linear ramp (the profile has "
                       "no calibration), read back identical"))
        << ::testing::PrintToString(log);

    card.list[1].monitorId = "edid:BBB0002-9"; // another monitor plugged into DP-2
    card.list[1].monitorName = "Other";
    check();
    EXPECT_TRUE(logged("DP-2: the monitor Right is no longer on it: another monitor is"))
        << ::testing::PrintToString(log);
    EXPECT_EQ(linesWith("gone (unplugged"), 0u);

    card.list[0].monitorSerial = "1001";
    std::swap(card.list[0].monitorId, card.list[1].monitorId);
    std::swap(card.list[0].monitorName, card.list[1].monitorName);
    card.list[1].monitorSerial = "1001";
    card.list[0].monitorSerial.clear();
    check();
    EXPECT_TRUE(logged("DP-2 (Left, serial 1001): moved here from DP-1")) << ::testing::PrintToString(log);
}

} // namespace

// Which programs a keeper gives way to, by their command lines: Argyll's
// measuring tools, dispwin only when it shows patches, night-light tools,
// Windows' names alike.
TEST(SessionProgramsTest, KnownByTheirCommandLines)
{
    const struct {
        std::vector<std::string> commandLine;
        ProgramKind kind;
    } cases[] = {
        {{"/usr/bin/dispcal", "-v", "-d1", "screen"}, ProgramKind::Measuring},
        {{"spotread", "-e"}, ProgramKind::Measuring},
        {{"C:\\Argyll\\bin\\DISPREAD.EXE", "screen"}, ProgramKind::Measuring},
        {{"dispwin", "-d", "1", "-n", "-C", "0.5,0.5,0.5"}, ProgramKind::Measuring},
        {{"dispwin", "-d", "1", "-c"}, ProgramKind::Other},
        {{"dispwin", "-d", "1", "-V", "warm.icc"}, ProgramKind::Other},
        {{"dispwin", "-d", "1", "warm.cal"}, ProgramKind::Other},
        {{"dispwin", "-display", ":1", "-L"}, ProgramKind::Other},
        {{"gammastep", "-O", "3400"}, ProgramKind::NightLight},
        {{"/usr/bin/redshift"}, ProgramKind::NightLight},
        {{"bash"}, ProgramKind::Other},
        {{}, ProgramKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programKind(c.commandLine), c.kind) << ::testing::PrintToString(c.commandLine);
}

// Who keeps the calibration and since when, as another process sees it
// (a process never sees its own record locks).
TEST(KeeperLockTest, RunningNamesTheKeeperAndWhenItStarted)
{
    TempDir runtime;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    EXPECT_FALSE(KeeperLock::running());
    const std::time_t start = std::time(nullptr);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        std::string reason;
        const auto lock = KeeperLock::take(reason);
        const char took = lock ? 'y' : 'n';
        char end = 0;
        if (write(ready[1], &took, 1) != 1 || read(done[0], &end, 1) < 0)
            _exit(2);
        _exit(0);
    }
    char took = 0;
    ASSERT_EQ(read(ready[0], &took, 1), 1);
    ASSERT_EQ(took, 'y');
    const std::optional<KeeperLock::Running> keeper = KeeperLock::running();
    ASSERT_TRUE(keeper);
    EXPECT_EQ(keeper->pid, child);
    EXPECT_EQ(KeeperLock::holder(), child);
    EXPECT_GE(keeper->since, start - 1);
    EXPECT_LE(keeper->since, std::time(nullptr) + 1);
    const char end = 'x';
    ASSERT_EQ(write(done[1], &end, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(KeeperLock::running());
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

// Rampolo's own night light, on the card of our own with the test's clock;
// the keeper's report in a runtime folder of the test's.
struct NightLightKeeper : KeeperFixture {
    NightLightSettings night;
    std::optional<std::string> runtimeBefore;
    void SetUp() override
    {
        KeeperFixture::SetUp();
        if (const char* before = std::getenv("XDG_RUNTIME_DIR"))
            runtimeBefore = before;
        setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        keeper->setNightLight(
            [this](NightLightSettings& s, std::string&) {
                s = night;
                return true;
            },
            [] { return Moment{}; });
        assign("DP-1", "curved.icc");
        night.mode = NightLightSettings::Mode::Always;
        night.kelvin = 3400;
    }
    void TearDown() override
    {
        keeper.reset();
        runtimeBefore ? setenv("XDG_RUNTIME_DIR", runtimeBefore->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    }
    VideoRamp composed(int kelvin) { return withNightLight(rampFromTable(curved, 256), kelvin); }
    NightLightReport report()
    {
        std::ifstream in(dir / "rampolo-night-light.json");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        NightLightReport report;
        std::string reason;
        EXPECT_TRUE(parseNightLightReport(text, report, reason)) << reason;
        return report;
    }
    // The outputs the keeper's report names.
    std::vector<std::string> reported()
    {
        std::vector<std::string> names;
        for (const AppliedNightLight& o : report().outputs)
            names.push_back(o.output);
        return names;
    }
};

TEST_F(NightLightKeeper, FadesInOverAMinuteOneWayAndKeepsTheComposedRamp)
{
    check();
    EXPECT_TRUE(logged("DP-1 (Left): night light: from 6500 K to 3400 K over a minute"));
    const int writesAtStart = card.writes;
    int lastBlue = 65535;
    for (int i = 0; i < 40; ++i) {
        check(2s);
        const int blue = card.ramps["DP-1"].channels[Blue][255];
        EXPECT_LE(blue, lastBlue) << "the fade moves one way";
        lastBlue = blue;
    }
    EXPECT_EQ(card.ramps["DP-1"], composed(3400));
    EXPECT_LE(card.writes - writesAtStart, kFadeSteps) << "a bounded number of writes";
    EXPECT_EQ(linesWith("the calibration with Rampolo's night light at 3400 K"), 1u);

    // Another program puts the plain calibration back: the keeper puts its
    // night light back over it.
    card.ramps["DP-1"] = rampFromTable(curved, 256);
    check();
    EXPECT_EQ(card.ramps["DP-1"], composed(3400));
    EXPECT_NE(lastLine().find("loaded the calibration with Rampolo's night light at 3400 K"), std::string::npos)
        << lastLine();

    // Turned off: it fades back to the calibration itself.
    night.mode = NightLightSettings::Mode::Off;
    for (int i = 0; i < 35; ++i)
        check(2s);
    EXPECT_EQ(card.ramps["DP-1"], rampFromTable(curved, 256));
    EXPECT_TRUE(logged("DP-1 (Left): night light: from 3400 K to 6500 K over a minute"));
}

TEST_F(NightLightKeeper, BacksOffFromAnotherNightLightNamingBoth)
{
    programs.nightLight = "gammastep";
    for (int i = 0; i < 35; ++i)
        check(2s);
    ASSERT_EQ(card.ramps["DP-1"], composed(3400));
    // gammastep scales what it finds every few seconds.
    for (int i = 0; i < 8 && linesWith("two night lights") == 0; ++i) {
        card.ramps["DP-1"] = warmed(composed(3400), 4500);
        check(3s);
    }
    EXPECT_EQ(linesWith("two night lights want this output: turn off gammastep's"), 1u);
    EXPECT_NE(lastLine().find("rampolo-cli night off"), std::string::npos) << lastLine();
    ASSERT_EQ(report().outputs.size(), 1u);
    EXPECT_TRUE(report().outputs[0].leftAlone);
    EXPECT_EQ(report().outputs[0].otherNightLight, std::optional<std::string>("gammastep"));
    // Ending while backed off leaves gammastep's ramp as it is.
    const VideoRamp theirs = card.ramps["DP-1"];
    keeper->withdraw();
    EXPECT_EQ(card.ramps["DP-1"], theirs);
}

// gammastep ends and puts back the ramp it found, Rampolo's: from then on
// the output is no longer said to be left to another program.
TEST_F(NightLightKeeper, AnOutputGivenBackIsNoLongerLeftAlone)
{
    programs.nightLight = "gammastep";
    for (int i = 0; i < 35; ++i)
        check(2s);
    for (int i = 0; i < 8 && linesWith("two night lights") == 0; ++i) {
        card.ramps["DP-1"] = warmed(composed(3400), 4500);
        check(3s);
    }
    ASSERT_TRUE(report().outputs.at(0).leftAlone);
    programs.nightLight.clear();
    card.ramps["DP-1"] = composed(3400);
    check(2s);
    EXPECT_FALSE(report().outputs.at(0).leftAlone);
    EXPECT_FALSE(report().outputs.at(0).otherNightLight.has_value());
    EXPECT_EQ(report().shownKelvin("DP-1"), 3400);
}

TEST_F(NightLightKeeper, RestartedKeeperFindsItsNightLightAndTakesItOffAtItsEnd)
{
    card.ramps["DP-1"] = composed(3400); // left by a keeper before this one
    check();
    EXPECT_EQ(linesWith("over a minute"), 0u) << "already at 3400 K: no fade";
    EXPECT_EQ(card.ramps["DP-1"], composed(3400));
    keeper->withdraw();
    EXPECT_EQ(card.ramps["DP-1"], rampFromTable(curved, 256)) << "no warmed screen is left that nothing takes away";
    EXPECT_NE(lastLine().find("the night light taken off"), std::string::npos) << lastLine();
}

// Switched off, an output shows nothing: the report, which night and the
// Video Card window read, no longer names it until it is on again.
TEST_F(NightLightKeeper, TheReportNamesOnlyOutputsThatAreOn)
{
    check();
    check(2s);
    EXPECT_EQ(reported(), std::vector<std::string>{"DP-1"});
    const int shown = report().shownKelvin("DP-1");
    card.list[0].switchedOff = true;
    keeper->noteReconfigured(now + 1s);
    check(2s);
    EXPECT_EQ(reported(), std::vector<std::string>{});
    // The card keeps its ramp: switched on again, until the keeper's next
    // check, that ramp is still said to be Rampolo's.
    EXPECT_EQ(report().shownKelvin("DP-1"), shown);
    EXPECT_NE(shown, kNoNightLight);
    card.list[0].switchedOff = false;
    card.ramps["DP-1"] = VideoRamp::identity(256);
    keeper->noteReconfigured(now + 1s);
    check(2s);
    EXPECT_EQ(reported(), std::vector<std::string>{"DP-1"});
}

TEST_F(NightLightKeeper, StatusesSayWhatTheKeeperApplies)
{
    card.ramps["DP-1"] = composed(3400);
    // The statuses read Rampolo's assignments from the configuration folder.
    std::string reason;
    ASSERT_TRUE(writeAssignments(dir / "rampolo" / "assignments.json", assignments, reason)) << reason;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const std::vector<OutputStatus> withReport =
        outputStatuses(card, {output("DP-1")}, [](const std::string&) { return 3400; });
    ASSERT_EQ(withReport.size(), 1u);
    EXPECT_EQ(withReport[0].verdictKey, "rampolo night light");
    EXPECT_EQ(withReport[0].verdictText, "the calibration with Rampolo's night light at 3400 K");
    // Without the keeper's word the same ramp is another program's night light.
    const std::vector<OutputStatus> without = outputStatuses(card, {output("DP-1")});
    before ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(without[0].verdictKey, "night light");
}

// A keeper that ended without taking its night light off (a logout, a
// crash) leaves it mid-fade: the next one takes it for its own and fades on
// from there, never calling it another program's. With a night-light tool
// running and no report to say so, it cannot know: it is left alone.
TEST_F(NightLightKeeper, AKeeperStartedAgainResumesItsOwnNightLightFromWhereItWas)
{
    card.ramps["DP-1"] = composed(4500);
    check();
    EXPECT_TRUE(logged("DP-1 (Left): Rampolo's night light found at 4500 K, where a keeper before this one left it: resumed"))
        << ::testing::PrintToString(log);
    EXPECT_TRUE(logged("DP-1 (Left): night light: from 4500 K to 3400 K over a minute")) << ::testing::PrintToString(log);
    EXPECT_EQ(linesWith("another program"), 0u) << ::testing::PrintToString(log);
    for (int i = 0; i < 35; ++i)
        check(2s);
    EXPECT_EQ(card.ramps["DP-1"], composed(3400));
}

TEST_F(NightLightKeeper, ANightLightTheLastKeeperReportedIsResumedEvenWhenSetOff)
{
    NightLightReport last;
    AppliedNightLight applied;
    applied.output = "DP-1";
    applied.kelvin = 5036; // the report's own temperature, not the ramp's nearest 100 K
    applied.target = 3400;
    last.outputs.push_back(applied);
    std::string reason;
    ASSERT_TRUE(writeNightLightReport(last, reason)) << reason;
    night.mode = NightLightSettings::Mode::Off; // by day now
    programs.nightLight = "gammastep";          // not this one's: the report says whose it is
    card.ramps["DP-1"] = composed(5036);
    check();
    EXPECT_TRUE(logged("DP-1 (Left): night light: from 5036 K to 6500 K over a minute")) << ::testing::PrintToString(log);
    for (int i = 0; i < 35; ++i)
        check(2s);
    EXPECT_EQ(card.ramps["DP-1"], rampFromTable(curved, 256));
}

// Whenever Rampolo's night light shows on an output, the report already
// says so: a reader between the keeper's write and its report never takes
// the ramp for another program's.
TEST_F(NightLightKeeper, TheReportNamesEachStepBeforeItShows)
{
    struct ReportFirstCard : HeldOutputsCard {
        NightLightKeeper* test = nullptr;
        int unsaid = 0;
        bool writeRamp(const Output& o, const VideoRamp& ramp, std::string& reason) override
        {
            const bool exists = std::filesystem::exists(test->dir / "rampolo-night-light.json");
            const int kelvin = exists ? test->report().shownKelvin(o.name) : kNoNightLight;
            if (compareWithNightLight(ramp, test->curved, kelvin).verdict > Verdict::WithNightLight)
                ++unsaid;
            return HeldOutputsCard::writeRamp(o, ramp, reason);
        }
    };
    ReportFirstCard watched;
    watched.test = this;
    watched.list = card.list;
    watched.ramps = card.ramps;
    keeper = std::make_unique<Keeper>(
        watched, Keeper::Options{},
        [this](MonitorAssignments& out, std::string&) {
            out = assignments;
            return true;
        },
        [this](const std::string& line) { log.push_back(line); }, [this] { return programs; });
    keeper->setNightLight(
        [this](NightLightSettings& s, std::string&) {
            s = night;
            return true;
        },
        [] { return Moment{}; });
    night.mode = NightLightSettings::Mode::Off;
    check();
    night.mode = NightLightSettings::Mode::Always;
    for (int i = 0; i < 35; ++i)
        check(2s);
    EXPECT_EQ(watched.ramps["DP-1"], composed(3400));
    EXPECT_EQ(watched.unsaid, 0);
}
