// What a keeper tells the session's other programs it holds: read back as
// written, and a file that is not the keeper's own believed in no part.
#include <gtest/gtest.h>

#include "held_ramps.h"

namespace rampolo::display {
namespace {

HeldRamps sample()
{
    HeldRamps held;
    held.pid = 4242;
    held.compositor = "wayland-1";
    VideoRamp ramp = VideoRamp::identity(4);
    ramp.channels[Blue][3] = 60000;
    held.outputs.push_back({"DP-1", RampHolder::Rampolo, 4, ramp});
    held.outputs.push_back({"HDMI-A-1", RampHolder::AnotherProgram, 1024, std::nullopt});
    held.outputs.push_back({"HEADLESS-1", RampHolder::AnotherProgramOrNoGamma, 0, std::nullopt});
    held.outputs.push_back({"eDP-1", RampHolder::Nobody, 256, std::nullopt});
    return held;
}

TEST(HeldRamps, ReadBackAsWritten)
{
    const HeldRamps held = sample();
    HeldRamps read;
    ASSERT_TRUE(parseHeldRamps(heldRampsText(held), read));
    EXPECT_EQ(read.pid, held.pid);
    EXPECT_EQ(read.compositor, held.compositor);
    ASSERT_EQ(read.outputs.size(), held.outputs.size());
    for (std::size_t i = 0; i < held.outputs.size(); ++i) {
        EXPECT_EQ(read.outputs[i].name, held.outputs[i].name);
        EXPECT_EQ(read.outputs[i].holder, held.outputs[i].holder);
        EXPECT_EQ(read.outputs[i].rampSize, held.outputs[i].rampSize);
        EXPECT_EQ(read.outputs[i].ramp, held.outputs[i].ramp);
    }
    ASSERT_NE(read.find("eDP-1"), nullptr);
    EXPECT_EQ(read.find("DP-2"), nullptr);
}

TEST(HeldRamps, AFileThatIsNotAKeepersIsRefusedWhole)
{
    const std::string good = heldRampsText(sample());
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"pid\":"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a ramp shorter than its size", changed("\"entries\":4", "\"entries\":5")},
        {"a size no ramp has", changed("\"entries\":1024", "\"entries\":1")},
        {"a size beyond 16 bits", changed("\"entries\":1024", "\"entries\":65537")},
        {"a value beyond 16 bits", changed("60000", "65536")},
        {"a negative value", changed("60000", "-1")},
        {"a holder nobody knows", changed("\"another program\"", "\"a friend\"")},
        {"held by Rampolo without a ramp", changed("\"holder\":\"rampolo\",\"entries\":4,\"ramp\":{",
                                                   "\"holder\":\"rampolo\",\"entries\":4,\"ramp\":null,\"x\":{")},
        {"a ramp someone else holds", changed("\"holder\":\"rampolo\"", "\"holder\":\"nobody\"")},
        {"no process", changed("\"pid\":4242", "\"pid\":\"4242\"")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        HeldRamps read;
        EXPECT_FALSE(parseHeldRamps(text, read));
        EXPECT_TRUE(read.outputs.empty());
    }
}

} // namespace
} // namespace rampolo::display
