#include "connect_watchdog.h"

#ifndef _WIN32
#include <csignal>
#include <sys/time.h>
#include <unistd.h>

namespace rampolo {

namespace {

struct sigaction previous;

void giveUp(int)
{
    static const char kLine[] = "rampolo-cli: cannot read the video card's calibration here: "
                                "the display server does not answer\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    _exit(1);
}

void sayWaiting(int)
{
    static const char kLine[] = "rampolo-cli keep: the display server does not answer the connection: waiting for it\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
}

} // namespace

ConnectWatchdog::ConnectWatchdog(unsigned seconds, OnSilence onSilence)
{
    struct sigaction action = {};
    action.sa_handler = onSilence == OnSilence::Exit ? &giveUp : &sayWaiting;
    // Waiting, the interrupted read goes on where it was: xcb takes an
    // interrupted read for a broken connection.
    action.sa_flags = onSilence == OnSilence::Exit ? 0 : SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    itimerval timer = {};
    timer.it_value.tv_sec = static_cast<time_t>(seconds);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

ConnectWatchdog::~ConnectWatchdog()
{
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
}

} // namespace rampolo
#else
namespace rampolo {
ConnectWatchdog::ConnectWatchdog(unsigned, OnSilence) {}
ConnectWatchdog::~ConnectWatchdog() = default;
} // namespace rampolo
#endif
