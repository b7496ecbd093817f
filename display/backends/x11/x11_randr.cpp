// The X11 back end: RandR's CRTC gamma ramps through xcb-randr, and the
// profiles assigned through X properties.
#include "x11_randr.h"

#include "colord.h"
#include "fingerprint.h"
#include "monitor_identity.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace rampolo::display {

namespace {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

constexpr const char* kServerGone = "the X server went away";
constexpr const char* kNoAnswer = kX11NoAnswer;
// How long a request may wait for its answer. xcb itself waits for ever, and
// a stopped server (kill -STOP, a hung driver) would hold the program with it.
constexpr std::chrono::milliseconds kAnswerTime{5000};

// The largest profile read from an X property: 32 MiB in 4-byte units.
constexpr std::uint32_t kMaxPropertyUnits = 8u * 1024 * 1024;
// Of an output's EDID only the 128-byte base block names the monitor.
constexpr std::uint32_t kEdidUnits = 128 / 4;

std::string errorText(const xcb_generic_error_t* error, const char* request)
{
    static const char* const names[] = {"",          "BadRequest", "BadValue", "BadWindow",   "BadPixmap", "BadAtom",
                                        "BadCursor", "BadFont",    "BadMatch", "BadDrawable", "BadAccess"};
    const int code = error->error_code;
    const std::string name = code > 0 && code <= 10 ? names[code] : "error " + std::to_string(code);
    return std::string(request) + " failed (" + name + ")";
}

// Answers from the server, each awaited at most kAnswerTime. Once the
// server has gone, every later request fails at once with that reason. Once
// it has stayed silent, every later request fails at once too, until the
// request it did not answer is answered: it answers in order, so then it
// has caught up (a server stopped with kill -STOP and continued).
class Answers {
public:
    explicit Answers(xcb_connection_t* connection) : connection_(connection) {}

    // The reply to request `sequence`; null with the reason: the server's
    // error for `request`, or the server gone or silent.
    template <typename T>
    Reply<T> await(unsigned sequence, const char* request, std::string& reason)
    {
        xcb_generic_error_t* error = nullptr;
        void* reply = nullptr;
        if (!wait(sequence, reply, error)) {
            reason = lost_.empty() ? kNoAnswer : lost_;
            return nullptr;
        }
        if (error) {
            reason = errorText(error, request);
            std::free(error);
        }
        return Reply<T>(static_cast<T*>(reply));
    }

    // Whether every request sent so far has been answered (so xcb has what
    // any of them returned and will not block on it); false with the reason.
    bool settle(std::string& reason)
    {
        Reply<xcb_get_input_focus_reply_t> sync =
            await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection_).sequence, "GetInputFocus", reason);
        return static_cast<bool>(sync);
    }

    // Gone, or silent: nothing more is answered for now.
    bool lost() const { return !lost_.empty() || unanswered_; }
    bool silent() const { return lost_.empty() && unanswered_; }
    std::string why() const { return lost_.empty() ? kNoAnswer : lost_; }
    // Forgets the reply to a request that will not be awaited, so xcb does
    // not keep it.
    void discard(unsigned sequence) { xcb_discard_reply(connection_, sequence); }

private:
    bool wait(unsigned sequence, void*& reply, xcb_generic_error_t*& error)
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
            if (xcb_poll_for_reply(connection_, sequence, &reply, &error) && (reply || error))
                return true;
            if (xcb_connection_has_error(connection_)) {
                lost_ = kServerGone;
                return false;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                unanswered_ = sequence;
                return false;
            }
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&readable, 1, static_cast<int>(left.count()));
        }
    }

    // Whether the request the server left unanswered has been answered now
    // (without waiting); the connection broken meanwhile is the server gone.
    bool caughtUp()
    {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        const int answered = xcb_poll_for_reply(connection_, *unanswered_, &reply, &error);
        std::free(reply);
        std::free(error);
        if (xcb_connection_has_error(connection_)) {
            lost_ = kServerGone;
            return false;
        }
        if (!answered)
            return false;
        unanswered_.reset();
        return true;
    }

    xcb_connection_t* connection_;
    std::string lost_;
    std::optional<unsigned> unanswered_;
};

