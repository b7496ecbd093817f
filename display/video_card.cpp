/*
 * Chooses the ramp back end for the session the process runs in, and loads ramps by writing,
 * reading back and comparing. A failure at any step comes back as a reason for the caller to show,
 * and a ramp the card altered counts as one although it stays loaded.
 */
#include "video_card.h"

#include <cstdlib>
#include <string>

#include "comparison.h"
#ifdef _WIN32
#include "windows_gdi.h"
#else
#include "gnome_display_config.h"
#include "x11_randr.h"
#endif

namespace rampolo::display {

std::unique_ptr<VideoCard> openVideoCard(std::string& reason)
{
#ifdef _WIN32
    return openWindowsVideoCard(reason);
#else
    // On a Wayland session the compositor owns the ramps; Xwayland's DISPLAY
    // would only refuse.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // A variable that is set but empty counts as unset; either one is enough to choose GNOME's
    // back end.
    if ((wayland && *wayland) || (session && std::string(session) == "wayland"))
        return openGnomeVideoCard(reason);
    return openX11VideoCard(nullptr, reason);
#endif
}

bool loadAndCheck(VideoCard& card, const Output& output, const VideoRamp& ramp, std::string& reason)
{
    if (!card.writeRamp(output, ramp, reason))
        return false;
    VideoRamp back;
    if (!card.readRamp(output, back, reason))
        return false;
    const Comparison c = compare(ramp, back);
    if (c.verdict != Verdict::Identical) {
        reason = "the video card kept another ramp (" + verdictText(c) + ")";
        return false;
    }
    return true;
}

} // namespace rampolo::display
