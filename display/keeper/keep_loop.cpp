#include "keep_loop.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "loop_waiter.h"

namespace rampolo::display {

namespace {

// A descriptor closed in scope.
struct Descriptor {
    int fd;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

itimerspec every(std::chrono::milliseconds first, std::chrono::milliseconds period)
{
    auto timeOf = [](std::chrono::milliseconds t) {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(t.count() / 1000);
        ts.tv_nsec = static_cast<long>(t.count() % 1000) * 1000000L;
        return ts;
    };
    return {timeOf(period), timeOf(first)};
}

void drain(int fd)
{
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = read(fd, &expirations, sizeof expirations);
}

// What the handlers found in one turn of the loop.
struct Turn {
    std::optional<std::uint32_t> stoppedBy; // SIGTERM or SIGINT
    bool asked = false;                     // SIGUSR1: a check now
    bool due = false;                       // the interval's check
    bool settled = false;                   // the check once things settle, or a retry
    bool recheck = false;                   // something changed: check once it settles
    std::string lost;                       // the display server went away
};

// A display server that stops answering (stopped, or a hung driver) may
// answer again: checks wait for it, with a growing pause, and only its
// going away for good ends the loop. This is the loop's one retry clock;
// an output another program holds is the keeper's to back off from.
class Checks {
public:
    Checks(VideoCard& card, Keeper& keeper, const Keeper::Log& log, int retryTimer)
        : card_(card), keeper_(keeper), log_(log), retryTimer_(retryTimer)
    {}

    bool silent() const { return silentSince_.has_value(); }