class X11VideoCard : public VideoCard {
public:
    X11VideoCard(xcb_connection_t* connection, xcb_window_t root, std::string display, int major, int minor,
                 xcb_atom_t edidAtom, xcb_randr_get_screen_resources_current_cookie_t resources)
        : connection_(connection), answers_(connection), root_(root), display_(std::move(display)), major_(major),
          minor_(minor), edidAtom_(edidAtom), sentResources_(resources)
    {}
    ~X11VideoCard() override { xcb_disconnect(connection_); }

    std::string description() const override
    {
        return "X11 (RandR " + std::to_string(major_) + "." + std::to_string(minor_) + ") on " + display_;
    }
    std::optional<std::string> loadRefusal() const override { return std::nullopt; }
    bool answering() const override { return !answers_.silent(); }
    bool eventsReconfigured() const override { return reconfigured_; }

    bool outputs(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        receivedRamps_.clear();
        outputOrder_.clear();
        // The first listing's request went out with the version query.
        const xcb_randr_get_screen_resources_current_cookie_t resourcesCookie =
            sentResources_ ? *sentResources_ : xcb_randr_get_screen_resources_current(connection_, root_);
        sentResources_.reset();
        Reply<xcb_randr_get_screen_resources_current_reply_t> resources =
            answers_.await<xcb_randr_get_screen_resources_current_reply_t>(resourcesCookie.sequence,
                                                                           "RRGetScreenResourcesCurrent", reason);
        if (!resources)
            return false;
        const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources.get());
        const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
        std::map<xcb_randr_crtc_t, std::vector<std::size_t>> byCrtc;
        // Every request is sent before any answer is awaited: one round
        // trip to the server for all outputs, one for all their ramps. The
        // ramps' replies give their sizes, and each is kept for the first
        // readRamp of its CRTC, so listing and reading cost no third trip.
        // The monitors' EDIDs travel with the outputs' information.
        std::vector<xcb_randr_get_output_info_cookie_t> infoCookies;
        std::vector<std::optional<xcb_randr_get_output_property_cookie_t>> edidCookies;
        std::map<xcb_randr_crtc_t, xcb_randr_get_crtc_gamma_cookie_t> rampCookies;
        for (int k = 0; k < count; ++k) {
            infoCookies.push_back(xcb_randr_get_output_info(connection_, ids[k], resources->config_timestamp));
            edidCookies.push_back(edidAtom_ == XCB_NONE
                                      ? std::nullopt
                                      : std::optional(xcb_randr_get_output_property(
                                            connection_, ids[k], edidAtom_, XCB_ATOM_ANY, 0, kEdidUnits, 0, 0)));
        }
        for (int k = 0; k < count; ++k) {
            Reply<xcb_randr_get_output_info_reply_t> info = answers_.await<xcb_randr_get_output_info_reply_t>(
                infoCookies[static_cast<std::size_t>(k)].sequence, "RRGetOutputInfo", reason);
            Reply<xcb_randr_get_output_property_reply_t> edid;
            if (const auto& cookie = edidCookies[static_cast<std::size_t>(k)]; cookie && !answers_.lost()) {
                std::string ignored; // an output without one is no failure
                edid = answers_.await<xcb_randr_get_output_property_reply_t>(cookie->sequence, "RRGetOutputProperty",
                                                                             ignored);
            }
            if (answers_.lost()) {
                reason = answers_.why();
                for (std::size_t j = static_cast<std::size_t>(k) + 1; j < infoCookies.size(); ++j) {
                    answers_.discard(infoCookies[j].sequence);
                    if (edidCookies[j])
                        answers_.discard(edidCookies[j]->sequence);
                }
                return false;
            }
            if (!info)
                continue; // an output removed since the listing
            if (info->connection != XCB_RANDR_CONNECTION_CONNECTED)
                continue;
            const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
            Output output;
            output.name.assign(name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
            outputIds_[output.name] = ids[k];
            identifyMonitor(output, edidBytes(edid.get()));
            if (info->crtc == XCB_NONE) {
                output.switchedOff = true;
                result.push_back(std::move(output));
                continue;
            }
            output.id = info->crtc;
            const int order = static_cast<int>(outputOrder_.size());
            outputOrder_[output.name] = order;
            if (!rampCookies.count(info->crtc))
                rampCookies.emplace(info->crtc, xcb_randr_get_crtc_gamma(connection_, info->crtc));
            byCrtc[info->crtc].push_back(result.size());
            result.push_back(std::move(output));
        }
        for (const auto& [crtc, cookie] : rampCookies) {
            std::string ignored;
            Reply<xcb_randr_get_crtc_gamma_reply_t> gamma;
            if (!answers_.lost())
                gamma = answers_.await<xcb_randr_get_crtc_gamma_reply_t>(cookie.sequence, "RRGetCrtcGamma", ignored);
            else
                answers_.discard(cookie.sequence);
            if (answers_.lost())
                continue;
            const int size = gamma ? gamma->size : 0;
            for (const std::size_t k : byCrtc[crtc])
                result[k].rampSize = size;
            if (gamma)
                receivedRamps_[crtc] = std::move(gamma);
        }
        if (answers_.lost()) {
            reason = answers_.why();
            return false;
        }
        for (const auto& [crtc, members] : byCrtc)
            for (const std::size_t a : members)
                for (const std::size_t b : members)
                    if (a != b)
                        result[a].sharing.push_back(result[b].name);
        separateTwins(result);
        return true;
    }

    bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) override
    {
        if (output.rampSize < 2) {
            reason = "output " + output.name + " has no gamma ramp (size " + std::to_string(output.rampSize) + ")";
            return false;
        }
        // The ramp fetched with the listing serves one read; later reads ask again.
        Reply<xcb_randr_get_crtc_gamma_reply_t> gamma;
        if (auto kept = receivedRamps_.find(crtcOf(output)); kept != receivedRamps_.end()) {
            gamma = std::move(kept->second);
            receivedRamps_.erase(kept);
        } else {
            gamma = answers_.await<xcb_randr_get_crtc_gamma_reply_t>(
                xcb_randr_get_crtc_gamma(connection_, crtcOf(output)).sequence, "RRGetCrtcGamma", reason);
            if (!gamma)
                return false;
        }
        const int n = gamma->size;
        if (n < 2 || xcb_randr_get_crtc_gamma_red_length(gamma.get()) != n ||
            xcb_randr_get_crtc_gamma_green_length(gamma.get()) != n ||
            xcb_randr_get_crtc_gamma_blue_length(gamma.get()) != n) {
            reason = "the X server sent a ramp of " + std::to_string(n) + " entries with channels of other lengths";
            return false;
        }
        const std::uint16_t* channels[] = {xcb_randr_get_crtc_gamma_red(gamma.get()),
                                           xcb_randr_get_crtc_gamma_green(gamma.get()),
                                           xcb_randr_get_crtc_gamma_blue(gamma.get())};
        for (const Channel c : kChannels)
            ramp.channels[c].assign(channels[c], channels[c] + n);
        return true;
    }

    bool writeRamp(const Output& output, const VideoRamp& ramp, std::string& reason) override
    {
        // The server answers any other size with BadMatch; it is never sent.
        if (!ramp.valid() || ramp.size() != output.rampSize) {
            reason = "a ramp of " + std::to_string(ramp.size()) + " entries for an output of " +
                     std::to_string(output.rampSize);
            return false;
        }
        const xcb_void_cookie_t cookie = xcb_randr_set_crtc_gamma_checked(
            connection_, crtcOf(output), static_cast<std::uint16_t>(ramp.size()), ramp.channels[Red].data(),
            ramp.channels[Green].data(), ramp.channels[Blue].data());
        receivedRamps_.erase(crtcOf(output)); // the read-back must ask the server
        if (!answers_.settle(reason))
            return false;
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            reason = errorText(error, "RRSetCrtcGamma");
            std::free(error);
            return false;
        }
        return true;
    }

    std::optional<AssignedProfile> assignedProfile(const Output& output) override
    {
        // The output's own property first, then colord, then the screen's
        // atom; what this program published itself is no assignment.
        if (const auto id = outputIds_.find(output.name); id != outputIds_.end()) {
            const Published property = readPublished(id->second, std::nullopt);
            if (property.bytes && !property.bytes->empty() && !property.ours()) {
                AssignedProfile profile;
                profile.source = "RandR output property _ICC_PROFILE";
                profile.bytes = std::move(*property.bytes);
                return profile;
            }
        }
        if (std::optional<AssignedProfile> profile = colordProfile(output.name))
            return profile;
        // "ICC Profiles in X": _ICC_PROFILE for the first monitor, _ICC_PROFILE_n
        // for the n-th after it, in the order the outputs are listed.
        const auto order = outputOrder_.find(output.name);
        const int n = order == outputOrder_.end() ? 0 : order->second;
        const Published property = readPublished(std::nullopt, n);
        if (!property.bytes || property.bytes->empty() || property.ours())
            return std::nullopt;
        AssignedProfile profile;
        profile.source = "X root window " + rootPropertyName(n);
        profile.screenLevel = true;
        profile.bytes = std::move(*property.bytes);
        return profile;
    }

    int eventDescriptor() override
    {
        if (!listening_) {
            // Outputs plugged, switched or moved, and their properties (an
            // _ICC_PROFILE or EDID set by another program). A ramp set by
            // another program sends nothing: the keeper reads at intervals.
            xcb_randr_select_input(connection_, root_,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
            xcb_flush(connection_);
            listening_ = true;
        }
        return xcb_get_file_descriptor(connection_);
    }

    bool takeEvents(bool& changed, std::string& lost) override
    {
        changed = false;
        reconfigured_ = false;
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const int type = event->response_type & 0x7f;
            if (randr && type == randr->first_event + XCB_RANDR_SCREEN_CHANGE_NOTIFY) {
                changed = reconfigured_ = true;
            } else if (randr && type == randr->first_event + XCB_RANDR_NOTIFY) {
                changed = true;
                const auto* notify = reinterpret_cast<const xcb_randr_notify_event_t*>(event);
                if (notify->subCode != XCB_RANDR_NOTIFY_OUTPUT_PROPERTY)
                    reconfigured_ = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) {
            lost = kServerGone;
            return false;
        }
        return true;
    }

    // "ICC Profiles in X": the output's _ICC_PROFILE property, and the root
    // window's _ICC_PROFILE (first monitor) or _ICC_PROFILE_n. Beside each
    // goes _RAMPOLO_ + its name, holding the fingerprint of what this
    // program wrote there: while the two agree the profile is this
    // program's publication, which it may take back and which no one reads
    // as a desktop's assignment (not this program either, after a restart);
    // once another program writes the profile they disagree, and it is
    // theirs.
    bool publishProfiles(const std::vector<Publication>& kept, std::string& reason) override
    {
        std::map<std::string, std::span<const std::uint8_t>> wanted;
        for (const Publication& p : kept)
            wanted[p.output] = p.profile;
        // Readers wait while the profile and its mark change together.
        xcb_grab_server(connection_);
        std::vector<xcb_void_cookie_t> cookies;
        for (const auto& [name, id] : outputIds_) {
            const auto want = wanted.find(name);
            reconcile(id, std::nullopt, want == wanted.end() ? nullptr : &want->second, cookies);
        }
        // Root indices follow the order of the switched-on outputs; any
        // beyond them that this program wrote before are stale.
        std::map<int, std::string> byOrder;
        for (const auto& [name, order] : outputOrder_)
            byOrder[order] = name;
        for (int n = 0; n < std::max<int>(kMostRootProfiles, static_cast<int>(byOrder.size())); ++n) {
            const auto name = byOrder.find(n);
            const auto want = name == byOrder.end() ? wanted.end() : wanted.find(name->second);
            reconcile(std::nullopt, n, want == wanted.end() ? nullptr : &want->second, cookies);
        }
        xcb_ungrab_server(connection_);
        if (!answers_.settle(reason))
            return false;
        for (const xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                reason = errorText(error, "ChangeProperty");
                std::free(error);
                return false;
            }
        return true;
    }

private:
    // The root window's property for the n-th switched-on output.
    static std::string rootPropertyName(int n) { return n == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(n); }
    // The root indices looked through for this program's stale publications.
    static constexpr int kMostRootProfiles = 8;

    // A published profile (on an output, or on the root window at index n)
    // and its mark.
    struct Published {
        std::optional<std::vector<std::uint8_t>> bytes;
        std::string mark;
        bool ours() const { return bytes && !mark.empty() && mark == fingerprint(*bytes); }
    };

    // Both properties, asked for together.
    Published readPublished(std::optional<xcb_randr_output_t> output, std::optional<int> n)
    {
        const std::string name = output ? std::string("_ICC_PROFILE") : rootPropertyName(*n);
        const xcb_atom_t atom = internAtom(name.c_str()), markAtom = internAtom(("_RAMPOLO" + name).c_str());
        Published found;
        if (atom == XCB_NONE)
            return found;
        std::string ignored;
        if (output) {
            auto ask = [&](xcb_atom_t a) {
                return xcb_randr_get_output_property(connection_, *output, a, XCB_ATOM_ANY, 0, kMaxPropertyUnits, 0, 0);
            };
            const auto profileCookie = ask(atom);
            const auto markCookie = markAtom == XCB_NONE ? std::nullopt : std::optional(ask(markAtom));
            Reply<xcb_randr_get_output_property_reply_t> profile =
                answers_.await<xcb_randr_get_output_property_reply_t>(profileCookie.sequence, "RRGetOutputProperty",
                                                                      ignored);
            Reply<xcb_randr_get_output_property_reply_t> mark;
            if (markCookie)
                mark = answers_.await<xcb_randr_get_output_property_reply_t>(markCookie->sequence,
                                                                             "RRGetOutputProperty", ignored);
            if (profile && profile->format == 8 && profile->num_items > 0) {
                const auto* data = xcb_randr_get_output_property_data(profile.get());
                const auto length = static_cast<std::size_t>(
                    std::max(0, xcb_randr_get_output_property_data_length(profile.get())));
                found.bytes.emplace(data, data + std::min<std::size_t>(profile->num_items, length));
            }
            if (mark && mark->format == 8) {
                const auto* data = xcb_randr_get_output_property_data(mark.get());
                found.mark.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(std::max(
                                                                           0, xcb_randr_get_output_property_data_length(mark.get()))));
            }
            return found;
        }
        auto ask = [&](xcb_atom_t a) { return xcb_get_property(connection_, 0, root_, a, XCB_ATOM_ANY, 0, kMaxPropertyUnits); };
        const auto profileCookie = ask(atom);
        const auto markCookie = markAtom == XCB_NONE ? std::nullopt : std::optional(ask(markAtom));
        Reply<xcb_get_property_reply_t> profile =
            answers_.await<xcb_get_property_reply_t>(profileCookie.sequence, "GetProperty", ignored);
        Reply<xcb_get_property_reply_t> mark;
        if (markCookie)
            mark = answers_.await<xcb_get_property_reply_t>(markCookie->sequence, "GetProperty", ignored);
        if (profile && profile->format == 8 && xcb_get_property_value_length(profile.get()) > 0) {
            const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(profile.get()));
            found.bytes.emplace(data, data + xcb_get_property_value_length(profile.get()));
        }
        if (mark && mark->format == 8)
            found.mark.assign(static_cast<const char*>(xcb_get_property_value(mark.get())),
                              static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(mark.get()))));
        return found;
    }

    // Makes one place hold `wanted` with this program's mark, or, for none,
    // takes away what this program published there; another program's
    // profile is left as it is.
    void reconcile(std::optional<xcb_randr_output_t> output, std::optional<int> n,
                   const std::span<const std::uint8_t>* wanted, std::vector<xcb_void_cookie_t>& cookies)
    {
        const Published now = readPublished(output, n);
        const std::string name = output ? std::string("_ICC_PROFILE") : rootPropertyName(*n);
        if (!wanted) {
            if (!now.ours())
                return;
            const xcb_atom_t atom = internAtom(name.c_str()), markAtom = internAtom(("_RAMPOLO" + name).c_str());
            for (const xcb_atom_t a : {atom, markAtom})
                if (output)
                    xcb_randr_delete_output_property(connection_, *output, a);
                else
                    xcb_delete_property(connection_, root_, a);
            return;
        }
        const std::string mark = fingerprint(*wanted);
        if (now.ours() && now.mark == mark)
            return;
        const xcb_atom_t atom = internAtom(name.c_str(), false), markAtom = internAtom(("_RAMPOLO" + name).c_str(), false);
        if (atom == XCB_NONE || markAtom == XCB_NONE)
            return;
        // Without BIG-REQUESTS a request holds 256 KiB; a profile larger
        // than what one request may carry goes in pieces, appended.
        const std::size_t most = std::max<std::size_t>(4096, xcb_get_maximum_request_length(connection_) * 4 - 64);
        auto change = [&](xcb_atom_t a, xcb_atom_t type, std::span<const std::uint8_t> bytes) {
            for (std::size_t at = 0; at < bytes.size() || at == 0; at += most) {
                const std::size_t count = std::min(most, bytes.size() - at);
                const std::uint8_t mode = at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND;
                cookies.push_back(output ? xcb_randr_change_output_property_checked(
                                               connection_, *output, a, type, 8, mode,
                                               static_cast<std::uint32_t>(count), bytes.data() + at)
                                         : xcb_change_property_checked(connection_, mode, root_, a, type, 8,
                                                                       static_cast<std::uint32_t>(count),
                                                                       bytes.data() + at));
                if (bytes.empty())
                    break;
            }
        };
        change(atom, XCB_ATOM_CARDINAL, *wanted);
        change(markAtom, XCB_ATOM_STRING,
               std::span(reinterpret_cast<const std::uint8_t*>(mark.data()), mark.size()));
    }

    static xcb_randr_crtc_t crtcOf(const Output& output) { return static_cast<xcb_randr_crtc_t>(output.id); }

    // An EDID property's bytes, no more than its reply holds; none when the
    // output has no such property.
    static std::span<const std::uint8_t> edidBytes(const xcb_randr_get_output_property_reply_t* reply)
    {
        if (!reply || reply->format != 8)
            return {};
        const int length = xcb_randr_get_output_property_data_length(reply);
        return {xcb_randr_get_output_property_data(reply),
                std::min<std::size_t>(reply->num_items, static_cast<std::size_t>(std::max(length, 0)))};
    }

    // The atom for `name`; with `onlyIfExists`, none for a name no client has used.
    // An atom, once it exists, lasts as long as the server: each is asked
    // for once.
    xcb_atom_t internAtom(const char* name, bool onlyIfExists = true)
    {
        if (const auto known = atoms_.find(name); known != atoms_.end())
            return known->second;
        std::string ignored;
        Reply<xcb_intern_atom_reply_t> reply = answers_.await<xcb_intern_atom_reply_t>(
            xcb_intern_atom(connection_, onlyIfExists, static_cast<std::uint16_t>(std::strlen(name)), name).sequence,
            "InternAtom", ignored);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        if (atom != XCB_NONE)
            atoms_[name] = atom;
        return atom;
    }
    std::map<std::string, xcb_atom_t> atoms_;

    xcb_connection_t* connection_;
    Answers answers_;
    bool listening_ = false;
    bool reconfigured_ = false; // what the last takeEvents took moved outputs, not only properties
    xcb_window_t root_;
    std::string display_;
    int major_, minor_;
    xcb_atom_t edidAtom_;
    std::map<std::string, xcb_randr_output_t> outputIds_;
    std::map<std::string, int> outputOrder_;
    std::optional<xcb_randr_get_screen_resources_current_cookie_t> sentResources_;
    std::map<xcb_randr_crtc_t, Reply<xcb_randr_get_crtc_gamma_reply_t>> receivedRamps_;
};

} // namespace

