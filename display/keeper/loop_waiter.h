#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rampolo::display {

// What the keeper's loop waits on (Linux): each descriptor registered once,
// with the handler that takes what arrived on it, in one epoll set. A
// source whose wishes change from turn to turn (sd-bus wants to write only
// while it has something to send) says so with want(); nothing is rebuilt
// per turn.
class LoopWaiter {
public:
    using Handler = std::function<void()>;
    // A registration, to change what it waits for.
    struct Watch;

    LoopWaiter();
    ~LoopWaiter();
    LoopWaiter(const LoopWaiter&) = delete;
    LoopWaiter& operator=(const LoopWaiter&) = delete;

    // False with the system's words when no epoll set could be made.
    bool ready(std::string& reason) const;
    // Waits for `events` (poll's POLLIN, POLLOUT) on `fd`; `handler` runs
    // from wait() whenever they come. Null with the reason when the
    // descriptor cannot be waited on.
    Watch* add(int fd, std::uint32_t events, Handler handler, std::string& reason);
    // Waits for other events on the watch's descriptor from now on.
    bool want(Watch& watch, std::uint32_t events, std::string& reason);
    // Waits until something registered is ready, at most `timeoutMs`
    // (-1: no limit), and runs the handlers of all that is. False with the
    // reason when waiting failed (a signal's interruption is no failure).
    bool wait(int timeoutMs, std::string& reason);

private:
    int epoll_;
    std::vector<std::unique_ptr<Watch>> watches_;
};

} // namespace rampolo::display
