#pragma once

#include <cstdint>
#include <string>
#include <systemd/sd-bus.h>

namespace rampolo::display {

// A connection to the system or the session bus, closed when it goes out of
// scope, once what it queued is sent. No call on it waits longer than the
// timeout it was opened with.
class BusConnection {
public:
    enum class Which { System, Session };

    BusConnection() = default;
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    ~BusConnection() { close(); }

    // False with the reason: libsystemd cannot be loaded ("libsystemd, which
    // reaches the system D-Bus, cannot be loaded"), or there is no such bus
    // ("no system D-Bus (No such file or directory)").
    bool open(Which which, std::uint64_t timeoutMicroseconds, std::string& reason);
    void close();
    sd_bus* get() const { return bus_; }
    // Hands the connection over to whoever closes it from now on.
    sd_bus* release()
    {
        sd_bus* bus = bus_;
        bus_ = nullptr;
        return bus;
    }

private:
    sd_bus* bus_ = nullptr;
};

} // namespace rampolo::display
