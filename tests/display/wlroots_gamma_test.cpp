// The wlroots back end against real compositors: one of the tests' own on
// wlroots 0.15 (gamma_compositor.c), whose outputs print every table they
// are given, and sway 1.7's headless back end run as an unprivileged user.
// gammastep, a night-light tool, is the other program that holds outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#if RAMPOLO_COLORD
// libcolord's own header, not the back ends' colord.h of the same name.
#include <colord-1/colord.h>
#endif

#include "backend_table.h"
#include "child_process.h"
#include "icc_builder.h"
#include "output_access.h"
#include "wlroots_gamma.h"

namespace rampolo::display {

void PrintTo(RampHolder holder, std::ostream* out)
{
    *out << (holder == RampHolder::Unsaid ? "unsaid" : rampHolderText(holder));
}

namespace {

using testing::ChildProcess;
using testing::TempDir;
using Table = std::vector<std::uint16_t>;

constexpr const char* kNoGammaHere = "is held by another program, or has no gamma here";

// Where libwayland looks for the compositor. Nothing of the machine's own
// session leaks in: no X server either.
void useCompositor(const std::filesystem::path& runtime, const std::string& socket)
{
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("RAMPOLO_VIDEO_CARD");
}

// The tests' own compositor, in a runtime folder of its own, with its
// arguments (gamma_compositor.c).
struct GammaCompositor {
    TempDir runtime;
    ChildProcess process;
    std::string socket;

    explicit GammaCompositor(std::vector<std::string> arguments)
        : process(withProgram(std::move(arguments)), {{"XDG_RUNTIME_DIR=" + runtime.path().string()}, true, {}})
    {
        std::string line;
        if (process.nextLine(line) && line.rfind("socket ", 0) == 0)
            socket = line.substr(7);
        useCompositor(runtime.path(), socket);
    }

    static std::vector<std::string> withProgram(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), GAMMA_COMPOSITOR);
        return arguments;
    }

    // The next table the compositor printed for `output` (empty: the ramp
    // was dropped); nullopt when it printed none.
    std::optional<Table> nextTable(const std::string& output)
    {
        for (std::string line; process.nextLine(line);) {
            if (line.rfind(output + ":", 0) != 0)
                continue;
            std::istringstream values(line.substr(output.size() + 1));
            Table table;
            for (unsigned v; values >> v;)
                table.push_back(static_cast<std::uint16_t>(v));
            return table;
        }
        return std::nullopt;
    }
};

std::unique_ptr<VideoCard> openCard()
{
    std::string reason;
    std::unique_ptr<VideoCard> card = openWlrootsVideoCard(reason);
    EXPECT_TRUE(card) << reason;
    return card;
}

std::vector<Output> listed(VideoCard& card)
{
    std::vector<Output> outputs;
    std::string reason;
    EXPECT_TRUE(card.outputs(outputs, reason)) << reason;
    return outputs;
}

// A card, and the one output the compositor has.
struct Session {
    std::unique_ptr<VideoCard> card;
    Output output;
};

// Three channels unlike each other and unlike any ramp a compositor makes up.
VideoRamp distinctRamp(int size)
{
    VideoRamp ramp;
    for (const Channel c : kChannels)
        for (int i = 0; i < size; ++i)
            ramp.channels[c].push_back(
                static_cast<std::uint16_t>((i * 65535LL * (c + 2) / (size - 1) + 7 * c) % 65536));
    return ramp;
}

// The table as the compositor is sent it: red, then green, then blue.
Table tableOf(const VideoRamp& ramp)
{
    Table table;
    for (const Channel c : kChannels)
        table.insert(table.end(), ramp.channels[c].begin(), ramp.channels[c].end());
    return table;
}

// Takes the card's events until one says the outputs changed; false when
// none does within the safety limit, or the compositor went away.
bool awaitChange(VideoCard& card)
{
    for (;;) {
        if (!testing::waitReadable(card.eventDescriptor()))
            return false;
        bool changed = false;
        std::string lost;
        if (!card.takeEvents(changed, lost))
            return false;
        if (changed)
            return true;
    }
}

