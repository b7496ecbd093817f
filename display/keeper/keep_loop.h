#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "keeper.h"

namespace rampolo::display {

// Something besides the display server that the keeper's loop waits on
// (logind's resume and unlock signals, say): a descriptor, what to wait for
// on it (poll's events), and what to do when it is ready. Windows has none:
// its resumes and unlocks come as the loop's own window messages.
class LoopSource {
public:
    virtual ~LoopSource() = default;
    virtual int descriptor() const = 0;
    virtual short events() const = 0;
    // The longest the loop may wait before calling ready() anyway (-1: no limit).
    virtual int timeoutMilliseconds() const { return -1; }
    // Handles what arrived; sets `recheck` when the outputs should be
    // checked once the display settles.
    virtual void ready(bool& recheck) = 0;
};

struct KeepLoopOptions {
    std::chrono::milliseconds interval{2000}; // every ramp read this often: no event tells of a ramp set
    std::chrono::milliseconds settle{500};    // after a configuration change, before the check
};

// The keeper's one loop: waits on the display server's events, the other
// sources, the interval and SIGTERM/SIGINT/SIGUSR1, each registered once
// with its handler (loop_waiter.h), and checks at start, every interval,
// once things settle after an event, and at once when SIGUSR1 asks for a
// check. Returns 0 when asked to stop (ramps left as loaded, or dropped by
// a compositor whose ramps die with their program), 1 when the display
// server went away (said through the log with the reason).
//
// On Windows (keep_loop_windows.cpp) the events are a hidden window's
// messages (display changes, monitors plugged in, resume, unlock) and
// stopping is Ctrl-C, Ctrl-Break, closing the console, WM_CLOSE (taskkill
// /PID) or the session's end; there is no display server to lose, so only
// a failure to wait returns 1.
int runKeepLoop(VideoCard& card, Keeper& keeper, const std::vector<LoopSource*>& sources,
                const KeepLoopOptions& options, const Keeper::Log& log);

#ifdef _WIN32
// Asks the keeper running as process `pid` to stop as taskkill /PID does
// (WM_CLOSE to its hidden window) and waits a little for it to end; false
// with the reason when it has no such window or does not end.
bool askKeeperToStop(long pid, std::string& reason);
#endif

} // namespace rampolo::display
