// The wlroots back end: the gamma-control protocol of compositors built on
// wlroots, through libwayland-client and code wayland-scanner generates.
#include "wlroots_gamma.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "colord.h"
#include "held_ramps.h"
#include "monitor_identity.h"
#include "wlr-gamma-control-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace rampolo::display {

namespace {

constexpr const char* kGone = "the Wayland compositor went away";
constexpr const char* kNoAnswer = "the Wayland compositor does not answer";
// How long one round trip may take. libwayland waits for ever, and a
// stopped compositor would hold the program with it.
constexpr std::chrono::milliseconds kAnswerTime{5000};
// X11 counts a ramp's entries in 16 bits and no card has more; a larger
// size from a compositor is not believed, nor a memfd sized after it made.
constexpr std::uint32_t kMostEntries = 65536;
// wl_output names itself from version 4; before that xdg-output does, from
// its version 2.
constexpr std::uint32_t kOutputNameVersion = 4;
constexpr std::uint32_t kXdgOutputNameVersion = 2;
constexpr std::uint32_t kXdgOutputVersion = 3;
// More than enough round trips for a listing: the outputs' names and the
// gamma controls' answers come in one, outputs plugged meanwhile in the next.
constexpr int kMostListingTrips = 4;
// A keeper asks again for an output another program took, after this long:
// on later wlroots the answer says whether it is still held; wlroots 0.15
// leaves an output taken that way held by nobody.
constexpr std::chrono::seconds kAskAgainAfter{60};

constexpr const char* kLoadNote =
    "on this compositor a ramp lasts only while the program that set it runs: the compositor drops it when "
    "that program ends, however it ends. A ramp rampolo-cli apply loads goes when apply exits; rampolo-cli keep "
    "loads the calibration and holds it for as long as it runs";

// What Rampolo's request for an output's gamma control came to.
enum class Control {
    None,    // no control: nothing asked, or the answer taken and the control let go
    Asked,   // asked; the compositor's answers are not all in yet
    Holding, // the output is Rampolo's, at the size the compositor gave
};

class WlrootsVideoCard;

// One wl_output global, and what this program knows of its ramp.
struct WaylandOutput {
    WlrootsVideoCard* card = nullptr;
    std::uint32_t global = 0;
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name, xdgName, xdgDescription;

    Control state = Control::None;
    zwlr_gamma_control_v1* control = nullptr;
    bool asked = false;           // ever: its size and holder are known after the first answer
    std::uint64_t answeredBy = 0; // the round trip after which every answer to the request is in
    std::optional<std::uint32_t> announcedSize;
    bool failed = false;
    int rampSize = 0;
    RampHolder holder = RampHolder::Nobody;
    bool takenFromHolder = false; // wlroots 0.15 dropped another program's ramp when Rampolo asked
    std::optional<std::chrono::steady_clock::time_point> askAgainAt; // a keeper's next request for it
    std::string sizeProblem; // a size the compositor gave that cannot be a ramp's
    std::optional<VideoRamp> held;
    // While a keeper of another process holds what this program would ask
    // for, the output is never asked: its holder, size and ramp are the
    // keeper's report (held_ramps.h).
    long keptBy = 0;
    std::optional<VideoRamp> keeperRamp;

    std::string shownName() const
    {
        if (!name.empty())
            return name;
        if (!xdgName.empty())
            return xdgName;
        if (!xdgDescription.empty())
            return xdgDescription;
        return "OUTPUT-" + std::to_string(global);
    }
};

class WlrootsVideoCard : public VideoCard {
public:
    explicit WlrootsVideoCard(wl_display* display, std::string socket) : display_(display), socket_(std::move(socket))
    {}