// Opens a card and lists the compositor's one output, which no program
// holds: asked for its size and let go, the compositor restores the
// output's own ramp and prints the empty table.
::testing::AssertionResult listFreeOutput(GammaCompositor& compositor, Session& session)
{
    std::string reason;
    session.card = openWlrootsVideoCard(reason);
    std::vector<Output> outputs;
    if (!session.card || !session.card->outputs(outputs, reason))
        return ::testing::AssertionFailure() << reason;
    if (outputs.size() != 1)
        return ::testing::AssertionFailure() << outputs.size() << " outputs listed";
    session.output = outputs[0];
    if (compositor.nextTable(session.output.name) != Table{})
        return ::testing::AssertionFailure() << "the output's own ramp was not restored after the listing";
    return ::testing::AssertionSuccess();
}

// Sets `ramp` on the session's output: the compositor is given exactly it.
::testing::AssertionResult hold(GammaCompositor& compositor, Session& session, const VideoRamp& ramp)
{
    std::string reason;
    if (!session.card->writeRamp(session.output, ramp, reason))
        return ::testing::AssertionFailure() << reason;
    if (compositor.nextTable(session.output.name) != tableOf(ramp))
        return ::testing::AssertionFailure() << "the compositor was given another table";
    return ::testing::AssertionSuccess();
}

std::string readReason(VideoCard& card, const Output& output)
{
    VideoRamp ramp;
    std::string reason;
    EXPECT_FALSE(readOutputRamp(card, output, ramp, reason));
    return reason;
}

std::string loadReason(VideoCard& card, const Output& output, int size)
{
    std::string reason;
    EXPECT_FALSE(loadAndCheck(card, output, VideoRamp::identity(size), reason));
    return reason;
}

// rampolo-cli run the way a person runs it, with the test's environment.
std::string runTool(const std::string& arguments, int& status)
{
    std::string out;
    FILE* pipe = popen((std::string(RAMPOLO_CLI) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    const int wait = pclose(pipe);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return out;
}

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RampSizes : public ::testing::TestWithParam<int> {};

TEST_P(RampSizes, ListsTheOutputSetsItsRampAndDropsItWithTheCard)
{
    const int size = GetParam();
    GammaCompositor compositor({std::to_string(size)});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    VideoCard& card = *session.card;
    EXPECT_EQ(session.output.name, "FAKE-1");
    EXPECT_EQ(session.output.rampSize, size);
    EXPECT_EQ(session.output.holder, RampHolder::Nobody);
    EXPECT_EQ(readReason(card, session.output), "the Wayland compositor does not tell an output's ramp (only the "
                                                "program that holds it knows), and no program holds FAKE-1");

    const VideoRamp ramp = distinctRamp(size);
    std::string reason;
    ASSERT_TRUE(loadAndCheck(card, session.output, ramp, reason)) << reason;
    EXPECT_EQ(compositor.nextTable("FAKE-1"), tableOf(ramp));
    const std::vector<Output> outputs = listed(card);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].holder, RampHolder::Rampolo);

    session.card.reset();
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{});
}

INSTANTIATE_TEST_SUITE_P(WlrootsGamma, RampSizes, ::testing::Values(256, 1024),
                         [](const auto& test) { return "Entries" + std::to_string(test.param); });

// Another process holds the output's ramp; how it ends.
struct HolderEnd {
    const char* name;
    bool killed; // SIGKILL, else it exits without letting go of anything
    friend void PrintTo(const HolderEnd& end, std::ostream* out) { *out << end.name; }
};

class HolderEnds : public ::testing::TestWithParam<HolderEnd> {};

TEST_P(HolderEnds, TheCompositorDropsTheRampWithTheProgram)
{
    GammaCompositor compositor({"256"});
    const VideoRamp ramp = distinctRamp(256);
    int held[2], go[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string reason;
        std::unique_ptr<VideoCard> card = openWlrootsVideoCard(reason);
        std::vector<Output> outputs;
        const bool ok =
            card && card->outputs(outputs, reason) && outputs.size() == 1 && card->writeRamp(outputs[0], ramp, reason);
        const char said = ok ? 'h' : 'f';
        (void)!write(held[1], &said, 1);
        char told;
        (void)!read(go[0], &told, 1);
        _exit(0); // no destructor runs: the connection ends with the process
    }
    char said = 0;
    ASSERT_EQ(read(held[0], &said, 1), 1);
    EXPECT_EQ(said, 'h');
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{});
    EXPECT_EQ(compositor.nextTable("FAKE-1"), tableOf(ramp));
    if (GetParam().killed)
        kill(child, SIGKILL);
    else
        (void)!write(go[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{});
    for (const int fd : {held[0], held[1], go[0], go[1]})
        close(fd);
}

