// The wlroots back end: the gamma-control protocol of compositors built on
// wlroots, through libwayland-client and code wayland-scanner generates.
// The card here answers the VideoCard interface from the registry's
// globals; its parts are each a file of this folder: the connection with
// its deadlines (wayland_connection), the outputs and their names
// (wayland_output), the gamma control's requests and answers
// (gamma_control), the tables sent (gamma_table_file), and what a keeper
// tells the others (keeper_coordination).
#include "wlroots_gamma.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <wayland-client.h>

#include "colord.h"
#include "gamma_control.h"
#include "keeper_coordination.h"
#include "user_folders.h"
#include "wayland_connection.h"
#include "wayland_output.h"
#include "wlr-gamma-control-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace rampolo::display {

namespace {

// More than enough round trips for a listing: the outputs' names and the
// gamma controls' answers come in one, outputs plugged meanwhile in the next,
// and an output wlroots 0.15 gave nobody answers a keeper's second request
// in the one after.
constexpr int kMostListingTrips = 4;

constexpr const char* kLoadNote =
    "on this compositor a ramp lasts only while the program that set it runs: the compositor drops it when "
    "that program ends, however it ends. A ramp rampolo-cli apply loads goes when apply exits; rampolo-cli keep "
    "loads the calibration and holds it for as long as it runs";

class WlrootsVideoCard : public VideoCard {
public:
    WlrootsVideoCard(wl_display* display, std::string socket) : connection_(display), socket_(std::move(socket)) {}

    ~WlrootsVideoCard() override
    {
        // Letting go of the controls drops the ramps this program holds,
        // as its end would.
        for (auto& [global, o] : outputs_)
            forget(*o);
        report_.withdraw();
        if (xdgManager_)
            zxdg_output_manager_v1_destroy(xdgManager_);
        if (manager_)
            zwlr_gamma_control_manager_v1_destroy(manager_);
        if (registry_)
            wl_registry_destroy(registry_);
    }

    // The registry's globals, in one round trip: false with the reason when
    // the compositor does not answer or has no gamma control.
    bool start(std::string& reason)
    {
        registry_ = wl_display_get_registry(connection_.display());
        static const wl_registry_listener listener = {&WlrootsVideoCard::global, &WlrootsVideoCard::globalRemoved};
        wl_registry_add_listener(registry_, &listener, this);
        if (!connection_.roundTrip(reason))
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
    bool rampsDieWithUs() const override { return true; }

    bool outputs(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        if (!report_.sharing() && !takeKeepersReport(reason))
            return false;
        if (!settle(reason))
            return false;
        // A control held without a ramp of ours would only keep others
        // out (and on wlroots 0.15 leave the next program that asks
        // without an answer, waiting for ever).
        for (auto& [global, o] : outputs_)
            if (o->state == Control::Holding && !o->held)
                letGoOfControl(*o);
        connection_.flush();
        for (const auto& [global, o] : outputs_)
            result.push_back(listedOutput(*o, o->holder));
        report_.share(outputs_, socket_);
        return true;
    }

    bool outputsByName(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        if (!connection_.lost().empty()) {
            reason = connection_.lost();
            return false;
        }
        if (!nameOutputs(reason))
            return false;
        for (const auto& [global, o] : outputs_)
            result.push_back(listedOutput(*o, o->asked || o->keptBy != 0 ? o->holder : RampHolder::Unsaid));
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
            if (!connection_.roundTrip(reason))
                return false;
            takeControlAnswer(*o, connection_.syncsDone(), report_.sharing());
            if (o->state != Control::Holding) {
                reason = whyNotOurs(*o);
                return false;
            }
            if (o->rampSize != ramp.size()) {
                letGoOfControl(*o);
                reason = "the output's ramp now has " + std::to_string(o->rampSize) + " entries, not " +
                         std::to_string(ramp.size());
                return false;
            }
        }
        // A keeper says it holds the output before the table goes: a
        // program that sees the table (and then the output held) finds the
        // report saying so, and does not ask for the output.
        const std::optional<VideoRamp> before = o->held;
        o->held = ramp;
        o->holder = RampHolder::Rampolo;
        report_.share(outputs_, socket_);
        if (!sendRamp(*o, ramp, reason)) {
            o->held = before;
            o->holder = before ? RampHolder::Rampolo : RampHolder::Nobody;
            report_.share(outputs_, socket_);
            return false;
        }
        // The compositor answers a table it cannot apply with `failed`.
        if (!connection_.roundTrip(reason))
            return false;
        if (o->state != Control::Holding) {
            o->holder = RampHolder::Nobody;
            report_.share(outputs_, socket_);
            reason = "the Wayland compositor refused the ramp for " + output.name;
            return false;
        }
        report_.share(outputs_, socket_);
        return true;
    }