    ~WlrootsVideoCard() override
    {
        // Letting go of the controls drops the ramps this program holds,
        // as its end would.
        for (auto& [global, o] : outputs_)
            forget(*o);
        if (sharing_)
            removeHeldRamps();
        if (xdgManager_)
            zxdg_output_manager_v1_destroy(xdgManager_);
        if (manager_)
            zwlr_gamma_control_manager_v1_destroy(manager_);
        if (registry_)
            wl_registry_destroy(registry_);
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }

    // The registry's globals, in one round trip: false with the reason when
    // the compositor does not answer or has no gamma control.
    bool start(std::string& reason)
    {
        registry_ = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {&WlrootsVideoCard::global, &WlrootsVideoCard::globalRemoved};
        wl_registry_add_listener(registry_, &listener, this);
        if (!roundTrip(reason))
            return false;
        if (!manager_) {
            reason = "this Wayland compositor offers no gamma control (wlroots' protocol)";
            return false;
        }
        changed_ = false;
        return true;
    }

    std::string description() const override
    {
        return "wlroots gamma control on " + socket_ + ": a ramp lasts while the program that set it runs";
    }
    std::optional<std::string> loadRefusal() const override { return std::nullopt; }
    std::optional<std::string> loadNote() const override { return std::string(kLoadNote); }

    bool outputs(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        if (!sharing_ && !followKeeper(reason))
            return false;
        if (!settle(reason))
            return false;
        // A control held without a ramp of ours would only keep others
        // out (and on wlroots 0.15 leave the next program that asks
        // without an answer, waiting for ever).
        for (auto& [global, o] : outputs_)
            if (o->state == Control::Holding && !o->held)
                letGo(*o);
        wl_display_flush(display_);
        for (const auto& [global, o] : outputs_)
            result.push_back(listedOutput(global, *o, o->holder));
        share();
        return true;
    }

    bool outputsByName(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        if (!lost_.empty()) {
            reason = lost_;
            return false;
        }
        if (!nameOutputs(reason))
            return false;
        for (const auto& [global, o] : outputs_)
            result.push_back(listedOutput(global, *o, o->asked || o->keptBy != 0 ? o->holder : RampHolder::Unsaid));
        return true;
    }

    bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) override
    {
        WaylandOutput* o = find(output, reason);
        if (!o)
            return false;
        if (o->held) {
            ramp = *o->held;
            return true;
        }
        if (o->keeperRamp) {
            ramp = *o->keeperRamp;
            return true;
        }
        if (o->holder == RampHolder::Nobody && o->sizeProblem.empty()) {
            reason = "the Wayland compositor does not tell an output's ramp (only the program that holds it "
                     "knows), and no program holds " +
                     output.name;
            return false;
        }
        reason = whyNotOurs(*o);
        return false;
    }

    bool writeRamp(const Output& output, const VideoRamp& ramp, std::string& reason) override
    {
        WaylandOutput* o = find(output, reason);
        if (!o)
            return false;
        // A table of another size is a protocol error, which ends the
        // connection: it is never sent.
        if (!ramp.valid() || ramp.size() != o->rampSize || o->rampSize < 2) {
            reason = o->rampSize < 2 ? whyNotOurs(*o)
                                     : "a ramp of " + std::to_string(ramp.size()) + " entries for an output of " +
                                           std::to_string(o->rampSize);
            return false;
        }
        if (o->holder != RampHolder::Nobody && o->holder != RampHolder::Rampolo) {
            reason = whyNotOurs(*o);
            return false;
        }
        if (o->keptBy != 0 && o->holder == RampHolder::Rampolo) {
            reason = "rampolo-cli keep (process " + std::to_string(o->keptBy) + ") holds output " + output.name +
                     ": it loads the profile assigned to the monitor (rampolo-cli assign) at its next check";
            return false;
        }
        if (o->state != Control::Holding) {
            ask(*o);
            if (!roundTrip(reason))
                return false;
            takeAnswer(*o);
            if (o->state != Control::Holding) {
                reason = whyNotOurs(*o);
                return false;
            }
            if (o->rampSize != ramp.size()) {
                letGo(*o);
                reason = "the output's ramp now has " + std::to_string(o->rampSize) + " entries, not " +
                         std::to_string(ramp.size());
                return false;
            }
        }
        if (!sendTable(*o, ramp, reason))
            return false;
        // The compositor answers a table it cannot apply with `failed`.
        o->held = ramp;
        o->holder = RampHolder::Rampolo;
        if (!roundTrip(reason))
            return false;
        if (o->state != Control::Holding) {
            o->holder = RampHolder::Nobody;
            share();
            reason = "the Wayland compositor refused the ramp for " + output.name;
            return false;
        }
        share();
        return true;
    }