INSTANTIATE_TEST_SUITE_P(WlrootsGamma, HolderEnds,
                         ::testing::Values(HolderEnd{"Exits", false}, HolderEnd{"Killed", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// wlroots 0.15 answers a second program's request for a held output by
// taking the output from its holder (dropping the holder's ramp) and tells
// the second program nothing; later wlroots refuse the second program.
TEST(WlrootsGamma, OnWlroots015ASecondProgramTakesTheOutputFromRampolo)
{
    GammaCompositor compositor({"256"});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    ASSERT_TRUE(hold(compositor, session, distinctRamp(256)));
    VideoCard* holder = session.card.get();

    std::unique_ptr<VideoCard> second = openCard();
    ASSERT_TRUE(second);
    const std::vector<Output> seen = listed(*second);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].holder, RampHolder::AnotherProgram);
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{}); // the holder's ramp, dropped
    const std::string taken = "output FAKE-1 was held by another program: this compositor dropped that program's "
                              "ramp when Rampolo asked for the output, and gave Rampolo none (wlroots 0.15 does so)";
    EXPECT_EQ(readReason(*second, seen[0]), taken);
    EXPECT_EQ(loadReason(*second, seen[0], 256), taken);

    ASSERT_TRUE(awaitChange(*holder));
    const std::vector<Output> after = listed(*holder);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].holder, RampHolder::AnotherProgram);
    EXPECT_EQ(after[0].rampSize, 256);
    EXPECT_EQ(readReason(*holder, after[0]), "output FAKE-1 is held by another program");
    EXPECT_EQ(loadReason(*holder, after[0], 256), "output FAKE-1 is held by another program");
}

// Where only names and monitors are needed (displays --names, which shell
// completion runs, and assign), no output is asked for, so none is taken
// from the program holding it.
TEST(WlrootsGamma, ListingByNameTakesNoOutputFromItsHolder)
{
    GammaCompositor compositor({"256"});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    ASSERT_TRUE(hold(compositor, session, distinctRamp(256)));
    {
        std::unique_ptr<VideoCard> second = openCard();
        ASSERT_TRUE(second);
        std::vector<Output> outputs;
        std::string reason;
        ASSERT_TRUE(second->outputsByName(outputs, reason)) << reason;
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].name, "FAKE-1");
    }
    int status = 0;
    const std::string out = runTool("displays --names", status);
    EXPECT_EQ(out, "FAKE-1\n");
    // Still the holder's: the next table the compositor is given is its own.
    VideoRamp next = distinctRamp(256);
    std::reverse(next.channels[Red].begin(), next.channels[Red].end());
    EXPECT_TRUE(hold(compositor, session, next));
}

struct Gammastep {
    ChildProcess process{{GAMMASTEP, "-m", "wayland", "-O", "3500"}, {{}, false, {}}};
};

TEST(WlrootsGamma, OnWlroots015ListingTakesTheOutputFromGammastep)
{
    GammaCompositor compositor({"256"});
    Gammastep gammastep;
    const std::optional<Table> night = compositor.nextTable("FAKE-1");
    ASSERT_TRUE(night);
    EXPECT_EQ(night->size(), 3u * 256);

    std::unique_ptr<VideoCard> card = openCard();
    ASSERT_TRUE(card);
    const std::vector<Output> outputs = listed(*card);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].holder, RampHolder::AnotherProgram);
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{}); // gammastep's night light, gone
    EXPECT_NE(readReason(*card, outputs[0]).find("dropped that program's ramp"), std::string::npos);
}

TEST(WlrootsGamma, OnWlroots015GammastepTakesTheOutputRampoloHolds)
{
    GammaCompositor compositor({"256"});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    ASSERT_TRUE(hold(compositor, session, distinctRamp(256)));

    Gammastep gammastep;
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{});
    ASSERT_TRUE(awaitChange(*session.card));
    const std::vector<Output> after = listed(*session.card);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].holder, RampHolder::AnotherProgram);
    EXPECT_EQ(readReason(*session.card, after[0]), "output FAKE-1 is held by another program");
}

// Ramp sizes a compositor may give that no ramp can have.
struct UnusableSize {
    const char* name;
    const char* size;
    RampHolder holder;
    std::string reason;
    friend void PrintTo(const UnusableSize& size, std::ostream* out) { *out << size.name; }
};

