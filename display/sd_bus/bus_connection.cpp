#include "bus_connection.h"

#include <cstring>

#include "sd_bus_library.h"

namespace rampolo::display {

bool BusConnection::open(Which which, std::uint64_t timeoutMicroseconds, std::string& reason)
{
    close();
    const char* name = which == Which::System ? "system" : "session";
    const SdBus* sd = SdBus::get();
    if (!sd) {
        reason = std::string("libsystemd, which reaches the ") + name + " D-Bus, cannot be loaded";
        return false;
    }
    const int r = which == Which::System ? sd->open_system(&bus_) : sd->open_user(&bus_);
    if (r < 0) {
        bus_ = nullptr;
        reason = std::string("no ") + name + " D-Bus (" + std::strerror(-r) + ")";
        return false;
    }
    sd->set_method_call_timeout(bus_, timeoutMicroseconds);
    return true;
}

void BusConnection::close()
{
    if (bus_)
        SdBus::get()->flush_close_unref(bus_);
    bus_ = nullptr;
}

} // namespace rampolo::display
