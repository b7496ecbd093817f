#include "session_events.h"

#include <ctime>
#include <systemd/sd-bus.h>

#include "sd_bus_handles.h"

namespace rampolo::display {

struct SessionEvents::Bus {
    sd_bus* bus = nullptr;
    ~Bus()
    {
        if (bus)
            SdBus::get()->flush_close_unref(bus);
    }
};

namespace {

constexpr const char* kSleepRule = "type='signal',sender='org.freedesktop.login1',"
                                   "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";
// Any session's unlock: the keeper may run as a user service, outside the
// session it serves, and one check too many costs nothing.
constexpr const char* kUnlockRule = "type='signal',sender='org.freedesktop.login1',"
                                    "interface='org.freedesktop.login1.Session',member='Unlock'";

} // namespace

SessionEvents::SessionEvents(std::unique_ptr<Bus> bus, Log log) : bus_(std::move(bus)), log_(std::move(log)) {}

SessionEvents::~SessionEvents() = default;

std::unique_ptr<SessionEvents> SessionEvents::open(Log log, std::string& reason)
{
    const SdBus* sd = SdBus::get();
    if (!sd) {
        reason = "libsystemd, which reaches the system D-Bus, cannot be loaded";
        return nullptr;
    }
    auto bus = std::make_unique<Bus>();
    if (const int r = sd->open_system(&bus->bus); r < 0) {
        bus->bus = nullptr;
        reason = "no system D-Bus";
        return nullptr;
    }
    std::unique_ptr<SessionEvents> events(new SessionEvents(std::move(bus), std::move(log)));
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
        e->log_("a session was unlocked: checking every output");
        e->recheck_ = true;
        return 0;
    };
    SessionEvents* self = events.get();
    if (sd->add_match(self->bus_->bus, nullptr, kSleepRule, onSleep, self) < 0 ||
        sd->add_match(self->bus_->bus, nullptr, kUnlockRule, onUnlock, self) < 0) {
        reason = "the system D-Bus refused to pass on logind's signals";
        return nullptr;
    }
    return events;
}

int SessionEvents::descriptor() const { return SdBus::get()->get_fd(bus_->bus); }

short SessionEvents::events() const
{
    const int e = SdBus::get()->get_events(bus_->bus);
    return static_cast<short>(e < 0 ? 0 : e);
}

int SessionEvents::timeoutMilliseconds() const
{
    std::uint64_t until = 0;
    if (SdBus::get()->get_timeout(bus_->bus, &until) <= 0 || until == UINT64_MAX)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
    return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
}

void SessionEvents::ready(bool& recheck)
{
    while (SdBus::get()->process(bus_->bus, nullptr) > 0) {}
    if (recheck_)
        recheck = true;
    recheck_ = false;
}

} // namespace rampolo::display
