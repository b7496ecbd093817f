/*
 * Runs the command line tool inside the test process through runCli and checks its exit status,
 * output and error text, often to the byte. All tests but the last share a fixture that fills a
 * temporary folder with four small files; they add stranger ones themselves. Status 0 stands for
 * success, 1 for a file or folder that failed and 2 for a line that could not be understood. A
 * forked helper gives up root's rights for the one refusal root does not meet. The last test
 * leaves the tool out and sets UsageProblems against a small CLI11 parser built for it.
 */
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <typeinfo>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "backend_table.h"
#include "cli.h"
#include "cli_texts.h"
#include "csv_export.h"
#include "icc_builder.h"
#include "usage_problem.h"
#include "video_card_commands.h"

using namespace rampolo;
using namespace rampolo::testing;
namespace fs = std::filesystem;

namespace {

// What one run left behind. The status is what runCli returned or the child's exit status; -1
// means there was none, because a pipe failed or the child did not exit by itself.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Both streams are strings, so a run prints nothing among the test runner's lines and its output
// can be compared whole.
CliRun cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = runCli(args, out, err);
    return {status, out.str(), err.str()};
}

#ifndef _WIN32
// The tool run in a child process that has dropped root for nobody (65534).
CliRun asNobody(const std::vector<std::string>& args)
{
    // The first pipe carries the output and the second the errors; within each, end 0 is read and
    // end 1 written.
    int pipes[2][2];
    if (::pipe(pipes[0]) != 0 || ::pipe(pipes[1]) != 0)
        return {-1, "", "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to go first: once the user is no longer root, changing the group would be
        // refused. Status 99 keeps a failed drop apart from the statuses the tests expect of the
        // tool.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(99);
        const CliRun r = cli(args);
        (void)!::write(pipes[0][1], r.out.data(), r.out.size());
        (void)!::write(pipes[1][1], r.err.data(), r.err.size());
        ::_exit(r.status);
    }
    ::close(pipes[0][1]);
    ::close(pipes[1][1]);
    // Reads until the pipe ends, which happens once all its write ends are closed. That is why the
    // parent closes its own copies first; with one still open, this loop would wait forever.
    auto drain = [](int fd) {
        std::string s;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            s.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return s;
    };
    // Initialisers in braces run from left to right, so the output is drained before the errors.
    // The output ends when the child exits, after it has written its errors, so the error text has
    // to fit into the pipe's own buffer or both sides would wait for each other.
    CliRun r{-1, drain(pipes[0][0]), drain(pipes[1][0])};
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status; -1 then matches none that a test expects.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

#endif

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// GoogleTest builds a new fixture for each test, so a test may overwrite, lock or add files in its
// folder without another one noticing.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir / "Display 1.icc", profileWithVcgt(linearVcgt()));
        // The values differ by channel and run from 0 to 255 * 200 + 2 = 51002, so this table can
        // be told from the linear one and its channels from each other.
        writeFile(dir / "Other.icm", profileWithVcgt(standardVcgt([](int c, int i) { return i * 200u + c; })));
        writeFile(dir / "NoTag.icc", makeProfile({}));
        // 300 bytes are more than the 128 of an ICC header, so this file is refused for its
        // missing signature and not for being too short.
        writeFile(dir / "junk.icc", Bytes(300, 7));
    }
    std::string p(const char* name) const { return (dir / name).string(); }
    TempDir dir;
};

