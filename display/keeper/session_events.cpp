/*
 * Turns two logind signals on the system bus, the end of a suspend and the unlocking of this
 * session, into one flag that asks for a check of the outputs. open() connects and registers the
 * signal matches. The loop then waits on descriptor() for events(), no longer than
 * timeoutMilliseconds(), and calls ready(), where sd-bus runs the callbacks and the flag is handed
 * over. What sd-bus waits for changes as it works, so events and timeout are asked for again
 * before the next wait.
 */
#include "session_events.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "bus_connection.h"
#include "sd_bus_handles.h"

namespace rampolo::display {

struct SessionEvents::Bus {
    BusConnection connection;
};

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
// Finding this session asks logind at start; no question waits longer.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSleepRule = "type='signal',sender='org.freedesktop.login1',"
                                   "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
// Another user's session, or another session of this user's on another
// seat, unlocked says nothing of this session's screens.
std::string unlockRule(const std::string& session)
{
    return "type='signal',sender='org.freedesktop.login1',path='" + session +
           "',interface='org.freedesktop.login1.Session',member='Unlock'";
}

// The object path one of logind's Manager methods answers with; empty
// with the reason when it answers none.
template <typename... Arguments>
std::string askManager(sd_bus* bus, const char* method, std::string& reason, const char* types,
                       Arguments... arguments)
{
    const SdBus* sd = SdBus::get();
    BusError error;
    BusMessage reply;
    const char* path = nullptr;
    int r = sd->call_method(bus, kLogind, kManagerPath, kManager, method, &error.e, &reply.m, types, arguments...);
    if (r >= 0)
        r = sd->message_read(reply.m, "o", &path);
    // r holds the first failure, whether of the call or of reading its reply.
    if (r < 0 || !path) {
        reason = std::string(method) + ": " + error.text(r);
        return {};
    }
    // path points into the reply message; the returned string copies it while reply still exists.
    return path;
}

// logind's object for the session the keeper serves: the one
// XDG_SESSION_ID names, else the one this process belongs to, else the
// user's graphical session (a user service runs outside every session).
// Empty with the reasons when logind names none.
std::string ownSession(sd_bus* bus, std::string& reason)
{
    // Each failed question overwrites why, and reason gathers them: with XDG_SESSION_ID set and
    // nothing found, it reads "GetSession: ...; GetSessionByPID: ...; GetUser: ...".
    std::string why;
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id) {
        if (std::string path = askManager(bus, "GetSession", why, "s", id); !path.empty())
            return path;
        reason = why + "; ";
    }
    if (std::string path = askManager(bus, "GetSessionByPID", why, "u", static_cast<std::uint32_t>(getpid()));
        !path.empty())
        return path;
    reason += why + "; ";
    const std::string user = askManager(bus, "GetUser", why, "u", static_cast<std::uint32_t>(getuid()));
    if (user.empty()) {
        reason += why;
        return {};
    }
    const SdBus* sd = SdBus::get();
    BusError error;
    BusMessage reply;
    const char* id = nullptr;
    const char* path = nullptr;
    int r = sd->call_method(bus, kLogind, user.c_str(), "org.freedesktop.DBus.Properties", "Get", &error.e, &reply.m,
                            "ss", "org.freedesktop.login1.User", "Display");
    // The property arrives as a variant around a pair, the session's id and its object path; only
    // the path is used.
    if (r >= 0)
        r = sd->message_read(reply.m, "v", "(so)", &id, &path);
    // "/" names no session: the user has no graphical one.
    if (r < 0 || !path || std::string_view(path) == "/") {
        reason += "the user's graphical session: " + (r < 0 ? error.text(r) : std::string("none"));
        return {};
    }
    return path;
}

} // namespace

SessionEvents::SessionEvents(std::unique_ptr<Bus> bus, Log log) : bus_(std::move(bus)), log_(std::move(log)) {}

SessionEvents::~SessionEvents() = default;

std::unique_ptr<SessionEvents> SessionEvents::open(Log log, std::string& reason)
{
    auto bus = std::make_unique<Bus>();
    if (!bus->connection.open(BusConnection::Which::System, kCallTimeoutMicroseconds, reason))
        return nullptr;
    const SdBus* sd = SdBus::get();
    std::unique_ptr<SessionEvents> events(new SessionEvents(std::move(bus), std::move(log)));
    // PrepareForSleep carries true before the suspend and false after it, so only false asks for a
    // check.
    auto onSleep = [](sd_bus_message* m, void* self, sd_bus_error*) -> int {
        int starting = 1;
        if (SdBus::get()->message_read(m, "b", &starting) >= 0 && !starting) {
            auto* e = static_cast<SessionEvents*>(self);
            e->log_("resumed from suspend: checking every output");
            e->recheck_ = true;
        }
        return 0;
    };
    auto onUnlock = [](sd_bus_message*, void* self, sd_bus_error*) -> int {
        auto* e = static_cast<SessionEvents*>(self);
        e->log_("this session was unlocked: checking every output");
        e->recheck_ = true;
        return 0;
    };
    // The callbacks keep this raw address, which stays the same when the unique_ptr is handed to
    // the caller. With no slot asked for, the matches live as long as the bus connection, which
    // this object owns.
    SessionEvents* self = events.get();
    if (sd->add_match(self->bus_->connection.get(), nullptr, kSleepRule, onSleep, self) < 0) {
        reason = "the system D-Bus refused to pass on logind's signals";
        return nullptr;
    }
    // Asked once, at the start: a session keeps its object for its life.
    std::string why;
    const std::string session = ownSession(self->bus_->connection.get(), why);
    // Finding no session is no failure: the object is still returned and goes on watching for the
    // end of a suspend.
    if (session.empty())
        self->log_("unlocking is not watched: logind names no session of this user's (" + why +
                   "); the interval's checks find it");
    else if (sd->add_match(self->bus_->connection.get(), nullptr, unlockRule(session).c_str(), onUnlock, self) < 0) {
        reason = "the system D-Bus refused to pass on logind's signals";
        return nullptr;
    }
    return events;
}

int SessionEvents::descriptor() const { return SdBus::get()->get_fd(bus_->connection.get()); }

short SessionEvents::events() const
{
    const int e = SdBus::get()->get_events(bus_->connection.get());
    return static_cast<short>(e < 0 ? 0 : e);
}

int SessionEvents::timeoutMilliseconds() const
{
    std::uint64_t until = 0;
    // No deadline becomes poll's -1, to wait without limit.
    if (SdBus::get()->get_timeout(bus_->connection.get(), &until) <= 0 || until == UINT64_MAX)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
    // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds. What is left is rounded up to
    // milliseconds: 1500 gives (1500 + 999) / 1000 = 2. Rounded down, the loop would wake before
    // the deadline and, in the last millisecond, spin with a timeout of 0.
    return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
}

void SessionEvents::ready(bool& recheck)
{
    // One call handles at most one message, and messages sd-bus has already read into its queue no
    // longer make the descriptor readable, so it is called until nothing is left.
    while (SdBus::get()->process(bus_->connection.get(), nullptr) > 0) {}
    // The caller's flag is only ever raised here, so one set by another source survives. Several
    // signals handled in one turn ask for a single check.
    if (recheck_)
        recheck = true;
    recheck_ = false;
}

} // namespace rampolo::display
