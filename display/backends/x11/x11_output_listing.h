#pragma once

#include <map>
#include <string>
#include <vector>
#include <xcb/randr.h>

#include "video_card.h"
#include "x11_answers.h"

namespace rampolo::display {

// One listing of RandR's connected outputs, with what later requests need.
struct X11Listing {
    std::vector<Output> outputs;
    std::map<std::string, xcb_randr_output_t> outputIds; // every connected output's, by name
    // The switched-on outputs in the order listed: "ICC Profiles in X"
    // numbers the root window's profiles so.
    std::map<std::string, int> outputOrder;
    // Each CRTC's ramp, fetched with the listing for its first read.
    std::map<xcb_randr_crtc_t, Reply<xcb_randr_get_crtc_gamma_reply_t>> ramps;
};

// Lists the outputs of the screen `resources` (a request already sent)
// describes, naming their monitors from their EDIDs (`edidAtom`, or none)
// and sizing their ramps. Every request goes out before any answer is
// awaited: one round trip to the server for all outputs, one for all their
// ramps. False with the reason when the server went away or fell silent.
bool listX11Outputs(xcb_connection_t* connection, X11Answers& answers,
                    xcb_randr_get_screen_resources_current_cookie_t resources, xcb_atom_t edidAtom, X11Listing& listing,
                    std::string& reason);

} // namespace rampolo::display
