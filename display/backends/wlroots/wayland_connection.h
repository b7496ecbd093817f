#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct wl_display;

namespace rampolo::display {

// The connection to a Wayland compositor, with a deadline on every wait:
// libwayland waits for ever, and a stopped compositor would hold the
// program with it. Once the compositor has gone or stayed silent, every
// later wait fails at once with that reason.
class WaylandConnection {
public:
    // How long one round trip may take.
    static constexpr std::chrono::milliseconds kAnswerTime{5000};

    explicit WaylandConnection(wl_display* display) : display_(display) {}
    // Flushes what is left to send and disconnects.
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    int descriptor() const;
    void flush();

    // Sends a sync and waits for its answer, reading and dispatching events
    // meanwhile, at most kAnswerTime. False with the reason when the
    // compositor went away or stayed silent.
    bool roundTrip(std::string& reason);
    // Reads and dispatches whatever the compositor has sent, without
    // waiting; false once the connection is lost.
    bool readAvailable();
    // Why nothing more is answered: empty while the compositor answers.
    const std::string& lost() const { return lost_; }

    // The round trips sent so far, and the last answered: every answer to
    // a request sent before round trip n is in once n is answered.
    std::uint64_t syncsSent() const { return syncsSent_; }
    std::uint64_t syncsDone() const { return syncsDone_; }

private:
    // Flushes the requests, waits until events arrive (at most until
    // `deadline`), reads and dispatches them; returns at once when events
    // already queued set `done`. False once the connection is lost.
    bool pump(std::chrono::steady_clock::time_point deadline, const bool& done);
    // Notes why the connection is lost (the compositor's protocol error,
    // where it sent one); false.
    bool lose();

    wl_display* display_;
    std::uint64_t syncsSent_ = 0, syncsDone_ = 0;
    std::string lost_;
};

} // namespace rampolo::display
