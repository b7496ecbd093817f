// A stand-in for logind on a private system bus, on sd-bus: it owns
// org.freedesktop.login1, has one session ("1", at
// /org/freedesktop/login1/session/_31) that Manager.GetSession and
// GetSessionByPID name, and announces what logind announces around a
// suspend and an unlock. SIGUSR1: PrepareForSleep(true) then (false), as a
// resume does; SIGUSR2: the session's Unlock; SIGHUP: another session's
// Unlock (session "2"). Prints "ready" once it owns the name.
// Usage: logind_stand_in (DBUS_SYSTEM_BUS_ADDRESS names the bus).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <systemd/sd-bus.h>

namespace {

volatile std::sig_atomic_t resume = 0, unlock = 0, otherUnlock = 0, stop = 0;

constexpr const char* kSession = "/org/freedesktop/login1/session/_31";
constexpr const char* kOtherSession = "/org/freedesktop/login1/session/_32";

int getSession(sd_bus_message* m, void*, sd_bus_error* error)
{
    const char* id = nullptr;
    if (sd_bus_message_read(m, "s", &id) < 0 || std::strcmp(id, "1") != 0)
        return sd_bus_error_set(error, "org.freedesktop.login1.NoSuchSession", "No such session");
    return sd_bus_reply_method_return(m, "o", kSession);
}

// Every process is taken to be in session 1.
int getSessionByPid(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, "o", kSession); }

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSession", "s", "o", getSession, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", getSessionByPid, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

} // namespace

int main()
{
    std::signal(SIGUSR1, [](int) { resume = 1; });
    std::signal(SIGUSR2, [](int) { unlock = 1; });
    std::signal(SIGHUP, [](int) { otherUnlock = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", kManager,
                                 nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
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
        for (auto [asked, session] : {std::pair{&unlock, kSession}, std::pair{&otherUnlock, kOtherSession}})
            if (*asked) {
                *asked = 0;
                sd_bus_emit_signal(bus, session, "org.freedesktop.login1.Session", "Unlock", "");
            }
        sd_bus_flush(bus);
        while (sd_bus_process(bus, nullptr) > 0) {}
        sd_bus_wait(bus, 100000);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
