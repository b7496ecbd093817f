// rampolo-cli's video-card commands over a card of our own: ramp sizes the
// dummy X driver does not have, cards that refuse, and sessions without one.
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "cli.h"
#include "comparison.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "video_card_commands.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

struct CardRun {
    int status;
    std::string out, err;
};

CardRun cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = runCli(args, out, err);
    return {status, out.str(), err.str()};
}

class VideoCardCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir / "p.icc",
                  profileWithVcgt(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 200 + c); })));
        for (const int size : {1024, 4096, 2})
            card.addOutput("OUT" + std::to_string(size), size);
        setVideoCardOpener([this](std::string&) { return card.open(); });
    }
    void TearDown() override { setVideoCardOpener({}); }

    TempDir dir;
    FakeVideoCard card;
};

TEST_F(VideoCardCli, ApplyAndVerifyAtEveryRampSize)
{
    const CardRun apply = cli({"apply", (dir / "p.icc").string()});
    ASSERT_EQ(apply.status, 0) << apply.err;
    EXPECT_NE(apply.out.find("OUT1024: loaded the calibration of"), std::string::npos);
    EXPECT_NE(apply.out.find("(4096 entries), read back identical"), std::string::npos);
    for (const auto& o : card.list)
        EXPECT_EQ(card.ramps[o.name].size(), o.rampSize) << o.name;
    const CardRun verify = cli({"verify", (dir / "p.icc").string()});
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_NE(verify.out.find("OUT2: identical against"), std::string::npos);
    // The table of a 1024-entry ramp is the profile's own table, within the
    // rounding of two linear interpolations.
    const CardRun shown = cli({"show", "--output", "OUT1024", "--json"});
    ASSERT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("\"form\": {\"type\": \"video card\", \"output\": \"OUT1024\", \"entries\": 1024}"),
              std::string::npos);
    EXPECT_NE(shown.out.find("\"path\": null"), std::string::npos);
}

TEST_F(VideoCardCli, ResetLoadsTheIdentityOfEachSize)
{
    cli({"apply", (dir / "p.icc").string()});
    const CardRun reset = cli({"reset", "--output", "OUT4096"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(card.ramps["OUT4096"], VideoRamp::identity(4096));
    EXPECT_NE(card.ramps["OUT1024"], VideoRamp::identity(1024));
}

TEST_F(VideoCardCli, ACardThatKeepsAnotherRampIsReportedAsRefusing)
{
    card.keepsOldRamp = true;
    const CardRun apply = cli({"apply", (dir / "p.icc").string(), "--output", "OUT1024"});
    EXPECT_EQ(apply.status, 1);
    EXPECT_EQ(apply.err, "OUT1024: could not load the calibration of " + (dir / "p.icc").string() +
                             ": the video card kept another ramp (linear (the calibration is not loaded))\n");
}

TEST_F(VideoCardCli, LoadingRefusedWhereTheCompositorOwnsTheRamps)
{
    card.refusal = "the compositor owns the ramps";
    const CardRun reset = cli({"reset"});
    EXPECT_EQ(reset.status, 1);
    EXPECT_EQ(reset.err, "rampolo-cli: cannot load a ramp here: the compositor owns the ramps\n");
    EXPECT_EQ(card.writes, 0);
}

TEST(VideoCardCliWithoutCard, SaysWhyInOneLine)
{
    setVideoCardOpener([](std::string& reason) -> std::unique_ptr<display::VideoCard> {
        reason = "no X server (DISPLAY is not set)";
        return nullptr;
    });
    for (const auto& args : std::vector<std::vector<std::string>>{{"displays"}, {"reset"}, {"show", "--output", "X"}}) {
        const CardRun r = cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "rampolo-cli: cannot read the video card's calibration here: no X server (DISPLAY is not set)\n");
        EXPECT_EQ(r.out, "");
    }
    setVideoCardOpener({});
}

} // namespace

namespace {

// diff: any two calibrations, each a profile, a .cal file or an output.
TEST_F(VideoCardCli, DiffNamesHowFarApartTwoCalibrationsAre)
{
    auto profile = [&](const char* name, int offset) {
        writeFile(dir / name, profileWithVcgt(standardVcgt([offset](int, int i) {
                      return static_cast<std::uint32_t>(std::min(i * 257 + (i > 0 && i < 255 ? offset : 0), 65535));
                  })));
        return (dir / name).string();
    };
    const std::string linear = profile("linear.icc", 0), near = profile("near.icc", 200),
                      far = profile("far.icc", 3000);
    const std::string cal = (dir / "linear.cal").string();
    ASSERT_EQ(cli({"export", "--format", "cal", linear, cal}).status, 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    } cases[] = {
        {{"diff", linear, cal}, 0, linear + " and " + cal + ": identical, 256 entries"},
        {{"diff", linear, near}, 0, linear + " and " + near + ": within 1/255, 256 entries"},
        {{"diff", linear, far}, 1, linear + " and " + far + ": differs (largest difference 4.6 %), 256 entries"},
        // The output's ramp is 1024 entries long: compared at that size.
        {{"diff", cal, "--output", "OUT1024"}, 0, cal + " and output OUT1024: identical, 1024 entries"},
        {{"diff", "--output", "OUT4096", "--output", "OUT2"},
         0,
         "output OUT4096 and output OUT2: identical, 256 entries"},
    };
    for (const auto& c : cases) {
        const CardRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine);
    }
    const CardRun json = cli({"diff", "--json", linear, far});
    EXPECT_NE(json.out.find("\"verdict\": \"differs\""), std::string::npos);
    EXPECT_NE(json.out.find("\"red\": {\"largest\": 3000, \"index\": 1,"), std::string::npos) << json.out;
    EXPECT_EQ(cli({"diff", linear}).status, 2);
    EXPECT_EQ(cli({"diff", linear, (dir / "absent.cal").string()}).status, 1);
}

} // namespace
