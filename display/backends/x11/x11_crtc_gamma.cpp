/*
 * Copies gamma ramps between RandR and VideoRamp, checking sizes in both directions before any
 * entry is used. Both server calls lean on X11Answers for the time limit, and a failure comes back
 * as false with the reason filled in.
 */
#include "x11_crtc_gamma.h"

namespace rampolo::display {

bool rampFromReply(const xcb_randr_get_crtc_gamma_reply_t& gamma, VideoRamp& ramp, std::string& reason)
{
    const int n = gamma.size;
    // The copy below takes n entries from each channel, so all three lengths must equal n first.
    // Sizes 0 and 1 are refused as well.
    if (n < 2 || xcb_randr_get_crtc_gamma_red_length(&gamma) != n ||
        xcb_randr_get_crtc_gamma_green_length(&gamma) != n || xcb_randr_get_crtc_gamma_blue_length(&gamma) != n) {
        reason = "the X server sent a ramp of " + std::to_string(n) + " entries with channels of other lengths";
        return false;
    }
    const std::uint16_t* channels[] = {xcb_randr_get_crtc_gamma_red(&gamma), xcb_randr_get_crtc_gamma_green(&gamma),
                                       xcb_randr_get_crtc_gamma_blue(&gamma)};
    // Channel values index this array, so its order has to stay that of Red, Green and Blue.
    for (const Channel c : kChannels)
        ramp.channels[c].assign(channels[c], channels[c] + n);
    return true;
}

bool readCrtcRamp(xcb_connection_t* connection, X11Answers& answers, xcb_randr_crtc_t crtc, VideoRamp& ramp,
                  std::string& reason)
{
    Reply<xcb_randr_get_crtc_gamma_reply_t> gamma = answers.await<xcb_randr_get_crtc_gamma_reply_t>(
        xcb_randr_get_crtc_gamma(connection, crtc).sequence, "RRGetCrtcGamma", reason);
    return gamma && rampFromReply(*gamma, ramp, reason);
}

bool writeCrtcRamp(xcb_connection_t* connection, X11Answers& answers, xcb_randr_crtc_t crtc, int size,
                   const VideoRamp& ramp, std::string& reason)
{
    if (!ramp.valid() || ramp.size() != size) {
        reason = "a ramp of " + std::to_string(ramp.size()) + " entries for an output of " + std::to_string(size);
        return false;
    }
    const xcb_void_cookie_t cookie = xcb_randr_set_crtc_gamma_checked(
        connection, crtc, static_cast<std::uint16_t>(ramp.size()), ramp.channels[Red].data(),
        ramp.channels[Green].data(), ramp.channels[Blue].data());
    // xcb_request_check would wait without limit by itself. Once settle succeeds, the outcome of
    // the checked request has already arrived and the call returns at once.
    if (!answers.settle(reason))
        return false;
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        reason = x11ErrorText(error, "RRSetCrtcGamma");
        std::free(error);
        return false;
    }
    return true;
}

} // namespace rampolo::display
