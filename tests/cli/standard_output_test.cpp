// Every command's standard output, checked after writing: a full disk, a
// closed pipe or a closed descriptor is one line on standard error and exit
// status 1, never a silent success.
#include <gtest/gtest.h>
#include <sstream>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "cli.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "standard_output.h"
#include "video_card_commands.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

// A stream buffer that takes `room` bytes and refuses the rest as a full
// disk does, saying so.
class FullDisk : public ExplainedBuffer {
public:
    explicit FullDisk(std::size_t room) : room_(room) {}
    // Empty until the first refusal, so a run that fits never has a reason to report.
    std::string failure() const override { return full_ ? "No space left on device" : ""; }

protected:
    int_type overflow(int_type c) override
    {
        // A call with eof carries no character to store. It has to answer with something other
        // than eof, because eof is how overflow reports failure.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        // A write is taken whole or not at all, and the first refusal lasts. With room for 7, a
        // 10-byte write leaves room_ at 7, yet a 1-byte newline after it is refused too. Without
        // full_, later short writes would slip through after a lost one.
        if (full_ || static_cast<std::size_t>(n) > room_) {
            full_ = true;
            return 0;
        }
        room_ -= static_cast<std::size_t>(n);
        return n;
    }

private:
    std::size_t room_;
    bool full_ = false;
};

// The arguments of one run and the start of its failure line. The subject is a plain pointer, so
// it has to point at text that outlives the table, as a string literal does.
struct Unwritten {
    std::vector<std::string> args;
    const char* subject;
};

class StandardOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir / "p.icc", profileWithVcgt(linearVcgt()));
        card.addOutput("DP-1", 1024);
        card.addOutput("DP-2", 256);
        // The opener holds this fixture's address and hands out its card, so TearDown has to clear
        // it before the fixture is destroyed.
        setVideoCardOpener([this](std::string&) { return card.open(); });
    }
    void TearDown() override { setVideoCardOpener({}); }
    std::string p() const { return (dir / "p.icc").string(); }

    // Every command, with what its failure line says was not written.
    std::vector<Unwritten> everyCommand() const
    {
        const char* shown = "The VCGT values could not be shown";
        const char* exported = "The VCGT values could not be exported";
        const char* compared = "The comparison could not be shown";
        const char* loaded = "The loaded ramps could not be reported";
        const char* help = "The help could not be shown";
        // Each row also has to exit 0 when its output is taken, because both tests below run this
        // list. That is why the profile is linear: fresh outputs start out linear, so verify and
        // diff find a match whether or not apply or reset has run before them.
        return {
            {{"show", p()}, shown},
            {{"show", "--json", p()}, shown},
            {{"show", "--output", "DP-1"}, shown},
            {{"show", "--json", "--output", "DP-1"}, shown},
            {{"export", p(), "-"}, exported},
            {{"export", "--encoding", "utf-8", p(), "-"}, exported},
            {{"export", "--format", "cal", p(), "-"}, exported},
            {{"export", "--output", "DP-1", "-"}, exported},
            {{"export", "--format", "cal", "--output", "DP-2", "-"}, exported},
            {{"diff", p(), p()}, compared},
            {{"diff", "--json", p(), "--output", "DP-1"}, compared},
            {{"displays"}, "The outputs could not be listed"},
            {{"displays", "--json"}, "The outputs could not be listed"},
            {{"displays", "--names"}, "The outputs could not be listed"},
            {{"verify", p()}, compared},
            {{"verify", p(), "--output", "DP-2"}, compared},
            {{"apply", p()}, loaded},
            {{"reset", "--output", "DP-1"}, loaded},
            {{"--help"}, help},
            {{"--help-all"}, help},
            {{"verify", "--help"}, help},
            {{"help", "export"}, help},
            {{"--version"}, "The version could not be shown"},
        };
    }

    TempDir dir;
    FakeVideoCard card;
};

// Refused from the first byte, and part-way through.
TEST_F(StandardOutput, EveryCommandSaysSoInOneLine)
{
    // Seven bytes has to stay below what each command prints. The tightest row is displays
    // --names, whose "DP-1\nDP-2\n" is 10 bytes: the first name fits and the second does not.
    for (const std::size_t room : {std::size_t{0}, std::size_t{7}}) {
        for (const Unwritten& c : everyCommand()) {
            // Buffer and stream are new for each run, since both remember a failure. The card is
            // shared by the whole loop.
            FullDisk disk(room);
            std::ostream out(&disk);
            std::ostringstream err;
            const int status = runCli(c.args, out, err);
            EXPECT_EQ(status, 1) << c.args[0] << " " << room;
            // The whole of standard error is compared, so a second line or a repeated failure
            // breaks the test as well as a missing one.
            EXPECT_EQ(err.str(), "-: " + std::string(c.subject) +
                                     ", standard output could not be written. (No space left on device)\n")
                << c.args[0] << " " << room;
        }
    }
}