class UnusableSizes : public ::testing::TestWithParam<UnusableSize> {};

TEST_P(UnusableSizes, TheOutputIsListedWithTheReason)
{
    GammaCompositor compositor({GetParam().size});
    std::unique_ptr<VideoCard> card = openCard();
    ASSERT_TRUE(card);
    const std::vector<Output> outputs = listed(*card);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].rampSize, 0);
    EXPECT_EQ(outputs[0].holder, GetParam().holder);
    EXPECT_EQ(readReason(*card, outputs[0]), GetParam().reason);
    EXPECT_EQ(loadReason(*card, outputs[0], 256), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(WlrootsGamma, UnusableSizes,
                         ::testing::Values(UnusableSize{"NoGamma", "0", RampHolder::AnotherProgramOrNoGamma,
                                                        std::string("output FAKE-1 ") + kNoGammaHere},
                                           UnusableSize{"OneEntry", "1", RampHolder::Nobody,
                                                        "the Wayland compositor gives output FAKE-1 a ramp size of 1"},
                                           UnusableSize{
                                               "MoreThan16Bits", "65537", RampHolder::Nobody,
                                               "the Wayland compositor gives output FAKE-1 a ramp size of 65537"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(WlrootsGamma, ACompositorWithoutGammaControlIsRefusedAndGnomeTriedNext)
{
    GammaCompositor compositor({"--without-gamma-control", "256"});
    std::string reason;
    EXPECT_FALSE(openWlrootsVideoCard(reason));
    EXPECT_EQ(reason, "this Wayland compositor offers no gamma control (wlroots' protocol)");
    std::string reasons;
    std::unique_ptr<VideoCard> card = openVideoCard(reasons);
    EXPECT_FALSE(card);
    EXPECT_EQ(reasons.rfind(reason + "; ", 0), 0u) << reasons;
}

TEST(WlrootsGamma, IsTheFirstBackEndAWaylandSessionTries)
{
    GammaCompositor compositor({"256"});
    std::string reason;
    std::unique_ptr<VideoCard> card = openVideoCard(reason);
    ASSERT_TRUE(card) << reason;
    EXPECT_EQ(card->description(),
              "wlroots gamma control on " + compositor.socket + ": a ramp lasts while the program that set it runs");
    EXPECT_FALSE(card->loadRefusal());
    ASSERT_TRUE(card->loadNote());
    EXPECT_NE(card->loadNote()->find("rampolo-cli keep"), std::string::npos);
}

TEST(WlrootsGamma, ASocketNobodyAnswersIsGivenUpOn)
{
    TempDir runtime;
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtime / "silent").string();
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 4), 0); // connections wait in the backlog, never accepted
    useCompositor(runtime.path(), "silent");
    std::string reason;
    EXPECT_FALSE(openWlrootsVideoCard(reason));
    EXPECT_EQ(reason, "the Wayland compositor does not answer");
    close(listening);
}

TEST(WlrootsGamma, ACompositorStoppedMidRunIsGivenUpOn)
{
    GammaCompositor compositor({"256"});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    compositor.process.signal(SIGSTOP);
    std::string reason;
    EXPECT_FALSE(session.card->writeRamp(session.output, distinctRamp(256), reason));
    EXPECT_EQ(reason, "the Wayland compositor does not answer");
    std::vector<Output> again;
    EXPECT_FALSE(session.card->outputs(again, reason));
    EXPECT_EQ(reason, "the Wayland compositor does not answer");
    compositor.process.signal(SIGCONT);
}

TEST(WlrootsGamma, ACompositorThatGoesAwayEndsTheCard)
{
    GammaCompositor compositor({"256"});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    VideoCard& card = *session.card;
    compositor.process.stop(SIGKILL);
    ASSERT_TRUE(testing::waitReadable(card.eventDescriptor()));
    bool changed = false;
    std::string lost;
    EXPECT_FALSE(card.takeEvents(changed, lost));
    EXPECT_EQ(lost, "the Wayland compositor went away");
    std::vector<Output> again;
    std::string reason;
    EXPECT_FALSE(card.outputs(again, reason));
    EXPECT_EQ(reason, "the Wayland compositor went away");
    EXPECT_FALSE(card.writeRamp(session.output, distinctRamp(256), reason));
    EXPECT_EQ(reason, "the Wayland compositor went away");
}

TEST(WlrootsGamma, OutputsThatComeAndGoAreEvents)
{
    GammaCompositor compositor({"1024"});
    std::unique_ptr<VideoCard> card = openCard();
    ASSERT_TRUE(card);
    ASSERT_EQ(listed(*card).size(), 1u);

    compositor.process.signal(SIGUSR1);
    ASSERT_TRUE(awaitChange(*card));
    std::vector<Output> outputs = listed(*card);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].name, "FAKE-2");
    EXPECT_EQ(outputs[1].rampSize, 1024);
    EXPECT_NE(outputs[0].id, outputs[1].id);
    std::string reason;
    ASSERT_TRUE(card->writeRamp(outputs[1], distinctRamp(1024), reason)) << reason;
    EXPECT_EQ(compositor.nextTable("FAKE-2"), Table{});
    EXPECT_EQ(compositor.nextTable("FAKE-2"), tableOf(distinctRamp(1024)));

    compositor.process.signal(SIGUSR2); // FAKE-2 goes, with the ramp Rampolo holds there
    ASSERT_TRUE(awaitChange(*card));
    const std::vector<Output> left = listed(*card);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "FAKE-1");
    EXPECT_FALSE(card->writeRamp(outputs[1], distinctRamp(1024), reason));
    EXPECT_EQ(reason, "output FAKE-2 is gone");
}

