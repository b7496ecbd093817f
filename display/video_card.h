#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "video_ramp.h"

namespace rampolo::display {

// One connected output of the video card and the CRTC that drives it.
struct Output {
    std::string name;
    std::uint32_t crtc = 0;
    int rampSize = 0;
    // Other connected outputs driven by the same CRTC: they share its ramp.
    std::vector<std::string> sharing;
};

// The profile a desktop assigns to an output, and where it was found.
struct AssignedProfile {
    std::string source;              // "RandR output property _ICC_PROFILE", "colord", ...
    std::string path;                // the file, when the source names one
    std::vector<std::uint8_t> bytes; // the profile itself, when the source holds it
    bool screenLevel = false;        // for the whole X screen, not this output alone
};

// A way to reach the ramps the video card has loaded: one back end per
// window system (x11_randr.cpp, gnome_display_config.cpp), each reporting
// failures with their reason, never printing them.
class VideoCard {
public:
    virtual ~VideoCard() = default;

    // "X11 (RandR 1.6) on :0", "GNOME (Mutter DisplayConfig)".
    virtual std::string description() const = 0;
    // Why loading is refused here, or nothing when it is allowed.
    virtual std::optional<std::string> loadRefusal() const = 0;

    virtual bool outputs(std::vector<Output>& outputs, std::string& reason) = 0;
    virtual bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) = 0;
    // Sets the ramp, which must have the output's ramp size.
    virtual bool writeRamp(const Output& output, const VideoRamp& ramp, std::string& reason) = 0;
    virtual std::optional<AssignedProfile> assignedProfile(const Output& output) = 0;
};

// The back end for the session this process runs in: the X server DISPLAY
// names, or GNOME's compositor on Wayland. Null with the reason when the
// video card's calibration cannot be reached here.
std::unique_ptr<VideoCard> openVideoCard(std::string& reason);

// Loads `ramp` into `output` and reads it back: true only when the card
// holds it within 2/65535. A card that quietly keeps another ramp is
// reported as refusing.
bool loadAndCheck(VideoCard& card, const Output& output, const VideoRamp& ramp, std::string& reason);

} // namespace rampolo::display