TEST_F(Cli, ShowPrintsAlignedRowsAndMidpoints)
{
    const CliRun r = cli({"show", p("Display 1.icc")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // A heading, 256 entries and two closing lines. Entry n therefore stands at lines[n + 1]:
    // entry 1, with 1 * 257 = 257 or hex 101, at lines[2], and entry 255, with 65535, at
    // lines[256].
    ASSERT_EQ(lines.size(), 259u);
    EXPECT_EQ(lines[0], "Index  R hex  R dec  R gamma  G hex  G dec  G gamma  B hex  B dec  B gamma");
    EXPECT_EQ(lines[2], "    1    101    257     2.20    101    257     2.20    101    257     2.20");
    EXPECT_EQ(lines[256], "  255   FFFF  65535      ---   FFFF  65535      ---   FFFF  65535      ---");
    EXPECT_EQ(lines[258], "Gamma [128]  red 2.20  green 2.20  blue 2.20");
}

TEST_F(Cli, ShowJson)
{
    const CliRun r = cli({"show", "--json", p("Display 1.icc")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The documented keys in their documented order, on one line; a Windows
    // path's backslashes escaped.
    std::string jsonPath;
    // Doubles the backslashes as JSON does, so that the expected text also fits a Windows path;
    // other characters pass unchanged.
    for (const char c : p("Display 1.icc"))
        jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the text. The raw text is compared because parsing would lose the
    // order of the keys.
    EXPECT_EQ(r.out.rfind("{\"path\":\"" + jsonPath +
                              "\",\"form\":{\"type\":\"table\",\"channels\":3,"
                              "\"entries\":256,\"entrySize\":2},\"values\":{\"red\":[0,257,514,",
                          0),
              0u)
        << r.out.substr(0, 200);
    // The first line break is also the last character, so the whole object stands on one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    const nlohmann::json json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["path"], p("Display 1.icc"));
    for (const char* channel : {"red", "green", "blue"}) {
        ASSERT_EQ(json["values"][channel].size(), 256u);
        EXPECT_EQ(json["values"][channel][255], 65535);
        // Entries 0 and 255 have no gamma ("---" in the table): null; the
        // others the table's gamma to the hundredth, as a number.
        ASSERT_EQ(json["gamma"][channel].size(), 256u);
        EXPECT_TRUE(json["gamma"][channel][0].is_null());
        EXPECT_TRUE(json["gamma"][channel][255].is_null());
        // An exact comparison is enough: the text 2.2 parses to the same double as the literal
        // here.
        EXPECT_EQ(json["gamma"][channel][1], 2.2);
        EXPECT_EQ(json["gamma"][channel][254], 2.2);
        // The midpoint is a string and keeps its closing zero, unlike the numbers under "gamma".
        EXPECT_EQ(json["midpoint"][channel], "2.20");
    }
    EXPECT_NE(r.out.find("\"gamma\":{\"red\":[null,2.2,2.2"), std::string::npos);
    const std::string end = "]},\"midpoint\":{\"red\":\"2.20\",\"green\":\"2.20\",\"blue\":\"2.20\"}}\n";
    EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);

    // Gamma, minimum and maximum for red, then green, then blue, so 2.5, 0.25 and 0.75 belong to
    // green. All nine are exact in binary, which lets the parsed JSON be compared without a
    // tolerance.
    const double formula[9] = {1, 0, 1, 2.5, 0.25, 0.75, 1, 0, 0.5};
    writeFile(dir / "formula.icc", profileWithVcgt(vcgtFormula(formula)));
    const CliRun f = cli({"show", "--json", p("formula.icc")});
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(nlohmann::json::parse(f.out)["form"],
              nlohmann::json::parse(R"({"type": "formula", "red": {"gamma": 1, "min": 0, "max": 1},
                                        "green": {"gamma": 2.5, "min": 0.25, "max": 0.75},
                                        "blue": {"gamma": 1, "min": 0, "max": 0.5}})"))
        << f.out.substr(0, 300);
}

// A profile whose entry 128 has no gamma: "---" in the read-out line, null
// in the JSON, never the internal lowest value.
TEST_F(Cli, MidpointWithoutAGammaIsShownAsNone)
{
    // Red is 65535 at every entry, 128 included, and so has no gamma there; green and blue hold
    // 128 * 257 = 32896 and keep theirs.
    writeFile(dir / "full.icc", profileWithVcgt(standardVcgt([](int c, int i) { return c == 0 ? 65535u : i * 257u; })));
    const CliRun table = cli({"show", p("full.icc")});
    ASSERT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("\nGamma [128]  red ---  green 2.20  blue 2.20\n"), std::string::npos);
    // The lowest 32-bit integer is -2147483648. These leading digits catch it printed whole and
    // also as hundredths, -21474836.48.
    EXPECT_EQ(table.out.find("21474836"), std::string::npos);
    const CliRun json = cli({"show", "--json", p("full.icc")});
    ASSERT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"midpoint\":{\"red\":null,\"green\":\"2.20\",\"blue\":\"2.20\"}}"), std::string::npos);
    EXPECT_EQ(json.out.find("21474836"), std::string::npos);
}

