#pragma once

#include <string>
#include <systemd/sd-bus.h>

#include "sd_bus_library.h"

namespace rampolo::display {

// sd-bus's handles, released when they go out of scope.
struct BusMessage {
    sd_bus_message* m = nullptr;
    ~BusMessage()
    {
        if (m)
            SdBus::get()->message_unref(m);
    }
};

struct BusError {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    ~BusError()
    {
        if (SdBus::get())
            SdBus::get()->error_free(&e);
    }
    // The error's own words, or the number a call returned.
    std::string text(int r) const { return e.message ? e.message : "D-Bus error " + std::to_string(-r); }
};

} // namespace rampolo::display