// A table of another size than the compositor's is a protocol error that
// would end the connection: refused before it is sent.
TEST(WlrootsGamma, ARampOfAnotherSizeIsNeverSent)
{
    GammaCompositor compositor({"256"});
    Session session;
    ASSERT_TRUE(listFreeOutput(compositor, session));
    std::string reason;
    EXPECT_FALSE(session.card->writeRamp(session.output, distinctRamp(257), reason));
    EXPECT_EQ(reason, "a ramp of 257 entries for an output of 256");
    VideoRamp uneven = distinctRamp(256);
    uneven.channels[Blue].pop_back();
    EXPECT_FALSE(session.card->writeRamp(session.output, uneven, reason));
    EXPECT_TRUE(hold(compositor, session, distinctRamp(256)));
}

// The tests' compositor with one output of 256 entries, a configuration
// folder of the test's own holding a profile, and the keeper started on it.
struct KeeperSession : ::testing::Test {
    GammaCompositor compositor{{"256"}};
    TempDir config;
    std::string profile = (config / "warm.icc").string();
    VideoRamp calibration;
    std::filesystem::path log = config / "keep.log";
    std::unique_ptr<ChildProcess> keeper;

    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        const testing::Bytes element =
            testing::standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * (250 - 30 * c)); });
        testing::writeFile(profile, testing::profileWithVcgt(element));
        calibration = rampFromTable(testing::tableOf(element), 256);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    ::testing::AssertionResult assign(const std::string& output)
    {
        int status = 0;
        const std::string out = runTool("assign " + profile + " --output " + output, status);
        if (status != 0)
            return ::testing::AssertionFailure() << out;
        return ::testing::AssertionSuccess();
    }
    void startKeeper()
    {
        keeper = std::make_unique<ChildProcess>(std::vector<std::string>{RAMPOLO_CLI, "keep", "--interval", "1"},
                                                ChildProcess::Options{{}, false, log});
    }
    // The next ramp the compositor is given for `output`, past the empty
    // tables of requests let go (a listing asks for an output and lets go
    // before a load).
    std::optional<Table> nextLoaded(const std::string& output)
    {
        std::optional<Table> table = compositor.nextTable(output);
        while (table && table->empty())
            table = compositor.nextTable(output);
        return table;
    }
};