TEST_F(Cli, JsonPathIsAlwaysValidUtf8)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold neither '\"' nor bytes that are not UTF-16";
#endif
    // Three troubles in one name: the byte FF, which no UTF-8 text contains, a quotation mark and
    // a backslash. The first must become U+FFFD, the bytes EF BF BD, and the other two must be
    // escaped.
    const fs::path odd = dir / "odd\xff\"name\\.icc";
    writeFile(odd, profileWithVcgt(linearVcgt()));
    const CliRun r = cli({"show", "--json", odd.string()});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("odd\xEF\xBF\xBD\\\"name\\\\.icc\""), std::string::npos) << r.out.substr(0, 200);
    // Parsing undoes the escapes but not the replacement, so the path read back has U+FFFD where
    // the file's real name has the byte FF.
    EXPECT_EQ(nlohmann::json::parse(r.out)["path"], (dir / "odd\xEF\xBF\xBD\"name\\.icc").string());
}

TEST_F(Cli, ExportWritesTheFileByteForByte)
{
    ASSERT_EQ(cli({"export", p("Display 1.icc"), p("out.csv")}).status, 0);
    const Bytes file = readFile(dir / "out.csv");
    // The default encoding is UTF-16 at two bytes a character, so this is a text of 14608
    // characters.
    EXPECT_EQ(file.size(), 29216u);
    const CliRun stdoutRun = cli({"export", p("Display 1.icc"), "-"});
    ASSERT_EQ(stdoutRun.status, 0);
    // A file and standard output must carry the same bytes, with no line break or encoding changed
    // on the way.
    EXPECT_EQ(stdoutRun.out, str(file));
}

TEST_F(Cli, ExportToFolderNamesFilesAfterTheProfiles)
{
    fs::create_directory(dir / "out");
    // Left over from before the run, so it may be replaced; the comparison with a fresh export
    // below shows that it was.
    writeFile(dir / "out" / "VCGT_values_Other.csv", {'o', 'l', 'd'});
    fs::create_directory(dir / "again");
    // Same name as the first profile but for the folder and the extension, so both lead to
    // "VCGT_values_Display 1.csv".
    writeFile(dir / "again" / "Display 1.icm", profileWithVcgt(vcgtFormula({1, 0, 1, 1, 0, 1, 1, 0, 1})));
    const CliRun r = cli({"export", "--to", p("out"), p("Display 1.icc"), p("NoTag.icc"), p("Other.icm"),
                          (dir / "again" / "Display 1.icm").string()});
    // One failure is enough for status 1, yet the run goes on: Other.icm comes after the profile
    // without a tag and is still exported.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir / "out" / "VCGT_values_Display 1.csv").size(), 29216u);
    const CliRun other = cli({"export", p("Other.icm"), "-"});
    EXPECT_EQ(str(readFile(dir / "out" / "VCGT_values_Other.csv")), other.out);
    // Two files for four profiles: the one without a tag left nothing behind, not even an empty
    // file, and the repeated name added none.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 2);
    // One line per failure: the missing tag, then the name taken earlier in the run.
    EXPECT_EQ(r.err, p("NoTag.icc") + ": Profile does not contain a VCGT tag! (the profile has no 'vcgt' tag)\n" +
                         (dir / "again" / "Display 1.icm").string() +
                         ": VCGT_values_Display 1.csv was already written by an earlier profile of this run\n");
}