    std::optional<AssignedProfile> assignedProfile(const Output& output) override { return colordProfile(output.name); }

    int eventDescriptor() override { return wl_display_get_fd(display_); }

    bool takeEvents(bool& changed, std::string& lost) override
    {
        changed = false;
        if (!lost_.empty() || !readAvailable()) {
            lost = lost_;
            return false;
        }
        changed = changed_;
        changed_ = false;
        if (changed)
            share();
        return true;
    }

    void shareHeldRamps() override
    {
        sharing_ = true;
        share();
    }

private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        auto* card = static_cast<WlrootsVideoCard*>(data);
        const std::string_view kind(interface);
        if (kind == zwlr_gamma_control_manager_v1_interface.name && !card->manager_) {
            card->manager_ = static_cast<zwlr_gamma_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_gamma_control_manager_v1_interface, 1));
        } else if (kind == zxdg_output_manager_v1_interface.name && version >= kXdgOutputNameVersion &&
                   !card->xdgManager_) {
            card->xdgManager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min(version, kXdgOutputVersion)));
        } else if (kind == wl_output_interface.name) {
            auto o = std::make_unique<WaylandOutput>();
            o->card = card;
            o->global = name;
            o->version = std::min(version, kOutputNameVersion);
            o->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, o->version));
            static const wl_output_listener listener = {
                [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                   const char*, std::int32_t) {},
                [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
                [](void*, wl_output*) {},
                [](void*, wl_output*, std::int32_t) {},
                [](void* d, wl_output*, const char* text) { static_cast<WaylandOutput*>(d)->name = text; },
                [](void*, wl_output*, const char*) {},
            };
            wl_output_add_listener(o->output, &listener, o.get());
            card->outputs_[name] = std::move(o);
            card->changed_ = true;
        }
    }

    static void globalRemoved(void* data, wl_registry*, std::uint32_t name)
    {
        auto* card = static_cast<WlrootsVideoCard*>(data);
        const auto it = card->outputs_.find(name);
        if (it == card->outputs_.end())
            return;
        card->forget(*it->second);
        card->outputs_.erase(it);
        card->changed_ = true;
    }

    static void gammaSize(void* data, zwlr_gamma_control_v1*, std::uint32_t size)
    {
        static_cast<WaylandOutput*>(data)->announcedSize = size;
    }

    static void gammaFailed(void* data, zwlr_gamma_control_v1*)
    {
        auto* o = static_cast<WaylandOutput*>(data);
        o->failed = true;
        if (o->state != Control::Holding)
            return; // an answer to the request: taken with the others
        // The output was this program's: another took it, or the compositor
        // could not apply the table. Either way the ramp is gone.
        o->card->letGo(*o);
        o->held.reset();
        o->holder = RampHolder::AnotherProgram;
        o->askAgainAt = std::chrono::steady_clock::now() + kAskAgainAfter;
        o->card->changed_ = true;
    }

    // Asks for the output's gamma control (and, from a compositor whose
    // wl_output does not say its name, its xdg-output): answered by the next
    // round trip.
    void ask(WaylandOutput& o)
    {
        static const zwlr_gamma_control_v1_listener listener = {&WlrootsVideoCard::gammaSize,
                                                                &WlrootsVideoCard::gammaFailed};
        o.control = zwlr_gamma_control_manager_v1_get_gamma_control(manager_, o.output);
        zwlr_gamma_control_v1_add_listener(o.control, &listener, &o);
        o.state = Control::Asked;
        o.asked = true;
        o.askAgainAt.reset();
        o.announcedSize.reset();
        o.failed = false;
        o.answeredBy = syncsSent_ + 1;
        if (o.version < kOutputNameVersion && xdgManager_ && !o.xdgOutput) {
            static const zxdg_output_v1_listener xdgListener = {
                [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
                [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
                [](void*, zxdg_output_v1*) {},
                [](void* d, zxdg_output_v1*, const char* text) { static_cast<WaylandOutput*>(d)->xdgName = text; },
                [](void* d, zxdg_output_v1*, const char* text) {
                    static_cast<WaylandOutput*>(d)->xdgDescription = text;
                },
            };
            o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgManager_, o.output);
            zxdg_output_v1_add_listener(o.xdgOutput, &xdgListener, &o);
        }
    }

    // What the compositor's answers to `ask` came to, once they are all in.
    void takeAnswer(WaylandOutput& o)
    {
        if (o.state != Control::Asked || syncsDone_ < o.answeredBy)
            return;
        o.takenFromHolder = false;
        o.sizeProblem.clear();
        if (o.failed) {
            // Refused at once: held by another, or no gamma at all, unless
            // a size given before (now or earlier) shows it has one.
            o.holder =
                o.announcedSize || o.rampSize >= 2 ? RampHolder::AnotherProgram : RampHolder::AnotherProgramOrNoGamma;
            o.askAgainAt = std::chrono::steady_clock::now() + kAskAgainAfter;
            letGo(o);
            return;
        }
        if (!o.announcedSize) {
            // Neither a size nor a refusal: wlroots 0.15 has taken the output
            // from the program that held it, dropping its ramp, and tells
            // the asker nothing. The control is let go at once: kept, it
            // would drop the ramp of whoever holds the output next when it goes.
            o.holder = RampHolder::AnotherProgram;
            o.takenFromHolder = true;
            // The output is nobody's now: a keeper asks again at once and
            // loads the calibration rather than leave it with no ramp.
            o.askAgainAt = std::chrono::steady_clock::now();
            letGo(o);
            return;
        }
        const std::uint32_t size = *o.announcedSize;
        o.holder = RampHolder::Nobody;
        if (size < 2 || size > kMostEntries) {
            o.rampSize = 0;
            o.sizeProblem =
                "the Wayland compositor gives output " + o.shownName() + " a ramp size of " + std::to_string(size);
            letGo(o);
            return;
        }
        o.rampSize = static_cast<int>(size);
        o.state = Control::Holding;
    }

    // Outputs come named in the round trip after they are bound: one more
    // when some have no name yet.
    bool nameOutputs(std::string& reason)
    {
        const bool unnamed = std::any_of(outputs_.begin(), outputs_.end(), [](const auto& entry) {
            return entry.second->name.empty() && entry.second->xdgName.empty();
        });
        return !unnamed || roundTrip(reason);
    }

    static Output listedOutput(std::uint32_t global, const WaylandOutput& o, RampHolder holder)
    {
        Output output;
        output.name = o.shownName();
        output.id = global;
        output.rampSize = o.rampSize;
        output.holder = holder;
        output.monitorId = outputMonitorId(output.name);
        output.monitorProblem = "the Wayland compositor does not give the monitor's EDID";
        return output;
    }

    // Tells the session's other programs what this one holds, when it has
    // changed since it last did.
    void share()
    {
        if (!sharing_)
            return;
        HeldRamps report;
        report.pid = static_cast<long>(getpid());
        report.compositor = socket_;
        for (const auto& [global, o] : outputs_) {
            if (!o->asked)
                continue;
            HeldOutput held{o->shownName(), o->holder, o->rampSize, std::nullopt};
            if (o->holder == RampHolder::Rampolo)
                held.ramp = o->held;
            report.outputs.push_back(std::move(held));
        }
        std::string text = heldRampsText(report), reason;
        if (text != shared_ && writeHeldRamps(text, reason))
            shared_ = std::move(text);
    }

    // Takes what a keeper of another process holds from its report, so
    // that its outputs are never asked for: on wlroots 0.15 asking would
    // take them from it.
    bool followKeeper(std::string& reason)
    {
        const std::optional<HeldRamps> report = keeperHeldRamps(socket_);
        if (report && !nameOutputs(reason))
            return false;
        for (auto& [global, o] : outputs_) {
            // Only what the keeper holds is taken from it: whether another
            // program holds the rest is asked as without a keeper.
            const HeldOutput* kept = report ? report->find(o->shownName()) : nullptr;
            if (kept && kept->holder == RampHolder::Rampolo && o->state == Control::None) {
                o->keptBy = report->pid;
                o->holder = kept->holder;
                o->rampSize = kept->rampSize;
                o->keeperRamp = kept->ramp;
                o->sizeProblem.clear();
                o->takenFromHolder = false;
            } else if (o->keptBy != 0) {
                // The keeper has ended or let the output go: asked anew.
                o->keptBy = 0;
                o->keeperRamp.reset();
                o->asked = o->state != Control::None;
            }
        }
        return true;
    }

    // Asks for every output not asked yet and takes the answers.
    bool settle(std::string& reason)
    {
        if (!lost_.empty()) {
            reason = lost_;
            return false;
        }
        for (int trip = 0; trip < kMostListingTrips; ++trip) {
            bool waiting = false;
            const auto now = std::chrono::steady_clock::now();
            for (auto& [global, o] : outputs_) {
                // A keeper asks again for what another program took, once
                // its time has come.
                const bool again = sharing_ && o->state == Control::None && o->askAgainAt && now >= *o->askAgainAt;
                if ((!o->asked || again) && o->keptBy == 0)
                    ask(*o);
                waiting = waiting || o->state == Control::Asked;
            }
            if (!waiting)
                return true;
            if (!roundTrip(reason))
                return false;
            for (auto& [global, o] : outputs_)
                takeAnswer(*o);
        }
        return true;
    }

    void letGo(WaylandOutput& o)
    {
        if (o.control)
            zwlr_gamma_control_v1_destroy(o.control);
        o.control = nullptr;
        o.state = Control::None;
    }

    void forget(WaylandOutput& o)
    {
        letGo(o);
        if (o.xdgOutput)
            zxdg_output_v1_destroy(o.xdgOutput);
        if (o.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o.output);
        else
            wl_output_destroy(o.output);
    }

    WaylandOutput* find(const Output& output, std::string& reason)
    {
        if (!lost_.empty()) {
            reason = lost_;
            return nullptr;
        }
        const auto it = outputs_.find(static_cast<std::uint32_t>(output.id));
        if (it == outputs_.end()) {
            reason = "output " + output.name + " is gone";
            return nullptr;
        }
        return it->second.get();
    }

    static std::string whyNotOurs(const WaylandOutput& o)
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

    // The three channels, red then green then blue, 16 bits each, in a
    // memory file the compositor reads from its start.
    bool sendTable(WaylandOutput& o, const VideoRamp& ramp, std::string& reason)
    {
        const int fd = memfd_create("rampolo-gamma", MFD_CLOEXEC);
        if (fd < 0) {
            reason = std::string("cannot make the table's memory file: ") + std::strerror(errno);
            return false;
        }
        bool written = true;
        for (const Channel c : kChannels) {
            const auto* bytes = reinterpret_cast<const char*>(ramp.channels[c].data());
            std::size_t left = ramp.channels[c].size() * sizeof(std::uint16_t);
            while (written && left > 0) {
                const ssize_t n = write(fd, bytes, left);
                if (n < 0 && errno == EINTR)
                    continue;
                written = n > 0;
                if (written) {
                    bytes += n;
                    left -= static_cast<std::size_t>(n);
                }
            }
        }
        // wlroots reads from the file's offset, which the descriptor sent
        // shares with this one.
        if (!written || lseek(fd, 0, SEEK_SET) != 0) {
            reason = std::string("cannot write the table's memory file: ") + std::strerror(errno);
            close(fd);
            return false;
        }
        // libwayland sends a duplicate of the descriptor.
        zwlr_gamma_control_v1_set_gamma(o.control, fd);
        close(fd);
        return true;
    }

    // Sends a sync and waits for its answer, reading and dispatching events
    // meanwhile, at most kAnswerTime. False with the reason when the
    // compositor went away or stayed silent; every later request then fails.
    bool roundTrip(std::string& reason)
    {
        if (!lost_.empty()) {
            reason = lost_;
            return false;
        }
        struct Sync {
            WlrootsVideoCard* card;
            std::uint64_t number;
            bool done = false;
        } sync{this, ++syncsSent_};
        static const wl_callback_listener listener = {[](void* data, wl_callback*, std::uint32_t) {
            auto* s = static_cast<Sync*>(data);
            s->done = true;
            s->card->syncsDone_ = s->number;
        }};
        wl_callback* callback = wl_display_sync(display_);
        wl_callback_add_listener(callback, &listener, &sync);
        const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
        while (!sync.done && pump(deadline, sync.done)) {}
        wl_callback_destroy(callback);
        if (!sync.done) {
            reason = lost_;
            return false;
        }
        return true;
    }

    // Flushes the requests, waits until events arrive (at most until
    // `deadline`), reads and dispatches them; returns at once when events
    // already queued set `done`. False once the connection is lost.
    bool pump(std::chrono::steady_clock::time_point deadline, const bool& done)
    {
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0)
                return lose();
        if (done) {
            wl_display_cancel_read(display_);
            return true;
        }
        const int fd = wl_display_get_fd(display_);
        for (;;) {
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

    // Reads whatever the compositor has sent, without waiting.
    bool readAvailable()
    {
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0)
                return lose();
        wl_display_flush(display_);
        if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0)
            return lose();
        return true;
    }

    bool lose()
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

    wl_display* display_;
    std::string socket_;
    wl_registry* registry_ = nullptr;
    zwlr_gamma_control_manager_v1* manager_ = nullptr;
    zxdg_output_manager_v1* xdgManager_ = nullptr;
    std::map<std::uint32_t, std::unique_ptr<WaylandOutput>> outputs_; // by global name
    std::uint64_t syncsSent_ = 0, syncsDone_ = 0;
    bool changed_ = false;
    std::string lost_;
    bool sharing_ = false; // this program keeps: it tells the others what it holds
    std::string shared_;   // what it told them last
};

// The compositor's socket WAYLAND_DISPLAY names, or null.
const char* waylandSocket()
{
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return socket && *socket ? socket : nullptr;
}

} // namespace

bool wlrootsServes() { return waylandSocket(); }

std::unique_ptr<VideoCard> openWlrootsVideoCard(std::string& reason)
{
    const char* socket = waylandSocket();
    if (!socket) {
        reason = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
        return nullptr;
    }
    // libwayland says why a connection failed on standard error, which is
    // the tool's to write; the reason is ours to give.
    wl_log_set_handler_client([](const char*, va_list) {});
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (*socket != '/' && !(runtime && *runtime == '/')) {
        reason = std::string("the Wayland compositor ") + socket +
                 " cannot be found: XDG_RUNTIME_DIR, the folder of its socket, is not set";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        reason = std::string("cannot connect to the Wayland compositor ") + socket;
        return nullptr;
    }
    auto card = std::make_unique<WlrootsVideoCard>(display, socket);
    if (!card->start(reason))
        return nullptr;
    return card;
}

} // namespace rampolo::display
