/*
 * Answers the VideoCard interface without touching a display: listing succeeds with nothing in it,
 * while reading or writing a ramp fails with a reason that names the output asked for.
 */
#include "no_video_card.h"

namespace rampolo::display {

namespace {

class NoVideoCard : public VideoCard {
public:
    std::string description() const override { return "no video card (RAMPOLO_VIDEO_CARD=none)"; }
    std::optional<std::string> loadRefusal() const override { return std::string("there is no video card"); }
    bool outputs(std::vector<Output>& outputs, std::string&) override
    {
        // Having no outputs counts as success here, unlike on the Windows card, which fails when
        // it finds none; clearing drops whatever the caller's vector held.
        outputs.clear();
        return true;
    }
    bool readRamp(const Output& output, VideoRamp&, std::string& reason) override
    {
        reason = "there is no video card to hold a ramp for " + output.name;
        return false;
    }
    bool writeRamp(const Output& output, const VideoRamp&, std::string& reason) override
    {
        reason = "there is no video card to hold a ramp for " + output.name;
        return false;
    }
    std::optional<AssignedProfile> assignedProfile(const Output&) override { return std::nullopt; }
};

} // namespace

bool noVideoCardServes() { return false; }

std::unique_ptr<VideoCard> openNoVideoCard(std::string&) { return std::make_unique<NoVideoCard>(); }

} // namespace rampolo::display