bool x11Serves()
{
    const char* named = std::getenv("DISPLAY");
    return named && *named;
}

std::unique_ptr<VideoCard> openX11VideoCard(std::string& reason)
{
    const char* named = std::getenv("DISPLAY");
    if (!named || !*named) {
        reason = "no X server (DISPLAY is not set)";
        return nullptr;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(named, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        reason = std::string("cannot connect to the X server ") + named;
        return nullptr;
    }
    auto fail = [&](std::string why) -> std::unique_ptr<VideoCard> {
        xcb_disconnect(connection);
        reason = std::move(why);
        return nullptr;
    };
    // Requests go out in batches and their answers are awaited together:
    // RandR's and Xwayland's presence in one round trip, RandR's version and
    // the first listing's screen resources in the next. A server older than
    // RandR 1.2 answers the second with an error, unread: the connection
    // closes with it.
    // RandR's query goes first, so once Xwayland's is answered xcb holds
    // RandR's answer too and looks it up without waiting.
    static const char xwaylandName[] = "XWAYLAND";
    static const char edidName[] = "EDID";
    Answers answers(connection);
    std::string why;
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    Reply<xcb_query_extension_reply_t> xwayland = answers.await<xcb_query_extension_reply_t>(
        xcb_query_extension(connection, sizeof xwaylandName - 1, xwaylandName).sequence, "QueryExtension", why);
    if (answers.lost())
        return fail(why);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return fail("the X server has no RandR extension");
    if (xwayland && xwayland->present)
        return fail("the X server is Xwayland, whose gamma calls fail: the Wayland compositor owns the ramps");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int k = 0; k < screen && it.rem; ++k)
        xcb_screen_next(&it);
    if (!it.rem)
        return fail("the X server has no screen " + std::to_string(screen));
    const xcb_randr_query_version_cookie_t versionCookie = xcb_randr_query_version(connection, 1, 6);
    const xcb_randr_get_screen_resources_current_cookie_t resources =
        xcb_randr_get_screen_resources_current(connection, it.data->root);
    // The name the drivers give each output's EDID property, interned rather
    // than looked up: the answer then never depends on whether a monitor
    // has been seen yet.
    const xcb_intern_atom_cookie_t edidCookie = xcb_intern_atom(connection, 0, sizeof edidName - 1, edidName);
    Reply<xcb_randr_query_version_reply_t> version =
        answers.await<xcb_randr_query_version_reply_t>(versionCookie.sequence, "RRQueryVersion", why);
    if (!version)
        return fail(answers.lost() ? why : "the X server did not answer RandR's version query");
    Reply<xcb_intern_atom_reply_t> edidAtom =
        answers.await<xcb_intern_atom_reply_t>(edidCookie.sequence, "InternAtom", why);
    if (answers.lost())
        return fail(why);
    if (version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2))
        return fail("RandR " + std::to_string(version->major_version) + "." + std::to_string(version->minor_version) +
                    " is older than 1.2, which has per-output ramps");
    return std::make_unique<X11VideoCard>(connection, it.data->root, named, static_cast<int>(version->major_version),
                                          static_cast<int>(version->minor_version),
                                          edidAtom ? edidAtom->atom : XCB_NONE, resources);
}

} // namespace rampolo::display
