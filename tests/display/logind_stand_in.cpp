// A stand-in for logind on a private system bus, on sd-bus: it owns
// org.freedesktop.login1 and announces what logind announces around a
// suspend and an unlock. SIGUSR1: PrepareForSleep(true) then (false), as a
// resume does; SIGUSR2: a session's Unlock. Prints "ready" once it owns
// the name. Usage: logind_stand_in (DBUS_SYSTEM_BUS_ADDRESS names the bus).
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <systemd/sd-bus.h>

namespace {

volatile std::sig_atomic_t resume = 0, unlock = 0, stop = 0;

} // namespace

int main()
{
    std::signal(SIGUSR1, [](int) { resume = 1; });
    std::signal(SIGUSR2, [](int) { unlock = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0 || sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
        std::fprintf(stderr, "logind_stand_in: cannot own org.freedesktop.login1\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!stop) {
        if (resume) {
            resume = 0;
            for (const int starting : {1, 0})
                sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                                   "b", starting);
        }
        if (unlock) {
            unlock = 0;
            sd_bus_emit_signal(bus, "/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session", "Unlock",
                               "");
        }
        sd_bus_flush(bus);
        while (sd_bus_process(bus, nullptr) > 0) {}
        sd_bus_wait(bus, 100000);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
