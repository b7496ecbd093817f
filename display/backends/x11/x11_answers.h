#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace rampolo::display {

// A reply from xcb, freed as xcb asks.
template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// "RRSetCrtcGamma failed (BadMatch)": a request's error in words.
std::string x11ErrorText(const xcb_generic_error_t* error, const char* request);

// Answers from the X server, each awaited at most kAnswerTime: xcb itself
// waits for ever, and a stopped server (kill -STOP, a hung driver) would
// hold the program with it. Once the server has gone, every later request
// fails at once with that reason. Once it has stayed silent, every later
// request fails at once too, until the request it did not answer is
// answered: it answers in order, so then it has caught up (a server
// stopped with kill -STOP and continued).
class X11Answers {
public:
    explicit X11Answers(xcb_connection_t* connection) : connection_(connection) {}

    // The reply to request `sequence`; null with the reason: the server's
    // error for `request`, or the server gone or silent.
    template <typename T>
    Reply<T> await(unsigned sequence, const char* request, std::string& reason)
    {
        xcb_generic_error_t* error = nullptr;
        void* reply = nullptr;
        if (!wait(sequence, reply, error)) {
            reason = why();
            return nullptr;
        }
        if (error) {
            reason = x11ErrorText(error, request);
            std::free(error);
        }
        return Reply<T>(static_cast<T*>(reply));
    }

    // Whether every request sent so far has been answered (so xcb has what
    // any of them returned and will not block on it); false with the reason.
    bool settle(std::string& reason);

    // Gone, or silent: nothing more is answered for now.
    bool lost() const { return !lost_.empty() || unanswered_; }
    bool silent() const { return lost_.empty() && unanswered_; }
    std::string why() const;
    // Forgets the reply to a request that will not be awaited, so xcb does
    // not keep it.
    void discard(unsigned sequence) { xcb_discard_reply(connection_, sequence); }

private:
    bool wait(unsigned sequence, void*& reply, xcb_generic_error_t*& error);
    // Whether the request the server left unanswered has been answered now
    // (without waiting); the connection broken meanwhile is the server gone.
    bool caughtUp();

    xcb_connection_t* connection_;
    std::string lost_;
    std::optional<unsigned> unanswered_;
};

// What the back end says once the connection has broken.
inline constexpr const char* kX11ServerGone = "the X server went away";

} // namespace rampolo::display
