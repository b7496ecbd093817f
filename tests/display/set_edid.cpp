// Gives an output of the X server DISPLAY names a monitor, as a driver does
// when one is plugged in: set_edid OUTPUT NAME SERIAL sets an EDID naming
// that model with that serial number; set_edid OUTPUT removes it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edid_builder.h"
#include "x11_output_edid.h"

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: set_edid OUTPUT [NAME SERIAL]\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "set_edid: cannot connect to the X server\n");
        return 1;
    }
    std::vector<std::uint8_t> edid;
    if (argc == 4) {
        rampolo::testing::EdidSpec monitor;
        monitor.name = argv[2];
        monitor.serialNumber = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
        edid = rampolo::testing::makeEdid(monitor);
    }
    std::string reason;
    const bool done = rampolo::testing::setOutputEdid(c, argv[1], edid, reason);
    xcb_disconnect(c);
    if (!done)
        std::fprintf(stderr, "set_edid: %s\n", reason.c_str());
    return done ? 0 : 1;
}
