// The store of which profile each monitor keeps: written durably as JSON,
// read back exactly, and refused with its reason when it is not such JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "monitor_assignments.h"

namespace rampolo::display {
namespace {

namespace fs = std::filesystem;

// A folder on disk that lives as long as the object: the constructor makes it and the destructor
// removes it with its contents, also when an ASSERT returns early from the test. Keep it as a
// local for the whole test and don't copy it, since each copy would remove the same folder when it
// ends.
class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the random number
    // separates folders made within one process, so a test starts with nothing left by another.
    TempFolder()
        : path_(fs::temp_directory_path() /
                ("rampolo-assignments-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device{}())))
    {
        fs::create_directories(path_);
    }
    // remove_all deletes a symbolic link itself and does not follow it, so a link made inside the
    // folder doesn't lead the removal elsewhere.
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Builds the parts of an Output that the store takes in: the id becomes the key of the entry, the
// output's name its "lastOutput" and the monitor's name its "name".
Output monitor(const std::string& output, const std::string& id, const std::string& name)
{
    Output o;
    o.name = output;
    o.monitorId = id;
    o.monitorName = name;
    return o;
}

// Reads in binary so that bytes compare exactly. A file that can't be opened gives an empty
// string, which then fails the caller's comparison.
std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that ends with the statement, so the text is flushed and the file
// closed before the caller goes on. It makes no folders: the parent must exist.
void writeText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(MonitorAssignments, RoundTripThroughTheFile)
{
    TempFolder folder;
    // The folder of the store does not exist yet: writing makes it.
    const fs::path file = folder.path() / "config" / "rampolo" / "assignments.json";
    MonitorAssignments store;
    std::string reason;
    ASSERT_TRUE(store.set(monitor("DP-1", "edid:DEL40F4-4C4E3031", "DELL U2415"), "/icc/dell.icc", reason));
    ASSERT_TRUE(store.set(monitor("HDMI-1", "output:HDMI-1", ""), "/icc/other \"quoted\".icc", reason));
    ASSERT_TRUE(writeAssignments(file, store, reason)) << reason;

    // The whole text is compared, so indentation, the order of members and the final newline are
    // part of the format. Inside the raw string the backslashes are real characters of the file:
    // the quotes given to set() plain are escaped on writing. A path that is valid UTF-8 gets no
    // "profileBytes" member.
    EXPECT_EQ(fileText(file), R"({
  "monitors": {
    "edid:DEL40F4-4C4E3031": {
      "profile": "/icc/dell.icc",
      "name": "DELL U2415",
      "lastOutput": "DP-1"
    },
    "output:HDMI-1": {
      "profile": "/icc/other \"quoted\".icc",
      "name": "",
      "lastOutput": "HDMI-1"
    }
  }
}
)");
    MonitorAssignments read;
    ASSERT_TRUE(readAssignments(file, read, reason)) << reason;
    ASSERT_EQ(read.all().size(), 2u);
    // find() gives a null pointer for an id that isn't stored, so this is asserted before the
    // members are read.
    const MonitorAssignment* dell = read.find("edid:DEL40F4-4C4E3031");
    ASSERT_TRUE(dell);
    EXPECT_EQ(dell->profile, "/icc/dell.icc");
    EXPECT_EQ(dell->monitorName, "DELL U2415");
    EXPECT_EQ(dell->lastOutput, "DP-1");
    EXPECT_EQ(read.find("output:HDMI-1")->profile, "/icc/other \"quoted\".icc");
    // Equal texts also cover what isn't checked one by one above, such as the empty name of the
    // second monitor.
    EXPECT_EQ(read.text(), store.text());
}

TEST(MonitorAssignments, AMissingFileIsAnEmptyStore)
{
    TempFolder folder;
    MonitorAssignments store;
    std::string reason;
    // The store starts with an entry so that the empty result below shows that reading cleared it,
    // and not that it was empty all along.
    ASSERT_TRUE(store.set(monitor("DP-1", "edid:X", ""), "/a.icc", reason));
    ASSERT_TRUE(readAssignments(folder.path() / "none" / "assignments.json", store, reason)) << reason;
    EXPECT_TRUE(store.all().empty());
}

// A path is stored absolute, from the current folder, and without "." and
// "..", as a person names the file; bytes that are not UTF-8 stay as they are.
TEST(MonitorAssignments, AProfilePathIsStoredAbsoluteAndNormalised)
{
    const fs::path here = fs::current_path();
    // With /work/build as the current folder, "../prof/dell.icc" must be stored as
    // /work/prof/dell.icc.
    const struct {
        fs::path given;
        fs::path stored;
    } cases[] = {
        {"calibrated/today.icc", here / "calibrated" / "today.icc"},
        {"../prof/dell.icc", here.parent_path() / "prof" / "dell.icc"},
        {"./calibrated/./today.icc", here / "calibrated" / "today.icc"},
        {"/home/u/bad/../prof/dell.icc", "/home/u/prof/dell.icc"},
        {"/home/r\xE9mi/old/../\xC0 jour.icc", "/home/r\xE9mi/\xC0 jour.icc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string());
        MonitorAssignments store;
        std::string reason;
        // The paths in these cases need not exist: set() accepts a profile without finding the
        // file.
        ASSERT_TRUE(store.set(monitor("DP-1", "edid:X", ""), c.given, reason));
        // native() compares the strings as stored. Comparing the paths themselves goes element by
        // element and would let a doubled separator pass.
        EXPECT_EQ(store.find("edid:X")->profile.native(), c.stored.lexically_normal().native());
    }
}

#ifndef _WIN32
// "link/../dell.icc" where link is a symbolic link to a folder elsewhere:
// the system opens the file beside the link's target, not one beside the
// link, which taking "link/.." away would name. The file opened is kept.
TEST(MonitorAssignments, ADotDotAfterASymbolicLinkKeepsTheFileTheSystemOpens)
{
    TempFolder folder;
    // The link will lead to real/sub, so "link/.." is real for the system, while dropping the two
    // names gives the temporary folder itself. A dell.icc is put in both places, so a wrong choice
    // still finds a file and shows by its content.
    fs::create_directories(folder.path() / "real" / "sub");
    writeText(folder.path() / "real" / "dell.icc", "opened");
    writeText(folder.path() / "dell.icc", "beside the link");
    fs::create_directory_symlink(folder.path() / "real" / "sub", folder.path() / "link");
    MonitorAssignments store;
    std::string reason;
    ASSERT_TRUE(store.set(monitor("DP-1", "edid:X", ""), folder.path() / "link" / ".." / "dell.icc", reason));
    // The expected path goes through canonical() because the temporary folder may itself be
    // reached through a link, which the stored path has resolved.
    EXPECT_EQ(store.find("edid:X")->profile, fs::canonical(folder.path() / "real" / "dell.icc"));
    EXPECT_EQ(fileText(store.find("edid:X")->profile), "opened");
}
#endif

TEST(MonitorAssignments, APathThatIsNotUtf8IsKeptByteForByte)
{
    TempFolder folder;
    const fs::path file = folder.path() / "assignments.json";
    const fs::path latin1 = "/home/r\xE9mi/\xC0 jour.icc"; // Latin-1 bytes, no UTF-8 sequence
    MonitorAssignments store;
    std::string reason;
    ASSERT_TRUE(store.set(monitor("DP-1", "edid:X", "X"), latin1, reason));
    ASSERT_TRUE(writeAssignments(file, store, reason)) << reason;
    const std::string text = fileText(file);
    // People read the path with U+FFFD for each byte; the bytes are kept in hexadecimal.
    EXPECT_NE(text.find(R"("profile": "/home/r)"
                        "\xEF\xBF\xBD"
                        R"(mi/)"
                        "\xEF\xBF\xBD"
                        R"( jour.icc")"),
              std::string::npos)
        << text;
    // Here 2f is "/", and e9 and c0 are the two bytes that the readable path shows alike as
    // U+FFFD. That form can't be turned back into the original, so reading has to take the path
    // from these digits.
    EXPECT_NE(text.find(R"("profileBytes": "2f686f6d652f72e96d692fc0206a6f75722e696363")"), std::string::npos) << text;
    MonitorAssignments read;
    ASSERT_TRUE(readAssignments(file, read, reason)) << reason;
    // Compared as raw bytes, since the readable path with its replacement characters would be a
    // different file name.
    EXPECT_EQ(read.find("edid:X")->profile.native(), latin1.native());
}

TEST(MonitorAssignments, TwoMonitorsOfOneModelKeepTheirOwnProfiles)
{
    MonitorAssignments store;
    std::string reason;
    // The two monitors share a name and differ in the last digit of their ids, so a store keyed by
    // the name would lose one of the profiles.
    const Output left = monitor("DP-1", "edid:DEL40F4-00000001", "DELL U2415");
    const Output right = monitor("DP-2", "edid:DEL40F4-00000002", "DELL U2415");
    ASSERT_TRUE(store.set(left, "/icc/left.icc", reason));
    ASSERT_TRUE(store.set(right, "/icc/right.icc", reason));
    MonitorAssignments read;
    // Passes through the JSON text without a file, which shows that both entries survive writing
    // and parsing under their own ids.
    ASSERT_TRUE(MonitorAssignments::parse(store.text(), read, reason)) << reason;
    EXPECT_EQ(read.find(left.monitorId)->profile, "/icc/left.icc");
    EXPECT_EQ(read.find(right.monitorId)->profile, "/icc/right.icc");
    // Assigning again replaces only that monitor's profile; removing one
    // leaves the other.
    ASSERT_TRUE(read.set(left, "/icc/left-2.icc", reason));
    EXPECT_EQ(read.find(left.monitorId)->profile, "/icc/left-2.icc");
    // remove() tells whether there was an entry to remove: true the first time, false when
    // repeated.
    EXPECT_TRUE(read.remove(right.monitorId));
    EXPECT_FALSE(read.remove(right.monitorId));
    EXPECT_EQ(read.find(right.monitorId), nullptr);
    EXPECT_EQ(read.find(left.monitorId)->profile, "/icc/left-2.icc");
}

// One text that parse() must refuse. The reason is the exact message without a file name; the test
// adds that prefix itself for the reading from a file.
struct MalformedCase {
    const char* name;
    std::string text;
    const char* reason;
};

// Cases are shown by their names in test output.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

// Byte positions count from 1. The text of "cut_off" is 41 bytes long, so its error is at 42, just
// past the end; in "invalid_utf8_in_a_string" the byte FF is the 21st. The deeply nested arrays
// are valid JSON, so they must be parsed through and refused for their shape. "odd_profile_bytes"
// has a usable "profile" as well, yet the bad "profileBytes" is refused and not passed over.
const MalformedCase kMalformed[] = {
    {"empty_file", "", "not valid JSON (at byte 1)"},
    {"not_json", "profile=/a.icc", "not valid JSON (at byte 1)"},
    {"cut_off", R"({"monitors": {"edid:A": {"profile": "/a.i)", "not valid JSON (at byte 42)"},
    {"invalid_utf8_in_a_string", "{\"monitors\": {\"edid:\xFF\": {}}}", "not valid JSON (at byte 21)"},
    {"deeply_nested", std::string(100000, '[') + std::string(100000, ']'), "no object \"monitors\" in a JSON object"},
    {"an_array", R"([{"profile": "/a.icc"}])", "no object \"monitors\" in a JSON object"},
    {"no_monitors", R"({"monitor": {}})", "no object \"monitors\" in a JSON object"},
    {"monitors_not_an_object", R"({"monitors": ["/a.icc"]})", "no object \"monitors\" in a JSON object"},
    {"monitor_not_an_object", R"({"monitors": {"edid:A": "/a.icc"}})", "monitor \"edid:A\": not an object"},
    {"no_profile", R"({"monitors": {"edid:A": {"name": "A"}}})",
     "monitor \"edid:A\": \"profile\" is missing or not a string"},
    {"profile_not_a_string", R"({"monitors": {"edid:A": {"profile": 7}}})",
     "monitor \"edid:A\": \"profile\" is missing or not a string"},
    {"relative_profile", R"({"monitors": {"edid:A": {"profile": "a.icc"}}})",
     "monitor \"edid:A\": the profile's path is not absolute"},
    {"odd_profile_bytes", R"({"monitors": {"edid:A": {"profile": "/a", "profileBytes": "2f6"}}})",
     "monitor \"edid:A\": \"profileBytes\" is not a string of pairs of hexadecimal digits"},
    {"profile_bytes_not_hexadecimal", R"({"monitors": {"edid:A": {"profileBytes": "2fzz"}}})",
     "monitor \"edid:A\": \"profileBytes\" is not a string of pairs of hexadecimal digits"},
    {"name_not_a_string", R"({"monitors": {"edid:A": {"profile": "/a.icc", "name": null}}})",
     "monitor \"edid:A\": \"name\" is not a string"},
    {"last_output_not_a_string", R"({"monitors": {"edid:A": {"profile": "/a.icc", "lastOutput": 1}}})",
     "monitor \"edid:A\": \"lastOutput\" is not a string"},
};

class MonitorAssignmentsMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Runs once for each entry of kMalformed, first through parse() and then through readAssignments()
// on a file with the same text.
TEST_P(MonitorAssignmentsMalformed, IsRefusedWithItsReasonAndTheStoreKept)
{
    const MalformedCase& c = GetParam();
    MonitorAssignments store;
    std::string reason;
    // An entry from before the failed parse: it must still be there afterwards, with nothing from
    // the refused text beside it.
    ASSERT_TRUE(store.set(monitor("DP-1", "edid:kept", ""), "/kept.icc", reason));
    EXPECT_FALSE(MonitorAssignments::parse(c.text, store, reason));
    EXPECT_EQ(reason, c.reason);
    ASSERT_NE(store.find("edid:kept"), nullptr);
    EXPECT_EQ(store.all().size(), 1u);

    // From a file, the reason names it.
    TempFolder folder;
    const fs::path file = folder.path() / "assignments.json";
    writeText(file, c.text);
    EXPECT_FALSE(readAssignments(file, store, reason));
    EXPECT_EQ(reason, file.string() + ": " + c.reason);
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MonitorAssignments, MonitorAssignmentsMalformed, ::testing::ValuesIn(kMalformed),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MonitorAssignments, AFileThatCannotBeReadIsAnErrorNotAnEmptyStore)
{
    TempFolder folder;
    const fs::path file = folder.path() / "assignments.json";
    // A folder in the file's place exists but can't be read as a file. Were that taken for an
    // empty store, as a missing file is, a later write could replace assignments that were merely
    // unreadable.
    fs::create_directory(file);
    MonitorAssignments store;
    std::string reason;
    EXPECT_FALSE(readAssignments(file, store, reason));
    EXPECT_EQ(reason, file.string() + ": Is a directory");
}

TEST(MonitorAssignments, AStoreThatCannotBeWrittenSaysWhy)
{
    TempFolder folder;
    writeText(folder.path() / "plain", "a file where the folder would be");
    MonitorAssignments store;
    std::string reason;
    // "plain" is a file, so no folder can be made below it. The reason names the folder that
    // failed, plain/rampolo, and not the assignments file.
    EXPECT_FALSE(writeAssignments(folder.path() / "plain" / "rampolo" / "assignments.json", store, reason));
    EXPECT_EQ(reason,
              (folder.path() / "plain" / "rampolo").string() + ": the folder could not be made (Not a directory)");

    // A folder in the file's place: the temporary file is made, the rename refused.
    const fs::path file = folder.path() / "assignments.json";
    // Makes assignments.json itself a folder, with another inside it, so its parent is fine and
    // the failure comes at the last step.
    fs::create_directories(file / "inside");
    EXPECT_FALSE(writeAssignments(file, store, reason));
    EXPECT_EQ(reason, file.string() + ": the file could not be created (Is a directory)");
}

// Puts HOME and XDG_CONFIG_HOME back after a test that changes them, since the environment belongs
// to the whole process and later tests would see the changes.
class AssignmentsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A variable that is unset isn't saved, while one set to an empty value is, so the two
        // states are restored differently. The strings are copied because getenv() points into the
        // environment that the test then changes.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
    }
    void TearDown() override
    {
        // Both are cleared first, so that a variable that was unset before the test, and so has no
        // saved value, ends unset again.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(AssignmentsFile, ComesFromXdgConfigHomeOrHome)
{
    // A null pointer means the variable is unset, and an empty string that it is set but empty.
    // Both must lead to the folder under HOME.
    struct Case {
        const char* xdg;
        const char* home;
        const char* file; // empty: none, with the reason below
    };
    const Case cases[] = {
        {"/cfg", "/home/r", "/cfg/rampolo/assignments.json"},
        {nullptr, "/home/r", "/home/r/.config/rampolo/assignments.json"},
        {"", "/home/r", "/home/r/.config/rampolo/assignments.json"},
        // A relative XDG_CONFIG_HOME is ignored, as the XDG base directories say.
        {"cfg", "/home/r", "/home/r/.config/rampolo/assignments.json"},
        {nullptr, nullptr, ""},
        {"cfg", nullptr, ""},
    };
    for (const Case& c : cases) {
        // Clears what the case before has set; otherwise a case with a null pointer would run with
        // the old value.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        if (c.home)
            setenv("HOME", c.home, 1);
        fs::path file;
        std::string reason;
        const bool found = assignmentsFile(file, reason);
        EXPECT_EQ(found, *c.file != '\0') << c.file;
        // Compares the path when one was found and the reason otherwise. A path that is wrongly
        // missing would pass here with the right reason, so the check of found above is needed
        // too.
        EXPECT_EQ(found ? file.string() : reason,
                  found ? c.file : "neither HOME nor an absolute XDG_CONFIG_HOME is set");
    }
}

} // namespace
} // namespace rampolo::display
