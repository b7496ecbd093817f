#include "x11_output_edid.h"

#include <cstdlib>
#include <memory>
#include <xcb/randr.h>

namespace rampolo::testing {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

bool setOutputEdid(xcb_connection_t* c, const std::string& outputName, const std::vector<std::uint8_t>& edid,
                   std::string& reason)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 4, "EDID"), nullptr),
                                        &std::free);
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr),
        &std::free);
    if (!atom || !resources) {
        reason = "the X server did not answer";
        return false;
    }
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    for (int k = 0; k < xcb_randr_get_screen_resources_current_outputs_length(resources.get()); ++k) {
        Reply<xcb_randr_get_output_info_reply_t> info(
            xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, outputs[k], 0), nullptr), &std::free);
        if (!info)
            continue;
        const std::string name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                               static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        if (name != outputName)
            continue;
        const xcb_void_cookie_t done = edid.empty()
                                           ? xcb_randr_delete_output_property_checked(c, outputs[k], atom->atom)
                                           : xcb_randr_change_output_property_checked(
                                                 c, outputs[k], atom->atom, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                                 static_cast<std::uint32_t>(edid.size()), edid.data());
        Reply<xcb_generic_error_t> error(xcb_request_check(c, done), &std::free);
        // Removing a property an output does not have is refused, and harmless.
        if (error && !edid.empty()) {
            reason = "the server refused the EDID of " + outputName;
            return false;
        }
        return true;
    }
    reason = "the server has no output " + outputName;
    return false;
}

} // namespace rampolo::testing