// The same commands with room to spare succeed: the failure above is the
// output's alone.
TEST_F(StandardOutput, EveryCommandSucceedsWithRoom)
{
    for (const Unwritten& c : everyCommand()) {
        FullDisk disk(1 << 20);
        std::ostream out(&disk);
        std::ostringstream err;
        EXPECT_EQ(runCli(c.args, out, err), 0) << c.args[0] << ": " << err.str();
        EXPECT_EQ(err.str(), "");
    }
}

// A command that failed keeps its own lines; the output's failure is added
// once.
TEST_F(StandardOutput, AFailedCommandAddsTheOutputsLine)
{
    // DP-1 still loads, so there is a success line for the full disk to refuse. DP-2 fails on its
    // own account, and its line is expected ahead of the output's.
    card.readRefused["DP-2"] = "RRGetCrtcGamma failed (BadMatch)";
    FullDisk disk(0);
    std::ostream out(&disk);
    std::ostringstream err;
    EXPECT_EQ(runCli({"apply", p()}, out, err), 1);
    EXPECT_EQ(err.str(), "DP-2: could not load the calibration of " + p() +
                             ": RRGetCrtcGamma failed (BadMatch)\n"
                             "-: The loaded ramps could not be reported, standard output could not be written. "
                             "(No space left on device)\n");
}

#ifndef _WIN32
// The buffer the tool writes standard output through, on real descriptors:
// the system's own reason in the line.
TEST(DescriptorBuffer, KeepsTheSystemsReason)
{
    TempDir dir;
    writeFile(dir / "p.icc", profileWithVcgt(linearVcgt()));
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    // This has to come before the first write to the pipe. The default action of SIGPIPE ends the
    // process, so the test would die instead of seeing "Broken pipe".
    reportBrokenPipes();
    // The descriptors are opened while the table is built. One that could not be opened is -1 here
    // and is caught by name at the top of the loop.
    const struct {
        const char* name;
        int fd;
        const char* reason;
    } cases[] = {
        {"a full disk", ::open("/dev/full", O_WRONLY), "No space left on device"},
        {"a pipe whose reader has gone", pipeEnds[1], "Broken pipe"},
        {"a descriptor open for reading only", ::open("/dev/null", O_RDONLY), "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        ASSERT_GE(c.fd, 0) << c.name;
        std::ostringstream err;
        {
            // The inner scope ends the stream and its buffer before the descriptor is closed, so
            // whatever the buffer does on destruction still meets an open descriptor.
            DescriptorBuffer buffer(c.fd);
            std::ostream out(&buffer);
            EXPECT_EQ(runCli({"show", (dir / "p.icc").string()}, out, err), 1) << c.name;
        }
        EXPECT_EQ(err.str(), "-: The VCGT values could not be shown, standard output could not be written. (" +
                                 std::string(c.reason) + ")\n")
            << c.name;
        ::close(c.fd);
    }
    // The handling of a signal belongs to the whole process, so the default is put back for the
    // tests that run afterwards.
    std::signal(SIGPIPE, SIG_DFL);
}

// What reaches a working descriptor is every byte, in order, however the
// writes are cut.
TEST(DescriptorBuffer, WritesEveryByte)
{
    TempDir dir;
    const int fd = ::open((dir / "out").string().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        for (int k = 0; k < 5000; ++k) {
            // Pieces run from 1 to 97 bytes with the newline, so their ends drift across any fixed
            // buffer size. For k = 100 the piece is three times 'w' and a newline: 100 % 97 is 3
            // and 100 % 26 is 22.
            const std::string piece = std::string(static_cast<std::size_t>(k % 97), char('a' + k % 26)) + "\n";
            out << piece;
            expected += piece;
            // One write far longer than the pieces, half-way through, while earlier short ones may
            // still be waiting in the buffer. It must land after them and before piece 2501.
            if (k == 2500) {
                const std::string large(200000, 'x');
                out.write(large.data(), static_cast<std::streamsize>(large.size()));
                expected += large;
            }
        }
        // Flushed inside the scope so that a late failure is seen here. The stream's state also
        // covers the earlier writes, as a failed one would have left its mark on it.
        ASSERT_TRUE(out.flush());
    }
    ::close(fd);
    const Bytes written = readFile(dir / "out");
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
}
#endif

} // namespace
