// The X11 back end: RandR's CRTC gamma ramps through xcb-randr, and the
// profiles assigned through X properties. The card here answers the
// VideoCard interface; its parts are each a file of this folder: waiting
// for the server's answers (x11_answers), listing the outputs
// (x11_output_listing), moving ramps (x11_crtc_gamma), and the profiles of
// "ICC Profiles in X" (x11_icc_profiles).
#include "x11_randr.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "colord.h"
#include "messages.h"
#include "x11_answers.h"
#include "x11_crtc_gamma.h"
#include "x11_icc_profiles.h"
#include "x11_output_listing.h"

namespace rampolo::display {

namespace {

class X11VideoCard : public VideoCard {
public:
    X11VideoCard(xcb_connection_t* connection, xcb_window_t root, std::string display, int major, int minor,
                 xcb_atom_t edidAtom, xcb_randr_get_screen_resources_current_cookie_t resources)
        : connection_(connection), answers_(connection), profiles_(connection, answers_, root), root_(root),
          display_(std::move(display)), major_(major), minor_(minor), edidAtom_(edidAtom), sentResources_(resources)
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
        // The first listing's request went out with the version query.
        const xcb_randr_get_screen_resources_current_cookie_t resources =
            sentResources_ ? *sentResources_ : xcb_randr_get_screen_resources_current(connection_, root_);
        sentResources_.reset();
        X11Listing listing;
        const bool listed = listX11Outputs(connection_, answers_, resources, edidAtom_, listing, reason);
        // Every output ever listed, so what was published on one since
        // unplugged can be taken back.
        for (const auto& [name, id] : listing.outputIds)
            outputIds_[name] = id;
        outputOrder_ = std::move(listing.outputOrder);
        receivedRamps_ = std::move(listing.ramps);
        if (!listed)
            return false;
        result = std::move(listing.outputs);
        return true;
    }

    bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) override
    {
        if (output.rampSize < 2) {
            reason = "output " + output.name + " has no gamma ramp (size " + std::to_string(output.rampSize) + ")";
            return false;
        }
        // The ramp fetched with the listing serves one read; later reads ask again.
        if (auto kept = receivedRamps_.find(crtcOf(output)); kept != receivedRamps_.end()) {
            const Reply<xcb_randr_get_crtc_gamma_reply_t> gamma = std::move(kept->second);
            receivedRamps_.erase(kept);
            return rampFromReply(*gamma, ramp, reason);
        }
        return readCrtcRamp(connection_, answers_, crtcOf(output), ramp, reason);
    }

    bool writeRamp(const Output& output, const VideoRamp& ramp, std::string& reason) override
    {
        receivedRamps_.erase(crtcOf(output)); // the read-back must ask the server
        return writeCrtcRamp(connection_, answers_, crtcOf(output), output.rampSize, ramp, reason);
    }

    std::optional<AssignedProfile> assignedProfile(const Output& output) override
    {
        std::vector<AssignedProfile> all = assignedProfiles(output, true);
        return all.empty() ? std::nullopt : std::optional(std::move(all.front()));
    }
    std::vector<AssignedProfile> assignedProfiles(const Output& output) override
    {
        return assignedProfiles(output, false);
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
            lost = kX11ServerGone;
            return false;
        }
        return true;
    }

    // "ICC Profiles in X" (x11_icc_profiles.h), on every output listed so
    // far and the root window.
    bool publishProfiles(const std::vector<Publication>& kept, std::string& reason) override
    {
        return profiles_.publish(outputIds_, outputOrder_, kept, reason);
    }

private:
    static xcb_randr_crtc_t crtcOf(const Output& output) { return static_cast<xcb_randr_crtc_t>(output.id); }

    // The output's own property first, then colord, then the screen's
    // atom; what this program published itself is no assignment.
    std::vector<AssignedProfile> assignedProfiles(const Output& output, bool firstOnly)
    {
        std::vector<AssignedProfile> found;
        const auto take = [&](std::optional<AssignedProfile> profile) {
            if (profile)
                found.push_back(std::move(*profile));
            return firstOnly && !found.empty();
        };
        if (const auto id = outputIds_.find(output.name); id != outputIds_.end())
            if (take(profiles_.onOutput(id->second)))
                return found;
        if (take(colordProfile(output.name)))
            return found;
        // _ICC_PROFILE for the first monitor, _ICC_PROFILE_n for the n-th
        // after it, in the order the outputs are listed.
        const auto order = outputOrder_.find(output.name);
        take(profiles_.onRoot(order == outputOrder_.end() ? 0 : order->second));
        return found;
    }

    xcb_connection_t* connection_;
    X11Answers answers_;
    IccProfilesInX profiles_;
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
        reason = std::string(kNoXServerText) + " " + named;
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
    X11Answers answers(connection);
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