    std::optional<AssignedProfile> assignedProfile(const Output& output) override { return colordProfile(output.name); }

    int eventDescriptor() override { return connection_.descriptor(); }

    bool takeEvents(bool& changed, std::string& lost) override
    {
        changed = false;
        if (!connection_.readAvailable()) {
            lost = connection_.lost();
            return false;
        }
        changed = changed_;
        changed_ = false;
        if (changed)
            report_.share(outputs_, socket_);
        return true;
    }

    void shareHeldRamps() override
    {
        report_.start();
        report_.share(outputs_, socket_);
    }

    void askAgain(const Output& output) override
    {
        const auto it = outputs_.find(static_cast<std::uint32_t>(output.id));
        if (it != outputs_.end() && it->second->state == Control::None && it->second->keptBy == 0)
            it->second->askAgain = true;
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
            std::unique_ptr<WaylandOutput> o = bindOutput(registry, name, version);
            o->outputsChanged = &card->changed_;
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

    // Asks for the output's gamma control (and, from a compositor whose
    // wl_output does not say its name, its xdg-output): answered by the next
    // round trip.
    void ask(WaylandOutput& o)
    {
        askForControl(manager_, o, connection_.syncsSent() + 1);
        askXdgName(o, xdgManager_);
    }

    // Outputs come named in the round trip after they are bound: one more
    // when some have no name yet.
    bool nameOutputs(std::string& reason)
    {
        const bool unnamed =
            std::any_of(outputs_.begin(), outputs_.end(), [](const auto& entry) { return entry.second->unnamed(); });
        return !unnamed || connection_.roundTrip(reason);
    }

    // What a keeper of another process holds, from its report: those
    // outputs are never asked for (on wlroots 0.15 asking would take them
    // from it).
    bool takeKeepersReport(std::string& reason)
    {
        const std::optional<HeldRamps> report = keeperHeldRamps(socket_);
        if (report && !nameOutputs(reason))
            return false;
        followKeeper(outputs_, report);
        return true;
    }

    // Asks for every output not asked yet (or marked to be asked again)
    // and takes the answers.
    bool settle(std::string& reason)
    {
        if (!connection_.lost().empty()) {
            reason = connection_.lost();
            return false;
        }
        for (int trip = 0; trip < kMostListingTrips; ++trip) {
            bool waiting = false;
            for (auto& [global, o] : outputs_) {
                if ((!o->asked || (o->askAgain && o->state == Control::None)) && o->keptBy == 0)
                    ask(*o);
                waiting = waiting || o->state == Control::Asked;
            }
            if (!waiting)
                return true;
            if (!connection_.roundTrip(reason))
                return false;
            for (auto& [global, o] : outputs_)
                takeControlAnswer(*o, connection_.syncsDone(), report_.sharing());
        }
        return true;
    }

    void forget(WaylandOutput& o)
    {
        letGoOfControl(o);
        releaseOutput(o);
    }

    WaylandOutput* find(const Output& output, std::string& reason)
    {
        if (!connection_.lost().empty()) {
            reason = connection_.lost();
            return nullptr;
        }
        const auto it = outputs_.find(static_cast<std::uint32_t>(output.id));
        if (it == outputs_.end()) {
            reason = "output " + output.name + " is gone";
            return nullptr;
        }
        return it->second.get();
    }

    // Destroyed last, after every object made on it.
    WaylandConnection connection_;
    std::string socket_;
    wl_registry* registry_ = nullptr;
    zwlr_gamma_control_manager_v1* manager_ = nullptr;
    zxdg_output_manager_v1* xdgManager_ = nullptr;
    WaylandOutputs outputs_;
    bool changed_ = false;
    HeldRampsReport report_; // this program keeps: it tells the others what it holds
};

// The compositor's socket WAYLAND_DISPLAY names, or null.
const char* waylandSocket()
{
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return socket && *socket ? socket : nullptr;
}

} // namespace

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
    if (*socket != '/' && !userRuntimeFolder()) {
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