// The keeper holds the ramps, and only it can: the session's other programs
// (displays, verify, apply, the desktop program) answer from what it holds
// and never ask the compositor for its outputs, which on wlroots 0.15 would
// take them from it.
TEST_F(KeeperSession, TheKeeperHoldsAndTheOtherProgramsAnswerFromWhatItHolds)
{
    ASSERT_TRUE(assign("FAKE-1"));
    startKeeper();
    ASSERT_EQ(nextLoaded("FAKE-1"), tableOf(calibration)) << fileText(log);

    int status = 0;
    std::string out = runTool("displays", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("FAKE-1  256 entries  held by Rampolo  identical  profile: "), std::string::npos) << out;
    out = runTool("displays --json", status);
    EXPECT_NE(out.find("\"holder\":\"held by Rampolo\""), std::string::npos) << out;
    out = runTool("verify " + profile + " --output FAKE-1", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("FAKE-1: identical"), std::string::npos) << out;
    {
        std::string reason;
        std::unique_ptr<VideoCard> card = openCard();
        ASSERT_TRUE(card);
        const std::vector<Output> outputs = listed(*card);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].holder, RampHolder::Rampolo);
        VideoRamp ramp;
        ASSERT_TRUE(readOutputRamp(*card, outputs[0], ramp, reason)) << reason;
        EXPECT_EQ(ramp, calibration);
        EXPECT_FALSE(card->writeRamp(outputs[0], distinctRamp(256), reason));
        EXPECT_EQ(reason, "rampolo-cli keep (process " + std::to_string(keeper->pid()) +
                              ") holds output FAKE-1: it loads the profile assigned to the monitor (rampolo-cli "
                              "assign) at its next check");
    }
    out = runTool("apply " + profile + " --output FAKE-1", status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("rampolo-cli keep (process "), std::string::npos) << out;

    // A monitor plugged in while it runs gets its calibration once assigned.
    compositor.process.signal(SIGUSR1);
    EXPECT_EQ(compositor.nextTable("FAKE-2"), Table{}); // asked by the keeper, which has nothing to keep there
    ASSERT_TRUE(assign("FAKE-2"));
    EXPECT_EQ(nextLoaded("FAKE-2"), tableOf(calibration)) << fileText(log);

    // Nothing above took the output from the keeper: its ramp goes with it.
    EXPECT_EQ(WEXITSTATUS(keeper->stop()), 0);
    EXPECT_EQ(compositor.nextTable("FAKE-1"), Table{});
    EXPECT_EQ(fileText(log).find("another program"), std::string::npos) << fileText(log);
    EXPECT_FALSE(std::filesystem::exists(compositor.runtime / "rampolo-held.json"));
    out = runTool("displays", status);
    EXPECT_NE(out.find("FAKE-1  256 entries  not held"), std::string::npos) << out;
    EXPECT_NE(out.find("FAKE-2  256 entries  not held"), std::string::npos) << out;
}

// wlroots 0.15 answers the keeper's request for an output gammastep holds
// by dropping gammastep's ramp and giving the output to nobody: the keeper
// asks again at once and loads the calibration, rather than leave the
// output with no ramp at all.
TEST_F(KeeperSession, OnWlroots015TheKeeperLoadsAnOutputItsRequestLeftWithNoRamp)
{
    ASSERT_TRUE(assign("FAKE-1"));
    Gammastep gammastep;
    const std::optional<Table> night = compositor.nextTable("FAKE-1");
    ASSERT_TRUE(night && !night->empty());

    startKeeper();
    EXPECT_EQ(nextLoaded("FAKE-1"), tableOf(calibration)) << fileText(log);
    EXPECT_EQ(WEXITSTATUS(keeper->stop()), 0);
}

// Rampolo's night light reaches the compositor whole: every table of the
// fade warmer than the one before in every entry, and the last the
// calibration times colord's black body at 3400 K in every entry, each the
// nearest 16-bit value.
TEST_F(KeeperSession, TheNightLightGivesTheCompositorTheCalibrationTimesTheBlackBody)
{
#if !RAMPOLO_COLORD
    GTEST_SKIP() << "built without libcolord, the referee of the night light's factors";
#else
    CdColorRGB rgb{};
    ASSERT_TRUE(cd_color_get_blackbody_rgb_full(3400, &rgb, CD_COLOR_BLACKBODY_FLAG_USE_PLANCKIAN));
    const double factors[kChannelCount] = {rgb.R, rgb.G, rgb.B};
    const auto composed = [&](const Table& table) {
        if (table.size() != std::size_t{kChannelCount} * 256)
            return false;
        for (const Channel c : kChannels)
            for (std::size_t i = 0; i < 256; ++i)
                if (std::abs(table[c * 256 + i] - calibration.channels[c][i] * factors[c]) > 0.5)
                    return false;
        return true;
    };

    ASSERT_TRUE(assign("FAKE-1"));
    int status = 0;
    const std::string out = runTool("night 3400", status);
    ASSERT_EQ(status, 0) << out;
    startKeeper();
    std::optional<Table> table = nextLoaded("FAKE-1");
    ASSERT_EQ(table, tableOf(calibration)) << fileText(log); // the fade starts from the calibration itself
    int steps = 0;
    while (!composed(*table)) {
        const std::optional<Table> next = nextLoaded("FAKE-1");
        ASSERT_TRUE(next) << "the fade stopped short of 3400 K after " << steps << " steps\n" << fileText(log);
        ASSERT_EQ(next->size(), table->size());
        for (std::size_t i = 0; i < table->size(); ++i)
            ASSERT_LE((*next)[i], (*table)[i]) << "entry " << i << " at step " << steps + 1;
        table = next;
        ++steps;
    }
    EXPECT_GT(steps, 1) << "a change of temperature fades, not jumps";
    EXPECT_NE(fileText(log).find("FAKE-1: night light: from 6500 K to 3400 K over a minute"), std::string::npos)
        << fileText(log);
    EXPECT_EQ(WEXITSTATUS(keeper->stop()), 0);
#endif
}

