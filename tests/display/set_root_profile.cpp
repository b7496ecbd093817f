// Puts a profile's bytes on the X root window as the "ICC Profiles in X"
// convention does: _ICC_PROFILE for the first monitor, _ICC_PROFILE_n for the
// n-th. Usage: set_root_profile N FILE (an empty FILE name removes it).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <xcb/xcb.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int n = std::stoi(argv[1]);
    const std::string name = n == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(n);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return 1;
    xcb_void_cookie_t cookie;
    if (!*argv[2]) {
        cookie = xcb_delete_property_checked(c, root, atom->atom);
    } else {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        cookie = xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                                             static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }
    std::free(atom);
    // Waiting for the server's answer: only then do other clients see it.
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    const int ok = error ? 1 : 0;
    std::free(error);
    xcb_disconnect(c);
    return ok;
}
