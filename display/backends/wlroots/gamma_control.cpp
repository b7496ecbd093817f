#include "gamma_control.h"

#include <unistd.h>

#include "gamma_table_file.h"
#include "wlr-gamma-control-unstable-v1-client-protocol.h"

namespace rampolo::display {

namespace {

// X11 counts a ramp's entries in 16 bits and no card has more; a larger
// size from a compositor is not believed, nor a memory file sized after it made.
constexpr std::uint32_t kMostEntries = 65536;

void gammaSize(void* data, zwlr_gamma_control_v1*, std::uint32_t size)
{
    static_cast<WaylandOutput*>(data)->announcedSize = size;
}

void gammaFailed(void* data, zwlr_gamma_control_v1*)
{
    auto* o = static_cast<WaylandOutput*>(data);
    o->failed = true;
    if (o->state != Control::Holding)
        return; // an answer to the request: taken with the others
    // The output was this program's: another took it, or the compositor
    // could not apply the table. Either way the ramp is gone; whether and
    // when to ask for it again is not decided here.
    letGoOfControl(*o);
    o->held.reset();
    o->holder = RampHolder::AnotherProgram;
    if (o->outputsChanged)
        *o->outputsChanged = true;
}

} // namespace

void askForControl(zwlr_gamma_control_manager_v1* manager, WaylandOutput& o, std::uint64_t answeredBy)
{
    static const zwlr_gamma_control_v1_listener listener = {&gammaSize, &gammaFailed};
    o.control = zwlr_gamma_control_manager_v1_get_gamma_control(manager, o.output);
    zwlr_gamma_control_v1_add_listener(o.control, &listener, &o);
    o.state = Control::Asked;
    o.asked = true;
    o.askAgain = false;
    o.announcedSize.reset();
    o.failed = false;
    o.answeredBy = answeredBy;
}

void takeControlAnswer(WaylandOutput& o, std::uint64_t syncsDone, bool askAgainWhenTaken)
{
    if (o.state != Control::Asked || syncsDone < o.answeredBy)
        return;
    o.takenFromHolder = false;
    o.sizeProblem.clear();
    if (o.failed) {
        // Refused at once: held by another, or no gamma at all, unless
        // a size given before (now or earlier) shows it has one.
        o.holder =
            o.announcedSize || o.rampSize >= 2 ? RampHolder::AnotherProgram : RampHolder::AnotherProgramOrNoGamma;
        letGoOfControl(o);
        return;
    }
    if (!o.announcedSize) {
        // Neither a size nor a refusal: wlroots 0.15 has taken the output
        // from the program that held it, dropping its ramp, and tells
        // the asker nothing. The control is let go at once: kept, it
        // would drop the ramp of whoever holds the output next when it goes.
        o.holder = RampHolder::AnotherProgram;
        o.takenFromHolder = true;
        // The output is nobody's now: the second request is answered.
        o.askAgain = askAgainWhenTaken;
        letGoOfControl(o);
        return;
    }
    const std::uint32_t size = *o.announcedSize;
    o.holder = RampHolder::Nobody;
    if (size < 2 || size > kMostEntries) {
        o.rampSize = 0;
        o.sizeProblem =
            "the Wayland compositor gives output " + o.shownName() + " a ramp size of " + std::to_string(size);
        letGoOfControl(o);
        return;
    }
    o.rampSize = static_cast<int>(size);
    o.state = Control::Holding;
}

void letGoOfControl(WaylandOutput& o)
{
    if (o.control)
        zwlr_gamma_control_v1_destroy(o.control);
    o.control = nullptr;
    o.state = Control::None;
}

bool sendRamp(WaylandOutput& o, const VideoRamp& ramp, std::string& reason)
{
    const int fd = gammaTableFile(ramp, reason);
    if (fd < 0)
        return false;
    // libwayland sends a duplicate of the descriptor.
    zwlr_gamma_control_v1_set_gamma(o.control, fd);
    close(fd);
    return true;
}

std::string whyNotOurs(const WaylandOutput& o)
{
    if (!o.sizeProblem.empty())
        return o.sizeProblem;
    if (o.holder == RampHolder::AnotherProgramOrNoGamma)
        return "output " + o.shownName() + " is held by another program, or has no gamma here";
    if (o.takenFromHolder)
        return "output " + o.shownName() +
               " was held by another program: this compositor dropped that program's ramp when Rampolo "
               "asked for the output, and gave Rampolo none (wlroots 0.15 does so)";
    return "output " + o.shownName() + " is held by another program";
}

} // namespace rampolo::display