    // False when the display server went away (said).
    bool now()
    {
        std::string lost;
        const Keeper::Clock::time_point started = Keeper::Clock::now();
        if (keeper_.check(started, lost)) {
            if (silentSince_) {
                const auto silent =
                    std::chrono::duration_cast<std::chrono::seconds>(Keeper::Clock::now() - *silentSince_);
                log_("the display server answers again after about " + std::to_string(silent.count()) +
                     " s of silence: checking every output");
                silentSince_.reset();
                pause_ = std::chrono::milliseconds(1000);
            }
            return true;
        }
        if (card_.answering()) {
            log_(lost);
            return false;
        }
        if (!silentSince_) {
            silentSince_ = started;
            log_(lost + ": waiting for it to answer again");
        }
        // The next try, in place of the interval's checks until it answers.
        const itimerspec retry = every(pause_, std::chrono::milliseconds(0));
        timerfd_settime(retryTimer_, 0, &retry, nullptr);
        pause_ = std::min(pause_ * 2, std::chrono::milliseconds(30000));
        return true;
    }

private:
    VideoCard& card_;
    Keeper& keeper_;
    const Keeper::Log& log_;
    int retryTimer_;
    std::optional<Keeper::Clock::time_point> silentSince_;
    std::chrono::milliseconds pause_{1000};
};

} // namespace

int runKeepLoop(VideoCard& card, Keeper& keeper, const std::vector<LoopSource*>& sources,
                const KeepLoopOptions& options, const Keeper::Log& log)
{
    // SIGTERM, SIGINT and SIGUSR1 arrive as a descriptor's data, in the
    // loop, not in a handler that would interrupt a request half sent.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int s : {SIGTERM, SIGINT, SIGUSR1})
        sigaddset(&handled, s);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &handled, &previous);
    auto end = [&](int status) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return status;
    };
    const Descriptor signals(signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK));
    const Descriptor interval(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    // The check once things settle after an event, and the retries while
    // the display server is silent.
    const Descriptor settle(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (signals.fd < 0 || interval.fd < 0 || settle.fd < 0) {
        log("cannot wait for events: " + std::string(std::strerror(errno)));
        return end(1);
    }

    // Each source registered once, with what takes its news.
    LoopWaiter waiter;
    Turn turn;
    std::string reason;
    bool registered = waiter.ready(reason);
    auto add = [&](int fd, std::uint32_t events, LoopWaiter::Handler handler) {
        LoopWaiter::Watch* watch = registered ? waiter.add(fd, events, std::move(handler), reason) : nullptr;
        registered = watch != nullptr;
        return watch;
    };
    add(signals.fd, POLLIN, [&] {
        signalfd_siginfo info{};
        while (read(signals.fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGUSR1)
                turn.asked = true;
            else
                turn.stoppedBy = info.ssi_signo;
        }
    });
    add(interval.fd, POLLIN, [&] {
        drain(interval.fd);
        turn.due = true;
    });
    add(settle.fd, POLLIN, [&] {
        drain(settle.fd);
        turn.settled = true;
    });
    if (const int cardFd = card.eventDescriptor(); cardFd >= 0)
        add(cardFd, POLLIN, [&] {
            bool changed = false;
            std::string lost;
            if (!card.takeEvents(changed, lost)) {
                turn.lost = lost;
                return;
            }
            if (changed && card.eventsReconfigured())
                keeper.noteReconfigured(Keeper::Clock::now());
            if (changed)
                keeper.noteChanged();
            turn.recheck = turn.recheck || changed;
        });
    struct Registered {
        LoopSource* source;
        LoopWaiter::Watch* watch;
        bool handled = false;
    };
    std::vector<Registered> others;
    others.reserve(sources.size()); // each handler holds its entry
    for (LoopSource* source : sources) {
        others.push_back({source, nullptr});
        others.back().watch = add(source->descriptor(), static_cast<std::uint32_t>(source->events()),
                                  [&turn, &handledNow = others.back().handled, source] {
                                      source->ready(turn.recheck);
                                      handledNow = true;
                                  });
    }
    if (!registered) {
        log(reason);
        return end(1);
    }

    const itimerspec periodic = every(options.interval, options.interval);
    timerfd_settime(interval.fd, 0, &periodic, nullptr);
    Checks checks(card, keeper, log, settle.fd);
    if (!checks.now())
        return end(1);
    for (;;) {
        int timeout = -1;
        for (Registered& r : others) {
            r.handled = false;
            if (!waiter.want(*r.watch, static_cast<std::uint32_t>(r.source->events()), reason)) {
                log(reason);
                return end(1);
            }
            const int t = r.source->timeoutMilliseconds();
            if (t >= 0 && (timeout < 0 || t < timeout))
                timeout = t;
        }
        // A night light's fade steps between the interval's checks.
        constexpr Keeper::Clock::time_point noStep = Keeper::Clock::time_point::max();
        const Keeper::Clock::time_point step = checks.silent() ? noStep : keeper.nextFadeStep().value_or(noStep);
        if (step != noStep) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(step - Keeper::Clock::now()).count();
            const int t = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
            if (timeout < 0 || t < timeout)
                timeout = t;
        }
        turn = {};
        if (!waiter.wait(timeout, reason)) {
            log(reason);
            return end(1);
        }
        // A source whose own deadline came (a call awaiting its answer) is
        // told so, ready or not.
        if (timeout >= 0)
            for (Registered& r : others)
                if (!r.handled && r.source->timeoutMilliseconds() == 0)
                    r.source->ready(turn.recheck);
        if (turn.stoppedBy) {
            if (!checks.silent())
                keeper.withdraw();
            // Where ramps last only while their program runs, they go now.
            log(std::string("stopped by ") + (*turn.stoppedBy == SIGINT ? "SIGINT" : "SIGTERM") +
                (card.rampsDieWithUs() ? "; the compositor drops the ramps it held" : "; the ramps stay as loaded"));
            return end(0);
        }
        if (!turn.lost.empty()) {
            log(turn.lost);
            return end(1);
        }
        if (turn.recheck && !checks.silent()) {
            // Outputs come and go in several steps; one check once they settle.
            const itimerspec once = every(options.settle, std::chrono::milliseconds(0));
            timerfd_settime(settle.fd, 0, &once, nullptr);
        }
        if (turn.asked)
            log("asked for a check (SIGUSR1): checking every output");
        // While the server is silent only the retry timer, or the one who
        // asks, checks.
        const bool stepDue = step != noStep && Keeper::Clock::now() >= step;
        if (((turn.due && !checks.silent()) || turn.settled || turn.asked || stepDue) && !checks.now())
            return end(1);
    }
}

} // namespace rampolo::display
