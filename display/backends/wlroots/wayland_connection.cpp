/*
 * Gives libwayland's waits an end. roundTrip sends a sync and calls pump until the sync's callback
 * has run or the deadline has passed; pump waits in poll rather than in libwayland's blocking
 * dispatch. The first failure is kept in lost_, which roundTrip and readAvailable test before they
 * use the display.
 */
#include "wayland_connection.h"

#include <cerrno>
#include <poll.h>
#include <wayland-client.h>

namespace rampolo::display {

namespace {

constexpr const char* kGone = "the Wayland compositor went away";
constexpr const char* kNoAnswer = "the Wayland compositor does not answer";

} // namespace

WaylandConnection::~WaylandConnection()
{
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

int WaylandConnection::descriptor() const { return wl_display_get_fd(display_); }

void WaylandConnection::flush() { wl_display_flush(display_); }

bool WaylandConnection::roundTrip(std::string& reason)
{
    if (!lost_.empty()) {
        reason = lost_;
        return false;
    }
    struct Sync {
        WaylandConnection* connection;
        std::uint64_t number;
        bool done = false;
    } sync{this, ++syncsSent_};
    static const wl_callback_listener listener = {[](void* data, wl_callback*, std::uint32_t) {
        auto* s = static_cast<Sync*>(data);
        s->done = true;
        s->connection->syncsDone_ = s->number;
    }};
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &listener, &sync);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    while (!sync.done && pump(deadline, sync.done)) {}
    // Destroyed even when unanswered: sync lives in this stack frame, and a late answer dispatched
    // later would write to it after it is gone.
    wl_callback_destroy(callback);
    if (!sync.done) {
        reason = lost_;
        return false;
    }
    return true;
}

bool WaylandConnection::pump(std::chrono::steady_clock::time_point deadline, const bool& done)
{
    // Nonzero means events are already queued and must be dispatched first. Once it returns 0 a
    // read is announced, which each way out below has to end by cancelling or reading.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0)
            return lose();
    // The dispatch above may have run the awaited callback; polling now could wait for events that
    // never come.
    if (done) {
        wl_display_cancel_read(display_);
        return true;
    }
    const int fd = wl_display_get_fd(display_);
    for (;;) {
        // Worked out anew each turn, so an interrupted poll does not lengthen the whole wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display_);
            lost_ = kNoAnswer;
            return false;
        }
        const bool flushed = wl_display_flush(display_) >= 0;
        if (!flushed && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return lose();
        }
        // EAGAIN means the socket takes no more for now: room to write is awaited too, and the
        // next turn flushes the rest.
        pollfd ready{fd, static_cast<short>(flushed ? POLLIN : POLLIN | POLLOUT), 0};
        const int n = poll(&ready, 1, static_cast<int>(left.count()));
        if (n < 0 && errno != EINTR) {
            wl_display_cancel_read(display_);
            return lose();
        }
        if (n > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)))
            break;
    }
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
        return lose();
    return true;
}

bool WaylandConnection::readAvailable()
{
    if (!lost_.empty())
        return false;
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0)
            return lose();
    wl_display_flush(display_);
    // With nothing on the socket the read returns 0 at once, which is no failure.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
        return lose();
    return true;
}

bool WaylandConnection::lose()
{
    if (lost_.empty()) {
        lost_ = kGone;
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        if (wl_display_get_error(display_) == EPROTO) {
            const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
            lost_ = "the Wayland compositor ended the connection (protocol error " + std::to_string(code) + " on " +
                    (interface ? interface->name : "an unknown object") + ")";
        }
    }
    return false;
}

} // namespace rampolo::display
