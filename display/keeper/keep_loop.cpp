#include "keep_loop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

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

} // namespace

int runKeepLoop(VideoCard& card, Keeper& keeper, const std::vector<LoopSource*>& sources,
                const KeepLoopOptions& options, const Keeper::Log& log)
{
    // SIGTERM and SIGINT arrive as a descriptor's data, in the loop, not
    // in a handler that would interrupt a request half sent.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &stopping, &previous);
    const Descriptor signals(signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK));
    const Descriptor interval(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    const Descriptor settle(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    auto end = [&](int status) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return status;
    };
    if (signals.fd < 0 || interval.fd < 0 || settle.fd < 0) {
        log("cannot wait for events: " + std::string(std::strerror(errno)));
        return end(1);
    }
    const itimerspec periodic = every(options.interval, options.interval);
    timerfd_settime(interval.fd, 0, &periodic, nullptr);

    // A display server that stops answering (stopped, or a hung driver) may
    // answer again: checks wait for it, with a growing pause, and only its
    // going away for good ends the loop.
    std::string lost;
    std::optional<Keeper::Clock::time_point> silentSince;
    std::chrono::milliseconds pause{1000};
    auto checkNow = [&]() -> bool {
        const Keeper::Clock::time_point started = Keeper::Clock::now();
        if (keeper.check(started, lost)) {
            if (silentSince) {
                const auto silent = std::chrono::duration_cast<std::chrono::seconds>(Keeper::Clock::now() - *silentSince);
                log("the display server answers again after about " + std::to_string(silent.count()) +
                    " s of silence: checking every output");
                silentSince.reset();
                pause = std::chrono::milliseconds(1000);
            }
            return true;
        }
        if (card.answering()) {
            log(lost);
            return false;
        }
        if (!silentSince) {
            silentSince = started;
            log(lost + ": waiting for it to answer again");
        }
        // The next try, in place of the interval's checks until it answers.
        const itimerspec retry = every(pause, std::chrono::milliseconds(0));
        timerfd_settime(settle.fd, 0, &retry, nullptr);
        pause = std::min(pause * 2, std::chrono::milliseconds(30000));
        return true;
    };
    if (!checkNow())
        return end(1);
    for (;;) {
        std::vector<pollfd> fds = {{signals.fd, POLLIN, 0}, {interval.fd, POLLIN, 0}, {settle.fd, POLLIN, 0}};
        const int cardFd = card.eventDescriptor();
        if (cardFd >= 0)
            fds.push_back({cardFd, POLLIN, 0});
        int timeout = -1;
        for (const LoopSource* source : sources) {
            fds.push_back({source->descriptor(), source->events(), 0});
            const int t = source->timeoutMilliseconds();
            if (t >= 0 && (timeout < 0 || t < timeout))
                timeout = t;
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            log("cannot wait for events: " + std::string(std::strerror(errno)));
            return end(1);
        }
        if (fds[0].revents) {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t n = read(signals.fd, &info, sizeof info);
            if (!silentSince)
                keeper.withdraw();
            // Where ramps last only while their program runs, they go now.
            log(std::string("stopped by ") + (info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM") +
                (card.loadNote() ? "; the compositor drops the ramps it held" : "; the ramps stay as loaded"));
            return end(0);
        }
        bool recheck = false;
        if (cardFd >= 0 && fds[3].revents) {
            bool changed = false;
            if (!card.takeEvents(changed, lost)) {
                log(lost);
                return end(1);
            }
            if (changed && card.eventsReconfigured())
                keeper.noteReconfigured(Keeper::Clock::now());
            recheck = changed;
        }
        const std::size_t firstSource = cardFd >= 0 ? 4 : 3;
        for (std::size_t k = 0; k < sources.size(); ++k)
            if (fds[firstSource + k].revents || timeout >= 0)
                sources[k]->ready(recheck);
        if (recheck && !silentSince) {
            // Outputs come and go in several steps; one check once they settle.
            const itimerspec once = every(options.settle, std::chrono::milliseconds(0));
            timerfd_settime(settle.fd, 0, &once, nullptr);
        }
        const bool due = fds[1].revents != 0, settled = fds[2].revents != 0;
        if (due)
            drain(interval.fd);
        if (settled)
            drain(settle.fd);
        // While the server is silent only the retry timer checks.
        if (((due && !silentSince) || settled) && !checkNow())
            return end(1);
    }
}

} // namespace rampolo::display
