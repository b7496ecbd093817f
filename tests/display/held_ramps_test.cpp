// What a keeper tells the session's other programs it holds: read back as
// written, and a file that is not the keeper's own believed in no part.
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "held_ramps.h"

namespace rampolo::display {
namespace {

// Checks that a set of held ramps survives being written to text and parsed back, and that the
// parser refuses damaged text completely with an exact reason. Both tests start from this one
// sample, which has an output for each of four holders. The refusal cases address outputs by
// position and search the written text for particular values, so reordering the outputs or
// changing a number here means changing those cases too.
HeldRamps sample()
{
    HeldRamps held;
    held.pid = 4242;
    held.compositor = "wayland-1";
    VideoRamp ramp = VideoRamp::identity(4);
    // A refusal case replaces the first 60000 in the text and expects a complaint about blue, so
    // this number must not turn up earlier, for instance in pid, red or green.
    ramp.channels[Blue][3] = 60000;
    // Only an output held by Rampolo carries a ramp, and its size must equal the length of each
    // channel, here 4. The parser refuses a file that breaks either rule.
    held.outputs.push_back({"DP-1", RampHolder::Rampolo, 4, ramp});
    held.outputs.push_back({"HDMI-A-1", RampHolder::AnotherProgram, 1024, std::nullopt});
    // A size of 0 is valid, while 1 is refused: the accepted sizes are 0 and 2 to 65536.
    held.outputs.push_back({"HEADLESS-1", RampHolder::AnotherProgramOrNoGamma, 0, std::nullopt});
    held.outputs.push_back({"eDP-1", RampHolder::Nobody, 256, std::nullopt});
    return held;
}

TEST(HeldRamps, ReadBackAsWritten)
{
    const HeldRamps held = sample();
    HeldRamps read;
    std::string reason;
    ASSERT_TRUE(parseHeldRamps(heldRampsText(held), read, reason)) << reason;
    EXPECT_EQ(read.pid, held.pid);
    EXPECT_EQ(read.compositor, held.compositor);
    // Fatal on a mismatch, because the loop indexes both lists by the written one's length and
    // would run past the end of a shorter result.
    ASSERT_EQ(read.outputs.size(), held.outputs.size());
    for (std::size_t i = 0; i < held.outputs.size(); ++i) {
        EXPECT_EQ(read.outputs[i].name, held.outputs[i].name);
        EXPECT_EQ(read.outputs[i].holder, held.outputs[i].holder);
        EXPECT_EQ(read.outputs[i].rampSize, held.outputs[i].rampSize);
        // For the three outputs without a ramp this checks that the optional comes back empty, not
        // as a ramp with no values.
        EXPECT_EQ(read.outputs[i].ramp, held.outputs[i].ramp);
    }
    ASSERT_NE(read.find("eDP-1"), nullptr);
    EXPECT_EQ(read.find("DP-2"), nullptr);
}

// Each with the reason it is refused. Members missing or of another kind are
// the cases a reader that trusts the file would read past the end for.
TEST(HeldRamps, AFileThatIsNotAKeepersIsRefusedWholeWithTheReason)
{
    const std::string good = heldRampsText(sample());
    // Replaces the first match only, in text written without spaces after colons: "entries":4 hits
    // DP-1 and "entries":1024 hits HDMI-A-1. If the writer's spelling changes, the search fails
    // the test here instead of leaving a case that silently tests the unchanged text.
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Edits the parsed structure, for removing members or changing their kind. The ordered type
    // keeps the remaining members in the order they were written.
    auto edited = [&](const std::function<void(nlohmann::ordered_json&)>& edit) {
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(good);
        edit(json);
        return json.dump();
    };
    using Json = nlohmann::ordered_json;
    const struct {
        const char* name;
        std::string text;
        // Compared in full, so the parser's wording is fixed by this table. Reasons count outputs
        // from one while the edits index from zero: damaging outputs[2] is reported as "output 3".
        std::string reason;
    } cases[] = {
        {"not JSON", "{\"pid\":", "it is not JSON"},
        {"cut short", good.substr(0, good.size() / 2), "it is not JSON"},
        {"a list, not an object", "[]", "it is not a JSON object"},
        {"no process", edited([](Json& j) { j.erase("pid"); }), "it has no \"pid\" that is a whole number"},
        {"a process that is a string", changed("\"pid\":4242", "\"pid\":\"4242\""),
         "it has no \"pid\" that is a whole number"},
        {"no compositor", edited([](Json& j) { j.erase("compositor"); }), "it has no \"compositor\" that is a string"},
        {"outputs that are not a list", edited([](Json& j) { j["outputs"] = Json::object(); }),
         "it has no \"outputs\" that is a list"},
        {"an output that is not an object", edited([](Json& j) { j["outputs"][2] = "HEADLESS-1"; }),
         "output 3 is not an object"},
        {"an output without a name", edited([](Json& j) { j["outputs"][0].erase("name"); }),
         "output 1 has no \"name\" that is a string"},
        {"an output without a holder", edited([](Json& j) { j["outputs"][1].erase("holder"); }),
         "output 2 (HDMI-A-1) has no \"holder\" that is a string"},
        {"an output without a size", edited([](Json& j) { j["outputs"][3].erase("entries"); }),
         "output 4 (eDP-1) has no \"entries\" that is a whole number"},
        {"a size that is a fraction", changed("\"entries\":1024", "\"entries\":1024.5"),
         "output 2 (HDMI-A-1) has no \"entries\" that is a whole number"},
        {"a ramp shorter than its size", changed("\"entries\":4", "\"entries\":5"),
         "output 1 (DP-1) has no red channel of 5 values"},
        {"a ramp without its green channel", edited([](Json& j) { j["outputs"][0]["ramp"].erase("green"); }),
         "output 1 (DP-1) has no green channel of 4 values"},
        {"a channel that is a number", edited([](Json& j) { j["outputs"][0]["ramp"]["blue"] = 4; }),
         "output 1 (DP-1) has no blue channel of 4 values"},
        {"a ramp that is a list", edited([](Json& j) { j["outputs"][0]["ramp"] = Json::array({1, 2}); }),
         "output 1 (DP-1) has a ramp that is not an object"},
        {"a size no ramp has", changed("\"entries\":1024", "\"entries\":1"),
         "output 2 (HDMI-A-1) has 1 entries: a ramp has 0 or 2 to 65536"},
        {"a size beyond 16 bits", changed("\"entries\":1024", "\"entries\":65537"),
         "output 2 (HDMI-A-1) has 65537 entries: a ramp has 0 or 2 to 65536"},
        {"a value beyond 16 bits", changed("60000", "65536"),
         "output 1 (DP-1) has a blue value that is not a whole number from 0 to 65535"},
        {"a negative value", changed("60000", "-1"),
         "output 1 (DP-1) has a blue value that is not a whole number from 0 to 65535"},
        {"a value that is a string", changed("60000", "\"60000\""),
         "output 1 (DP-1) has a blue value that is not a whole number from 0 to 65535"},
        {"a holder nobody knows", changed("\"another program\"", "\"a friend\""),
         "output 2 (HDMI-A-1) names a holder nobody knows: \"a friend\""},
        {"held by Rampolo without a ramp",
         changed("\"holder\":\"rampolo\",\"entries\":4,\"ramp\":{", "\"holder\":\"rampolo\",\"entries\":4,\"ramp\":null,\"x\":{"),
         "output 1 (DP-1) is held by Rampolo but has no ramp"},
        {"a ramp someone else holds", changed("\"holder\":\"rampolo\"", "\"holder\":\"nobody\""),
         "output 1 (DP-1) has a ramp but is not held by Rampolo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so nothing left by an earlier one can affect the checks below.
        HeldRamps read;
        std::string reason;
        EXPECT_FALSE(parseHeldRamps(c.text, read, reason));
        EXPECT_EQ(reason, c.reason);
        // Must hold even when the fault comes late: with the size missing from output 4, the pid
        // and three outputs before it are good, yet none may reach the caller.
        EXPECT_TRUE(read.outputs.empty());
        EXPECT_EQ(read.pid, 0);
    }
}

} // namespace
} // namespace rampolo::display
