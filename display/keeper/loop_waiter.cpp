/*
 * Keeps one epoll set and a heap-allocated Watch per descriptor. The kernel hands a Watch's
 * address back with its event, and wait() calls the handler through that address, so no descriptor
 * has to be looked up.
 */
#include "loop_waiter.h"

#include <cerrno>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace rampolo::display {

struct LoopWaiter::Watch {
    int fd;
    std::uint32_t events;
    Handler handler;
};

namespace {

std::string systemWords() { return std::strerror(errno); }

} // namespace

LoopWaiter::LoopWaiter() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

LoopWaiter::~LoopWaiter()
{
    if (epoll_ >= 0)
        close(epoll_);
}

bool LoopWaiter::ready(std::string& reason) const
{
    if (epoll_ < 0)
        reason = "cannot wait for events: " + systemWords();
    return epoll_ >= 0;
}

LoopWaiter::Watch* LoopWaiter::add(int fd, std::uint32_t events, Handler handler, std::string& reason)
{
    auto watch = std::make_unique<Watch>(Watch{fd, events, std::move(handler)});
    // poll's POLLIN and POLLOUT are epoll's EPOLLIN and EPOLLOUT.
    epoll_event e{};
    e.events = events;
    // The Watch has its own allocation, so this address stays good when watches_ grows and moves
    // its unique_ptrs.
    e.data.ptr = watch.get();
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) {
        reason = "cannot wait for events: " + systemWords();
        return nullptr;
    }
    watches_.push_back(std::move(watch));
    return watches_.back().get();
}

bool LoopWaiter::want(Watch& watch, std::uint32_t events, std::string& reason)
{
    if (events == watch.events)
        return true;
    epoll_event e{};
    e.events = events;
    e.data.ptr = &watch;
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, watch.fd, &e) != 0) {
        reason = "cannot wait for events: " + systemWords();
        return false;
    }
    // Noted only once the kernel took the change: after a failure, the same request is tried again
    // instead of being skipped by the comparison above.
    watch.events = events;
    return true;
}

bool LoopWaiter::wait(int timeoutMs, std::string& reason)
{
    // Takes up to eight events a turn; unless a watch asked for EPOLLET, those left over are
    // reported by the next wait.
    epoll_event ready[8];
    const int n = epoll_wait(epoll_, ready, static_cast<int>(std::size(ready)), timeoutMs);
    if (n < 0) {
        if (errno == EINTR)
            return true;
        reason = "cannot wait for events: " + systemWords();
        return false;
    }
    for (int k = 0; k < n; ++k)
        static_cast<Watch*>(ready[k].data.ptr)->handler();
    return true;
}

} // namespace rampolo::display
