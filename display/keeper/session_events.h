#pragma once

#include <functional>
#include <memory>
#include <string>

#include "keep_loop.h"

namespace rampolo::display {

// Resume from suspend and the unlocking of this user's session, as logind
// announces them on the system bus (Manager.PrepareForSleep(false),
// Session.Unlock on the session's own object): after either the video card
// may hold another ramp, and no display-server event says so. Only signals
// from the owner of org.freedesktop.login1 count, and only the unlocking
// of the session XDG_SESSION_ID names, else of the one the keeper runs in,
// else of the user's graphical session (the keeper run as a user service).
class SessionEvents : public LoopSource {
public:
    using Log = std::function<void(const std::string& line)>;
    // Null with the reason when there is no system bus to listen on.
    static std::unique_ptr<SessionEvents> open(Log log, std::string& reason);
    ~SessionEvents() override;

    int descriptor() const override;
    short events() const override;
    int timeoutMilliseconds() const override;
    void ready(bool& recheck) override;

private:
    struct Bus;
    SessionEvents(std::unique_ptr<Bus> bus, Log log);
    std::unique_ptr<Bus> bus_;
    Log log_;
    bool recheck_ = false;
};

} // namespace rampolo::display