// sway on wlroots' headless back end, as the unprivileged user nobody
// (sway refuses to run as root), with a runtime folder of its own. Its
// configuration's last command writes the socket's name to a pipe, which
// says that sway is up.
struct SwayHeadless : ::testing::Test {
    TempDir runtime;
    std::unique_ptr<ChildProcess> sway;
    std::string socket;

    void SetUp() override
    {
        const bool root = geteuid() == 0;
        const std::filesystem::path config = runtime / "config", ready = runtime / "ready";
        std::ofstream(config) << "xwayland disable\n"
                                 "exec sh -c 'echo \"$WAYLAND_DISPLAY\" > \"$XDG_RUNTIME_DIR/ready\"'\n";
        ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
        if (root) {
            for (const auto& path : {runtime.path(), config, ready})
                ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        chmod(config.c_str(), 0644);
        std::vector<std::string> command = {"env",
                                            "-i",
                                            "PATH=/usr/bin:/bin",
                                            "HOME=" + runtime.path().string(),
                                            "XDG_RUNTIME_DIR=" + runtime.path().string(),
                                            "WLR_BACKENDS=headless",
                                            "WLR_RENDERER=pixman",
                                            "WLR_HEADLESS_OUTPUTS=2",
                                            "WLR_LIBINPUT_NO_DEVICES=1"};
        if (root)
            command.insert(command.end(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        command.insert(command.end(), {SWAY, "-c", config.string()});
        const int pipe = open(ready.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
        sway = std::make_unique<ChildProcess>(command, ChildProcess::Options{{}, false, runtime / "sway.log"});
        char name[64] = {};
        const bool up = testing::waitReadable(pipe) && read(pipe, name, sizeof name - 1) > 0;
        close(pipe);
        ASSERT_TRUE(up) << "sway did not start; see " << (runtime / "sway.log");
        socket = std::string(name, std::strcspn(name, "\n"));
        useCompositor(runtime.path(), socket);
    }
};

TEST_F(SwayHeadless, OffersGammaControlButHoldsNoOutput)
{
    std::string reason;
    std::unique_ptr<VideoCard> card = openVideoCard(reason);
    ASSERT_TRUE(card) << reason;
    EXPECT_EQ(card->description().rfind("wlroots gamma control on " + socket, 0), 0u);
    const std::vector<Output> outputs = listed(*card);
    ASSERT_EQ(outputs.size(), 2u);
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.name.rfind("HEADLESS-", 0), 0u);
        EXPECT_EQ(o.rampSize, 0);
        EXPECT_EQ(o.holder, RampHolder::AnotherProgramOrNoGamma);
        EXPECT_EQ(readReason(*card, o), "output " + o.name + " " + kNoGammaHere);
        EXPECT_EQ(loadReason(*card, o, 256), "output " + o.name + " " + kNoGammaHere);
    }
}

TEST_F(SwayHeadless, TheToolSaysWhyNoOutputCanBeReadOrLoaded)
{
    for (const char* command : {"displays", "reset"}) {
        SCOPED_TRACE(command);
        int status = 0;
        const std::string out = runTool(command, status);
        EXPECT_EQ(status, 1) << out;
        for (const char* name : {"HEADLESS-1", "HEADLESS-2"})
            EXPECT_NE(out.find("output " + std::string(name) + " " + kNoGammaHere), std::string::npos) << out;
    }
}

} // namespace
} // namespace rampolo::display
