/*
 * Chooses the video card back end from a constant table whose order is the order of preference. A
 * name in RAMPOLO_VIDEO_CARD leads straight to that entry's opener. Otherwise the entries that
 * serve the session are opened in turn until one yields a card, and the reasons of those that
 * failed are joined into one text.
 */
#include "backend_table.h"

#include <cstdlib>

#include "no_video_card.h"
#ifdef _WIN32
#include "windows_gdi.h"
#else
#include "gnome_display_config.h"
#include "wlroots_module.h"
#include "x11_randr.h"
#endif

namespace rampolo::display {

namespace {

// A Wayland compositor owns the ramps; Xwayland's DISPLAY would only refuse,
// so the compositor's back ends are asked first where they answer: wlroots'
// protocol, then GNOME's D-Bus interface.
constexpr Backend kBackends[] = {
#ifdef _WIN32
    {"windows", &windowsServes, &openWindowsVideoCard},
#else
    {"wlroots", &wlrootsSessionServes, &openWlrootsModule},
    {"gnome", &gnomeServes, &openGnomeVideoCard},
    {"x11", &x11Serves, &openX11VideoCard},
#endif
    {"none", &noVideoCardServes, &openNoVideoCard},
};

} // namespace

std::span<const Backend> backends() { return kBackends; }

std::unique_ptr<VideoCard> openVideoCard(std::string& reason)
{
    if (const char* forced = std::getenv("RAMPOLO_VIDEO_CARD"); forced && *forced) {
        std::string choices;
        for (const Backend& b : backends()) {
            // The string_view makes this a comparison of characters, not of pointers. A forced
            // back end is opened without asking serves(), and its failure is final: no other entry
            // is tried.
            if (b.name == std::string_view(forced))
                return b.open(reason);
            choices += (choices.empty() ? "" : ", ") + std::string(b.name);
        }
        reason = "RAMPOLO_VIDEO_CARD names no back end " + std::string(forced) + " (the choices: " + choices + ")";
        return nullptr;
    }
    std::string reasons;
    for (const Backend& b : backends()) {
        if (!b.serves())
            continue;
        std::string why;
        if (std::unique_ptr<VideoCard> card = b.open(why))
            return card;
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    reason = reasons.empty() ? "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)" : reasons;
    return nullptr;
}

} // namespace rampolo::display