TEST_F(Cli, FailuresSayWhatAndWhy)
{
    struct Case {
        std::vector<std::string> args;
        // Only the beginning is compared, so a case may stop before the words that come from the
        // system.
        std::string errStart;
    };
    std::vector<Case> cases = {
        {{"show", p("NoTag.icc")},
         p("NoTag.icc") + ": Profile does not contain a VCGT tag! (the profile has no 'vcgt' tag)\n"},
        {{"export", p("Display 1.icc"), p("no/such/folder.csv")},
         p("no/such/folder.csv") + ": The VCGT values could not be exported, file open error. (No such file"},
        {{"export", "--to", p("Other.icm"), p("Display 1.icc")}, p("Other.icm") + ": not a folder\n"},
        {{"export", "--to", p("no such folder"), p("Display 1.icc")},
         p("no such folder") + ": No such file or directory\n"},
        // Exported over itself, the profile would be lost.
        {{"export", p("Display 1.icc"), p("Display 1.icc")}, p("Display 1.icc") + ": The VCGT values could not be"},
        // A path from the root is a path on Windows too, not an option.
        {{"show", "/nonexistent.icc"},
         "/nonexistent.icc: Could not open the selected Profile file! (No such file or directory)\n"},
    };
#ifndef _WIN32
    // The file's name, made of the profile's, is longer than a folder takes:
    // nothing was there to replace.
    const std::string longName(244, 'n');
    // "VCGT_values_" and ".csv" add 16 characters to the 244, and 260 is over the usual limit of
    // 255 for one name. The profile itself, at 248 with its extension, can still be created.
    fs::create_directory(dir / "out");
    writeFile(dir / (longName + ".icc"), profileWithVcgt(linearVcgt()));
    cases.push_back({{"export", "--to", p("out"), (dir / (longName + ".icc")).string()},
                     (dir / (longName + ".icc")).string() + ": " +
                         (dir / "out" / ("VCGT_values_" + longName + ".csv")).string() +
                         ": The VCGT values could not be exported, file open error. (File name too long)\n"});
#endif
    // Kept for the comparison after the loop, as one of the cases names this profile as its own
    // output file.
    const Bytes profile = readFile(p("Display 1.icc"));
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    }
    // A refusal that came after the file had been opened for writing would have left it empty.
    EXPECT_EQ(readFile(p("Display 1.icc")), profile);
}

