#pragma once

namespace rampolo {

// xcb_connect has no time limit: a stopped X server (kill -STOP) takes the
// connection and never answers it. While one of these lives, the tool gives
// the server `seconds` to answer and otherwise says so on standard error
// and exits with status 1. Later requests have their own limit
// (x11_answers.cpp). Nothing on Windows, whose calls do not wait on a server.
class ConnectWatchdog {
public:
    // What to do when the server has not answered in time: end the tool
    // (a one-shot command), or say once that it waits and go on waiting
    // (a keeper, which outlives a stopped server).
    enum class OnSilence { Exit, SayAndWait };
    explicit ConnectWatchdog(unsigned seconds, OnSilence onSilence = OnSilence::Exit);
    ~ConnectWatchdog();
    ConnectWatchdog(const ConnectWatchdog&) = delete;
    ConnectWatchdog& operator=(const ConnectWatchdog&) = delete;
};

} // namespace rampolo
