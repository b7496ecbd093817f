// Prints an output's RandR property as the decimal list of its bytes, as
// xprop prints a window's (xrandr --props cuts long ones short); nothing
// when the output has no such property.
// Usage: output_property OUTPUT PROPERTY
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/randr.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(argv[2])), argv[2]), nullptr);
    xcb_randr_get_screen_resources_current_reply_t* resources =
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    if (!atom || !resources) {
        std::free(atom);
        std::free(resources);
        xcb_disconnect(c);
        return 1;
    }
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    for (int k = 0; k < xcb_randr_get_screen_resources_current_outputs_length(resources); ++k) {
        xcb_randr_get_output_info_reply_t* info =
            xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, outputs[k], XCB_CURRENT_TIME), nullptr);
        if (!info)
            continue;
        const std::string name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                               static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info)));
        std::free(info);
        if (name != argv[1] || atom->atom == XCB_NONE)
            continue;
        xcb_randr_get_output_property_reply_t* property = xcb_randr_get_output_property_reply(
            c, xcb_randr_get_output_property(c, outputs[k], atom->atom, XCB_ATOM_ANY, 0, 1u << 24, 0, 0), nullptr);
        if (property && property->format == 8) {
            const std::uint8_t* data = xcb_randr_get_output_property_data(property);
            for (int i = 0; i < xcb_randr_get_output_property_data_length(property); ++i)
                std::printf(i ? " %u" : "%u", data[i]);
        }
        std::free(property);
    }
    std::free(atom);
    std::free(resources);
    xcb_disconnect(c);
    return 0;
}