// Every usage error: exit status 2, the problem naming the option or
// argument, then the usage of the command it concerns; and nothing done.
TEST_F(Cli, UsageErrors)
{
    // Set when anything asks for the video card. Many of the lines below name an output, and their
    // mistakes must be found before the card is reached.
    bool cardOpened = false;
    setVideoCardOpener([&](std::string&) -> std::unique_ptr<display::VideoCard> {
        cardOpened = true;
        return nullptr;
    });
    const std::string P = p("Display 1.icc"), folder = dir.path().string();
    const std::string mostOnce = ": may be given once";
    const std::string takesTwo = "diff takes two calibrations: profiles, .cal files or --output NAME";
    // Built from the tool's own command table, joined with commas as the error prints them, so a
    // new command needs no change here.
    std::string commandNames;
    for (const cli_texts::Command* command : cli_texts::kCommands)
        commandNames.append(commandNames.empty() ? "" : ",").append(command->name);
    struct Case {
        std::vector<std::string> args;
        std::string problem;
    };
    // The problem is the whole first line after the program's name, so a message that grows or
    // loses words fails its case. Where a line has more than one mistake, as "show --yaml" without
    // a profile, the case also settles which one is reported.
    const std::vector<Case> cases = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"show"}, "Exactly 1 option from [PROFILE,--output] is required"},
        {{"show", "--yaml", P}, "unknown option --yaml"},
        {{"show", "--yaml"}, "unknown option --yaml"},
        {{"show", P, P}, "unexpected argument " + P},
        {{"show", P, "--output", "DP-1"}, "Exactly 1 option from [PROFILE,--output] is required and 2 were given"},
        {{"show", "--json", "--json", P}, "--json" + mostOnce},
        {{"show", "--output", ""}, "--output: must not be empty"},
        {{"show", "--output"}, "--output: 1 required NAME missing"},
        {{"show", ""}, "PROFILE: must not be empty"},
        {{"export", P}, "export takes a profile and an output file"},
        {{"export", P, "a.csv", "b.csv"}, "export takes a profile and an output file"},
        {{"export", P, ""}, "FILES: must not be empty"},
        {{"export", "--to"}, "--to: 1 required DIR missing"},
        {{"export", "--to", folder}, "FILES is required"},
        {{"export", "--to", folder, "--to", folder, P}, "--to" + mostOnce},
        {{"export", "--to", "", P}, "--to: must not be empty"},
        {{"export", "--output", "DP-1", "--output", "DP-2", "-"}, "--output" + mostOnce},
        {{"export", "--output", "DP-1", "a.csv", "b.csv"}, "export --output NAME takes one output file"},
        {{"export", "--to", folder, "--output", "DP-1", "-"}, "--to excludes --output"},
        {{"export", "--encoding", "latin1", P, "-"}, "--encoding: latin1 not in {utf-16le,utf-8}"},
        {{"export", "--encoding", "utf-8", "--encoding", "utf-8", P, "-"}, "--encoding" + mostOnce},
        {{"export", "--format", "xls", P, "-"}, "--format: xls not in {csv,cal}"},
        {{"diff", P}, takesTwo},
        {{"diff", P, P, P}, takesTwo},
        {{"diff", "--output", "DP-1", "--output", "DP-2", "--output", "DP-3"}, takesTwo},
        // Once read as the first output's name.
        {{"diff", "--output", "", P}, "--output: must not be empty"},
        {{"diff", "--output"}, "--output: 1 required NAME missing"},
        {{"diff", "--json", "--json", P, P}, "--json" + mostOnce},
        {{"displays", "DP-1"}, "unexpected argument DP-1"},
        {{"displays", "--json", "--names"}, "--json excludes --names"},
        {{"verify"}, "PROFILE is required"},
        {{"verify", P, P}, "unexpected argument " + P},
        {{"verify", P, "--output"}, "--output: 1 required NAME missing"},
        {{"verify", P, "--output", ""}, "--output: must not be empty"},
        {{"apply"}, "PROFILE is required"},
        // Once loaded the second output only.
        {{"apply", P, "--output", "DUMMY0", "--output", "DUMMY1"}, "--output" + mostOnce},
        {{"reset", P}, "unexpected argument " + P},
        {{"reset", "--output", "DUMMY0", "--output", "DUMMY0"}, "--output" + mostOnce},
        {{"reset", "--output", ""}, "--output: must not be empty"},
        {{"help", "frobnicate"}, "COMMAND: frobnicate not in {" + commandNames + "}"},
        {{"show", "--version"}, "unknown option --version"},
        {{"keep", "--interval", "abc"}, "--interval: abc is not a number"},
        {{"keep", "--output", "A", "--interval", "2", "--interval", "3"}, "--interval" + mostOnce},
        // In the words the Video Card window refuses it with.
        {{"night", "--from", "09:30", "--to", "09:30"}, "from and to are the same time: a night between them has no length"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        // A line without a command the tool knows gets the usage that begins with show. "help
        // frobnicate" does start with a known command and gets the usage of help.
        const bool command = !c.args.empty() && c.args[0][0] != '-' && c.args[0] != "frobnicate";
        const std::string usage = "Usage: rampolo-cli " + (command ? c.args[0] : std::string("show")) + " ";
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "rampolo-cli: " + c.problem);
        // The usage must follow directly on the next line; its first words are enough to tell
        // whose it is.
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1, usage.size()), usage) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(cardOpened);
    // A relative name, so a mistaken export would land in the folder the tests run in and not in
    // the fixture's.
    EXPECT_FALSE(fs::exists("a.csv"));
    // The opener refers to a local variable of this test, and later tests run in the same process,
    // so it must not outlive the test.
    setVideoCardOpener({});
}

