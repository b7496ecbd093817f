/*
 * Waits for X replies with a time limit and remembers when the server has failed. Awaited replies
 * go through wait, which records either a broken connection, for good, or the sequence number of
 * the request that ran out of time. caughtUp clears that second state once the overdue answer is
 * in.
 */
#include "x11_answers.h"

#include <chrono>
#include <poll.h>
#include <xcb/xcbext.h>

#include "video_card.h"

namespace rampolo::display {

namespace {

// How long a request may wait for its answer.
constexpr std::chrono::milliseconds kAnswerTime{5000};

} // namespace

std::string x11ErrorText(const xcb_generic_error_t* error, const char* request)
{
    // Indexed by the core protocol's error code: 8 gives "BadMatch", while 11 and above, extension
    // errors among them, give "error 11" and so on.
    static const char* const names[] = {"",          "BadRequest", "BadValue", "BadWindow",   "BadPixmap", "BadAtom",
                                        "BadCursor", "BadFont",    "BadMatch", "BadDrawable", "BadAccess"};
    const int code = error->error_code;
    const std::string name = code > 0 && code <= 10 ? names[code] : "error " + std::to_string(code);
    return std::string(request) + " failed (" + name + ")";
}

bool X11Answers::settle(std::string& reason)
{
    // GetInputFocus is sent only because it has a reply: the server answers in order, so this
    // reply means the requests before it were dealt with.
    Reply<xcb_get_input_focus_reply_t> sync =
        await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_).sequence, "GetInputFocus", reason);
    return static_cast<bool>(sync);
}

std::string X11Answers::why() const { return lost_.empty() ? kX11NoAnswer : lost_; }

bool X11Answers::wait(unsigned sequence, void*& reply, xcb_generic_error_t*& error)
{
    if (!lost_.empty())
        return false;
    if (unanswered_ && !caughtUp()) {
        discard(sequence);
        return false;
    }
    xcb_flush(connection_);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    for (;;) {
        // xcb also returns 1 with both pointers null on a broken connection, so that case must
        // fall through to the check below.
        if (xcb_poll_for_reply(connection_, sequence, &reply, &error) && (reply || error))
            return true;
        if (xcb_connection_has_error(connection_)) {
            lost_ = kX11ServerGone;
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            unanswered_ = sequence;
            return false;
        }
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // Events and other replies wake this too, so each round works out the time left anew.
        poll(&readable, 1, static_cast<int>(left.count()));
    }
}

bool X11Answers::caughtUp()
{
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    const int answered = xcb_poll_for_reply(connection_, *unanswered_, &reply, &error);
    std::free(reply);
    std::free(error);
    if (xcb_connection_has_error(connection_)) {
        lost_ = kX11ServerGone;
        return false;
    }
    if (!answered)
        return false;
    unanswered_.reset();
    return true;
}

} // namespace rampolo::display
