#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "video_ramp.h"

namespace rampolo::display {

// Who holds an output's ramp, where a ramp lasts only while the program that
// set it runs and one program at a time may hold it (wlroots' compositors).
// Back ends whose ramps stay in the card say nothing.
enum class RampHolder {
    Unsaid,
    Nobody,         // the compositor's own ramp is in use
    Rampolo,        // this program set it and holds it
    AnotherProgram, // a night-light tool, a calibration loader...
    // Refused at once: the protocol does not say whether another program
    // holds it or the output has no gamma ramp at all.
    AnotherProgramOrNoGamma,
};

// "held by Rampolo", ...; empty for Unsaid.
constexpr const char* rampHolderText(RampHolder holder)
{
    switch (holder) {
    case RampHolder::Nobody:
        return "not held";
    case RampHolder::Rampolo:
        return "held by Rampolo";
    case RampHolder::AnotherProgram:
        return "held by another program";
    case RampHolder::AnotherProgramOrNoGamma:
        return "held by another program, or no gamma here";
    case RampHolder::Unsaid:
        break;
    }
    return "";
}

// What the X11 back end says when the X server is connected but does not
// answer in time (stopped, or a hung driver): it may answer later.
inline constexpr const char* kX11NoAnswer = "the X server does not answer";

// One connected output of the video card.
struct Output {
    std::string name;
    // The back end's own handle for what drives the output (a CRTC on X11
    // and GNOME, a device index on Windows): outputs with the same handle
    // share one ramp. Nothing else may read meaning into it.
    std::uint64_t id = 0;
    int rampSize = 0;
    // Other connected outputs driven by the same CRTC: they share its ramp.
    std::vector<std::string> sharing;
    // Connected but switched off: nothing drives it, it has no ramp.
    bool switchedOff = false;
    // The monitor plugged into the output (monitor_identity.h): its model's
    // name from its EDID (empty when it names none), an id that follows it
    // from port to port ("edid:DEL40F4-4C4E3031", or "output:NAME" when it
    // has no usable EDID) and then why not ("the monitor gives no EDID").
    std::string monitorName = {};
    std::string monitorId = {};
    std::string monitorProblem = {};
    // What tells the monitor from others of its model: the serial text its
    // EDID gives, else its serial number; empty when it gives neither.
    std::string monitorSerial = {};
    RampHolder holder = RampHolder::Unsaid;
};

// The profile a desktop assigns to an output, and where it was found.
struct AssignedProfile {
    std::string source;              // "RandR output property _ICC_PROFILE", "colord", ...
    std::string path;                // the file, when the source names one
    std::vector<std::uint8_t> bytes; // the profile itself, when the source holds it
    bool screenLevel = false;        // for the whole X screen, not this output alone
};

// A way to reach the ramps the video card has loaded: one back end per
// window system (listed in backend_table.cpp), each reporting failures with
// their reason, never printing them.
class VideoCard {
public:
    virtual ~VideoCard() = default;

    // "X11 (RandR 1.6) on :0", "GNOME (Mutter DisplayConfig)".
    virtual std::string description() const = 0;
    // Why loading is refused here, or nothing when it is allowed.
    virtual std::optional<std::string> loadRefusal() const = 0;
    // What a person loading a ramp here should know beyond success (how
    // long it lasts), or nothing.
    virtual std::optional<std::string> loadNote() const { return std::nullopt; }
    // Whether the ramps this program loads last only while it runs (a
    // wlroots compositor drops them when its connection ends, however it
    // ends), rather than staying in the card after it.
    virtual bool rampsDieWithUs() const { return false; }

    // Every connected output, switched-off ones included.
    virtual bool outputs(std::vector<Output>& outputs, std::string& reason) = 0;
    // The same outputs where only their names and monitors are needed: no
    // ramp is asked for (where asking takes an output from the program
    // holding it, wlroots 0.15, nothing is taken). Ramp sizes and holders
    // may be unknown.
    virtual bool outputsByName(std::vector<Output>& outputs, std::string& reason)
    {
        return this->outputs(outputs, reason);
    }
    virtual bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) = 0;
    // Sets the ramp, which must have the output's ramp size.
    virtual bool writeRamp(const Output& output, const VideoRamp& ramp, std::string& reason) = 0;
    virtual std::optional<AssignedProfile> assignedProfile(const Output& output) = 0;
    // Every profile the desktop gives the output, one from each place it
    // is looked for where there are several (the first is assignedProfile's):
    // for a keeper that notices another program installing one in any of
    // them, though a place before it hides it.
    virtual std::vector<AssignedProfile> assignedProfiles(const Output& output)
    {
        std::optional<AssignedProfile> profile = assignedProfile(output);
        return profile ? std::vector<AssignedProfile>{std::move(*profile)} : std::vector<AssignedProfile>{};
    }

    // Whether the desktop itself keeps each monitor's assigned calibration
    // loaded (GNOME's compositor does), so that a keeper has nothing to do.
    virtual bool keepsCalibrationItself() const { return false; }

    // For a program that keeps ramps loaded (keeper.h). A descriptor that
    // turns readable when the back end has news of its outputs, or -1 when
    // it sends none (the keeper then relies on its interval).
    virtual int eventDescriptor() { return -1; }
    // Takes what arrived on it: `changed` when outputs, their configuration
    // or their assigned profiles may have changed. False with the reason when
    // the display server went away.
    virtual bool takeEvents(bool& changed, std::string& lost)
    {
        (void)lost;
        changed = false;
        return true;
    }
    // After takeEvents said `changed`: whether outputs were reconfigured
    // (plugged, switched on or off, moved), which loses their ramps, rather
    // than only a property set.
    virtual bool eventsReconfigured() const { return true; }
    // Called by a keeper: where only the program holding a ramp can read
    // it, and another asking for the output could take it away, tells the
    // session's other programs what this one holds (held_ramps.h).
    virtual void shareHeldRamps() {}
    // Where one program at a time holds an output (Output::holder says
    // who): asks for `output` again at the next listing, though another
    // program held it when last asked. The back end never asks again on
    // its own; when to is the keeper's back-off to decide (keeper.h).
    virtual void askAgain(const Output& output) { (void)output; }

    // After a failure: false when the display server did not answer in
    // time but is still connected (stopped, or a hung driver), so it may
    // answer later; true when it answers or has gone for good.
    virtual bool answering() const { return true; }

    // Makes each profile in `kept` its output's profile where the desktop's
    // colour-managed programs look for it, and takes away what this program
    // published earlier for any other output (or for the same output before
    // its monitor changed), so what is published is always what is kept
    // now; an empty list withdraws everything it published. A profile
    // another program published is left as it is. True where there is no
    // such place.
    struct Publication {
        std::string output;
        std::span<const std::uint8_t> profile;
    };
    virtual bool publishProfiles(const std::vector<Publication>& kept, std::string& reason)
    {
        (void)kept, (void)reason;
        return true;
    }
};

} // namespace rampolo::display