// One line per failed load: the path, the first line of the text the
// desktop program shows, and the reason in the system's or the file's words.
TEST_F(Cli, ShowNamesTheReasonAProfileCannotBeRead)
{
    fs::create_directory(dir / "folder.icc");
    writeFile(dir / "locked.icc", profileWithVcgt(linearVcgt()));
    // Takes away the owner's right to read as well, which is what makes the tool's own open fail.
    fs::permissions(dir / "locked.icc", fs::perms::none);
    const std::string open = ": Could not open the selected Profile file! (";
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"absent.icc", p("absent.icc") + open + "No such file or directory)\n"},
        {"folder.icc", p("folder.icc") + open + "Is a directory)\n"},
        {"junk.icc", p("junk.icc") + open + "not an ICC profile: no 'acsp' signature in its header)\n"},
        {"locked.icc", p("locked.icc") + open + "Permission denied)\n"},
    };
    for (const auto& c : cases) {
        CliRun r;
#ifdef _WIN32
        // Windows has no permission bits that stop its owner reading a file.
        if (std::string(c.name) == "locked.icc")
            continue;
#else
        // Permission bits do not stop root, so under root a plain run would load the profile and
        // the case would fail.
        if (std::string(c.name) == "locked.icc" && ::geteuid() == 0) {
            // Root reads any file; the tool runs as nobody to meet the refusal.
            fs::permissions(dir.path(), fs::perms(0755));
            // With the folder passable for others, the refusal met here is the file's own and not
            // the folder's.
            r = asNobody({"show", p(c.name)});
        } else
#endif
        {
            r = cli({"show", p(c.name)});
        }
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, ExportInUtf8)
{
    const CliRun utf16 = cli({"export", p("Display 1.icc"), "-"});
    const CliRun utf8 = cli({"export", "--encoding", "utf-8", p("Display 1.icc"), "-"});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    // Twice the size, and below byte i of the one equals byte 2 * i of the other: UTF-16LE puts
    // the low byte first, and for ASCII that is the UTF-8 byte itself.
    ASSERT_EQ(utf8.out.size() * 2, utf16.out.size());
    for (std::size_t i = 0; i < utf8.out.size(); ++i)
        ASSERT_EQ(utf8.out[i], utf16.out[2 * i]) << i;
    // Naming the default encoding must change nothing.
    EXPECT_EQ(cli({"export", "--encoding", "utf-16le", p("Display 1.icc"), "-"}).out, utf16.out);

    fs::create_directory(dir / "out");
    ASSERT_EQ(cli({"export", "--encoding", "utf-8", "--to", p("out"), p("Display 1.icc")}).status, 0);
    // The encoding has to reach the files of a folder export as well, not just standard output.
    EXPECT_EQ(str(readFile(dir / "out" / "VCGT_values_Display 1.csv")), utf8.out);
}

TEST_F(Cli, HelpAndVersion)
{
    EXPECT_EQ(cli({"--version"}).out, "rampolo-cli 1.2.0.0\n");
    const CliRun help = cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: rampolo-cli show [--json] PROFILE\n", 0), 0u);
    EXPECT_NE(help.out.find("  or:  rampolo-cli export [--encoding E] [--format F] --to DIR PROFILE...\n"),
              std::string::npos);
    EXPECT_EQ(cli({"-h"}).out, help.out);
    EXPECT_EQ(cli({"help"}).out, help.out);
    const CliRun all = cli({"--help-all"});
    // The full help must open with the same forms as the short one, so the two are compared up to
    // the short one's options.
    EXPECT_EQ(all.out.rfind(help.out.substr(0, help.out.find("Options:")), 0), 0u);
    // The list of commands, and each command's own help: its forms first,
    // then its options.
    const struct {
        const char* command;
        // An option as it stands at the start of its line in the command's help, spaces included,
        // so a mention in running text does not count.
        const char* option;
    } commands[] = {
        {"show", "\n  --output NAME  "},   {"export", "\n  --encoding {utf-16le,utf-8}  "},
        {"diff", "\n  --output NAME  "},   {"displays", "\n  --names  "},
        {"verify", "\n  --output NAME  "}, {"apply", "\n  --output NAME  "},
        {"reset", "\n  --output NAME  "},
    };
    for (const auto& c : commands) {
        EXPECT_NE(help.out.find("\n  " + std::string(c.command) + " "), std::string::npos) << c.command;
        const CliRun own = cli({c.command, "--help"});
        EXPECT_EQ(own.status, 0);
        EXPECT_EQ(own.err, "");
        EXPECT_EQ(own.out.rfind("Usage: rampolo-cli " + std::string(c.command) + " ", 0), 0u) << own.out;
        EXPECT_NE(own.out.find(c.option), std::string::npos) << own.out;
        EXPECT_NE(own.out.find("\n  -h, --help "), std::string::npos) << own.out;
        // Both ways of asking for a command's help must give the same text.
        EXPECT_EQ(cli({"help", c.command}).out, own.out);
        EXPECT_NE(all.out.find("\nrampolo-cli " + std::string(c.command) + ":\n"), std::string::npos) << c.command;
    }
    // Help wins over a usage error on the same line, as it does in most tools.
    EXPECT_EQ(cli({"verify", "--help"}).status, 0);
    // The variable that forces a back end, with every name it takes, at the
    // end of both helps (and so in the manual page).
    for (const CliRun* run : {&help, &all}) {
        // The leading line break ties the heading to the start of a line.
        const std::size_t at = run->out.find("\nEnvironment:\n  RAMPOLO_VIDEO_CARD=NAME  ");
        ASSERT_NE(at, std::string::npos) << run->out;
        // Cuts out this paragraph alone, up to the next blank line, so a name found elsewhere in
        // the help does not count. With no blank line after it, find gives npos and the rest of
        // the text is taken.
        const std::string paragraph = run->out.substr(at, run->out.find("\n\n", at + 1) - at);
        // Goes through the tool's own table, so a back end added there without a word in the help
        // fails here. The space in front keeps a name from matching the tail of a longer word.
        for (const display::Backend& backend : display::backends())
            EXPECT_NE(paragraph.find(std::string(" ") + backend.name), std::string::npos) << backend.name;
    }
}

