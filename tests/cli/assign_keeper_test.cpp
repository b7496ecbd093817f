// What assign says of the profile it recorded: that a keeper loads it only
// where one runs or is set to start at login, and otherwise how to have one.
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

#include "cli.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "keeper_lock.h"
#include "video_card_commands.h"

#ifndef _WIN32
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace rampolo;
using namespace rampolo::testing;

namespace {

// The variables assign reads, pointed into a folder of the test's own and
// put back after it.
class SessionEnvironment {
public:
    // Must be built before the tool runs and before a RunningKeeper forks, since the child takes
    // its environment from this process at that moment. The runtime folder is created here; the
    // config folder is left to whoever writes into it.
    explicit SessionEnvironment(const std::filesystem::path& root)
    {
        set("XDG_CONFIG_HOME", (root / "config").string());
        set("XDG_RUNTIME_DIR", (root / "runtime").string());
        // colord is out of reach, as on a machine without it.
        set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string());
        std::filesystem::create_directories(root / "runtime");
    }
    ~SessionEnvironment()
    {
        // A variable that was unset is removed again, not left empty. Values go back in the order
        // they were saved, which is right as long as a name is set once: a second set() would save
        // the test's own value and restore that one last.
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    // A copy would put the variables back when it ended, while the first object's test still
    // relied on them.
    SessionEnvironment(const SessionEnvironment&) = delete;
    SessionEnvironment& operator=(const SessionEnvironment&) = delete;

private:
    void set(const std::string& name, const std::string& value)
    {
        // The old value is copied into saved_ before setenv, which may overwrite or free the text
        // this pointer refers to.
        const char* before = std::getenv(name.c_str());
        saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A keeper's lock held by a child process for as long as the object lives
// (a process never sees its own record locks).
class RunningKeeper {
public:
    // The child takes the lock, reports 'y' or 'n' through ready_ and then waits on done_, which
    // keeps the lock in scope. The parent blocks until that report, so running() is settled when
    // the constructor returns and no test has to sleep or poll.
    RunningKeeper()
    {
        if (pipe(ready_) != 0 || pipe(done_) != 0)
            return;
        child_ = fork();
        if (child_ == 0) {
            std::string reason;
            const auto lock = display::KeeperLock::take(reason);
            const char took = lock ? 'y' : 'n';
            char end = 0;
            if (write(ready_[1], &took, 1) != 1 || read(done_[0], &end, 1) < 0)
                _exit(2);
            // _exit skips the exit handlers and the buffered output the child copied from the test
            // runner, which would otherwise run and print a second time.
            _exit(0);
        }
        char took = 0;
        // A failed fork, a child that ended without reporting and a lock refused with 'n' all
        // leave the keeper counted as not running.
        running_ = child_ > 0 && read(ready_[0], &took, 1) == 1 && took == 'y';
    }
    ~RunningKeeper()
    {
        const char end = 'x';
        // The byte lets the child end, and waiting for it makes sure that its lock is gone before
        // the next case starts.
        if (child_ > 0 && write(done_[1], &end, 1) == 1)
            waitpid(child_, nullptr, 0);
        // An end still at -1 was not opened, as when the first pipe failed.
        for (const int fd : {ready_[0], ready_[1], done_[0], done_[1]})
            if (fd >= 0)
                close(fd);
    }
    RunningKeeper(const RunningKeeper&) = delete;
    RunningKeeper& operator=(const RunningKeeper&) = delete;
    bool running() const { return running_; }

private:
    int ready_[2] = {-1, -1}, done_[2] = {-1, -1};
    pid_t child_ = -1;
    bool running_ = false;
};

const std::string kMonitor = "DP-1 (Rampolo Test)";
const std::string kKeeperKeepsIt = "; Rampolo's keeper keeps it all the same";
const std::string kNoKeeper = kMonitor + ": no keeper loads it yet: run rampolo-cli keep, or keep --install to keep it "
                                         "loaded now and at every login\n";

TEST(CliAssign, TheKeeperIsNamedOnlyWhereOneRunsOrStartsAtLogin)
{
    const struct {
        const char* name;
        const char* installed; // a login file, relative to XDG_CONFIG_HOME
        bool running;
        // How the second line, the one about colord, must end; its beginning is the same for all
        // cases.
        std::string colordLineEnd;
        // Everything after the second line: the advice to run a keeper, or nothing where one runs
        // or will start.
        std::string last;
    } cases[] = {
        {"nothing keeps it", nullptr, false, ")", kNoKeeper},
        {"a keeper runs", nullptr, true, ")" + kKeeperKeepsIt, ""},
        {"the unit starts one at login", "systemd/user/rampolo-keep.service", false, ")" + kKeeperKeepsIt, ""},
        {"the autostart entry starts one at login", "autostart/rampolo-keep.desktop", false, ")" + kKeeperKeepsIt,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Declared after the folder, so the variables are put back before the folder they point
        // into goes away.
        const SessionEnvironment environment(dir.path());
        writeFile(dir / "p.icc", profileWithVcgt(linearVcgt()));
        if (c.installed) {
            std::filesystem::create_directories((dir / "config" / c.installed).parent_path());
            // A lone line break will do: the login file counts by being there, not by what it
            // says.
            writeFile(dir / "config" / c.installed, {'\n'});
        }
        FakeVideoCard card;
        card.addOutput("DP-1", 256);
        card.list[0].monitorName = "Rampolo Test";
        card.list[0].monitorId = "edid:RMP0001-1001";
        setVideoCardOpener([&card](std::string&) { return card.open(); });
        std::optional<RunningKeeper> keeper;
        if (c.running) {
            ASSERT_TRUE(keeper.emplace().running());
        }

        std::ostringstream out, err;
        const int status = runCli({"assign", (dir / "p.icc").string(), "--output", "DP-1"}, out, err);
        // The opener holds a reference to this round's card, so it is taken away before the card
        // is destroyed.
        setVideoCardOpener({});

        EXPECT_EQ(status, 0) << err.str();
        std::istringstream lines(out.str());
        std::string recorded, colord, rest;
        std::getline(lines, recorded);
        std::getline(lines, colord);
        // Reading up to a null character, which the text does not contain, takes all that is left
        // with its line breaks.
        std::getline(lines, rest, '\0');
        EXPECT_EQ(recorded, kMonitor + ": keeps " + (dir / "p.icc").string());
        // colord's reason between the parentheses is left open; the start is checked here and the
        // end below.
        EXPECT_EQ(colord.rfind(kMonitor + ": colord did not take it (", 0), 0u) << colord;
        // The size is compared first, because the subtraction would wrap round on a line shorter
        // than the ending.
        EXPECT_TRUE(colord.size() >= c.colordLineEnd.size() &&
                    colord.compare(colord.size() - c.colordLineEnd.size(), std::string::npos, c.colordLineEnd) == 0)
            << colord;
        EXPECT_EQ(rest, c.last);
    }
}

// A path given through ".." is recorded, and said, as the file's own path.
TEST(CliAssign, APathThroughDotDotIsKeptNormalised)
{
    TempDir dir;
    const SessionEnvironment environment(dir.path());
    // This folder stays empty, but it must exist for the system to follow the path through it and
    // back out by "..".
    std::filesystem::create_directories(dir / "bad");
    std::filesystem::create_directories(dir / "prof");
    writeFile(dir / "prof" / "dell.icc", profileWithVcgt(linearVcgt()));
    FakeVideoCard card;
    card.addOutput("DP-1", 256);
    card.list[0].monitorName = "Rampolo Test";
    card.list[0].monitorId = "edid:RMP0001-1001";
    setVideoCardOpener([&card](std::string&) { return card.open(); });
    std::ostringstream out, err;
    const int status =
        runCli({"assign", (dir / "bad" / ".." / "prof" / "dell.icc").string(), "--output", "DP-1"}, out, err);
    setVideoCardOpener({});
    EXPECT_EQ(status, 0) << err.str();
    const std::string kept = (dir / "prof" / "dell.icc").string();
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), kMonitor + ": keeps " + kept);
    const Bytes stored = readFile(dir / "config" / "rampolo" / "assignments.json");
    const std::string json(stored.begin(), stored.end());
    EXPECT_NE(json.find("\"profile\": \"" + kept + "\""), std::string::npos) << json;
}

} // namespace
#endif