// An error of the same kind as `Kind` that says something else.
template <typename Kind>
std::unique_ptr<CLI::Error> inOtherWords()
{
    // Returned as the base class, so one function pointer type serves all the kinds; typeid still
    // finds the real one, since the class has virtual functions.
    return std::make_unique<Kind>("CLI11 put it in other words", 1);
}

// Each kind of failure CLI11 raises, described in the tool's words from the
// parser's state and the error's type alone: the same line for an error of
// that kind whatever it says, so a CLI11 that words its errors differently
// changes nothing, and one that raises another kind for a line fails here.
TEST(CliUsage, EachKindOfParseFailureInTheToolsWords)
{
    using namespace cli_texts;
    CLI::App program("", "tool");
    // Takes the rule for each checked option here and words the failures in the loop below, so it
    // has to live as long as the parser is used.
    UsageProblems problems;
    std::string profile, output, name, pick, file;
    bool json = false, all = false;
    double seconds = 0;
    CLI::App* one = program.add_subcommand("one");
    CLI::App* source = one->add_option_group("source");
    problems.check(*source->add_option("PROFILE", profile), rules::notEmpty);
    problems.check(*source->add_option("--output", output)->type_name("NAME"), rules::notEmpty);
    // Exactly one of the two. None and both raise the same RequiredError, and the expected lines
    // differ only in the count added when both were given.
    source->require_option(1);
    CLI::App* two = program.add_subcommand("two");
    // CLI11 accepts a repeated flag by default; this policy turns the second one into an
    // ArgumentMismatch.
    two->add_flag("--json", json)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    CLI::Option* named = two->add_option("--name", name)->type_name("NAME");
    problems.check(*named, rules::notEmpty);
    // CLI11 makes an exclusion mutual, which is why the case below expects --name to exclude --all
    // although it is declared on --all.
    two->add_flag("--all", all)->excludes(named);
    problems.check(*two->add_option("--pick", pick), rules::oneOf({"a", "b"}));
    problems.check(*two->add_option("--seconds", seconds), rules::number);
    // Required, so the lines that test another mistake in this command mostly end in a file name;
    // without it the missing FILE could be the failure raised.
    two->add_option("FILE", file)->required();

    using Kind = std::unique_ptr<CLI::Error> (*)();
    const struct {
        std::vector<std::string> args;
        // Makes an error of the type CLI11 is expected to raise, with a message of its own.
        Kind kind;
        std::string problem;
    } cases[] = {
        {{"three"}, inOtherWords<CLI::ExtrasError>, std::string(kUnknownCommand) + "three"},
        {{"two", "--yaml", "f"}, inOtherWords<CLI::ExtrasError>, std::string(kUnknownOption) + "--yaml"},
        {{"two", "f", "g"}, inOtherWords<CLI::ExtrasError>, std::string(kUnexpectedArgument) + "g"},
        {{"two"}, inOtherWords<CLI::RequiredError>, "FILE" + std::string(kRequired)},
        {{"one"},
         inOtherWords<CLI::RequiredError>,
         std::string(kOneOfBefore) + "PROFILE,--output" + std::string(kOneOfAfter)},
        {{"one", "p", "--output", "o"},
         inOtherWords<CLI::RequiredError>,
         std::string(kOneOfBefore) + "PROFILE,--output" + std::string(kOneOfAfter) + std::string(kAndBefore) + "2" +
             std::string(kWereGiven)},
        {{"two", "--all", "--name", "x", "f"},
         inOtherWords<CLI::ExcludesError>,
         "--name" + std::string(kExcludes) + "--all"},
        {{"two", "--json", "--json", "f"}, inOtherWords<CLI::ArgumentMismatch>, "--json" + std::string(kGivenTwice)},
        {{"two", "--name", "x", "--name", "y", "f"},
         inOtherWords<CLI::ArgumentMismatch>,
         "--name" + std::string(kGivenTwice)},
        {{"two", "f", "--name"},
         inOtherWords<CLI::ArgumentMismatch>,
         "--name" + std::string(kValueMissingBefore) + "NAME" + std::string(kValueMissingAfter)},
        // A value at the end that is an option's name is that option's value.
        {{"two", "--json", "--json", "--name", "--name", "f"},
         inOtherWords<CLI::ArgumentMismatch>,
         "--json" + std::string(kGivenTwice)},
        {{"one", "--output"},
         inOtherWords<CLI::ArgumentMismatch>,
         "--output" + std::string(kValueMissingBefore) + "NAME" + std::string(kValueMissingAfter)},
        {{"two", "--name", "", "f"}, inOtherWords<CLI::ValidationError>, "--name: " + std::string(kEmptyValue)},
        {{"two", "--pick", "c", "f"}, inOtherWords<CLI::ValidationError>, "--pick: c" + std::string(kNotIn) + "{a,b}"},
        {{"two", "--seconds", "1x", "f"},
         inOtherWords<CLI::ValidationError>,
         "--seconds: 1x" + std::string(kNotANumber)},
        {{"two", "--json=maybe", "f"}, inOtherWords<CLI::ConversionError>, "--json: maybe" + std::string(kNotANumber)},
    };
    for (const auto& c : cases) {
        std::string said;
        // One parser serves all the cases, and the description is drawn from its state, so nothing
        // of the line before may remain.
        program.clear();
        try {
            // CLI11 takes a vector of arguments with the last one first, hence the reversed copy.
            program.parse(std::vector<std::string>(c.args.rbegin(), c.args.rend()));
            // Records that the line was wrongly accepted and lets the remaining cases run.
            ADD_FAILURE() << c.problem << ": parsed";
            continue;
        } catch (const CLI::ParseError& error) {
            const std::vector<CLI::App*> selected = program.get_subcommands();
            // A line such as "three" selects no subcommand, and its failure is then described from
            // the program itself.
            const CLI::App& command = selected.empty() ? program : *selected.front();
            const std::unique_ptr<CLI::Error> reworded = c.kind();
            // Both sides are references to the base class, so typeid compares the types the errors
            // really have. A CLI11 that raises another kind for this line is caught here, before
            // the wording is looked at.
            EXPECT_EQ(typeid(error), typeid(*reworded)) << c.problem << ": " << error.what();
            EXPECT_EQ(problems.describe(command, error, c.args.back()), c.problem);
            // The same line must come from an error with a different message, which shows that
            // CLI11's own words play no part in it.
            EXPECT_EQ(problems.describe(command, *reworded, c.args.back()), c.problem);
        }
    }
}

} // namespace
