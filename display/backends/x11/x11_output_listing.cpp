#include "x11_output_listing.h"

#include <algorithm>
#include <optional>
#include <span>

#include "monitor_identity.h"

namespace rampolo::display {

namespace {

// Of an output's EDID only the 128-byte base block names the monitor.
constexpr std::uint32_t kEdidUnits = 128 / 4;

// An EDID property's bytes, no more than its reply holds; none when the
// output has no such property.
std::span<const std::uint8_t> edidBytes(const xcb_randr_get_output_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_randr_get_output_property_data_length(reply);
    return {xcb_randr_get_output_property_data(reply),
            std::min<std::size_t>(reply->num_items, static_cast<std::size_t>(std::max(length, 0)))};
}

} // namespace

bool listX11Outputs(xcb_connection_t* connection, X11Answers& answers,
                    xcb_randr_get_screen_resources_current_cookie_t resourcesCookie, xcb_atom_t edidAtom,
                    X11Listing& listing, std::string& reason)
{
    listing = {};
    std::vector<Output>& result = listing.outputs;
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources =
        answers.await<xcb_randr_get_screen_resources_current_reply_t>(resourcesCookie.sequence,
                                                                      "RRGetScreenResourcesCurrent", reason);
    if (!resources)
        return false;
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::map<xcb_randr_crtc_t, std::vector<std::size_t>> byCrtc;
    // The ramps' replies give their sizes, and each is kept for the first
    // read of its CRTC, so listing and reading cost no further trip. The
    // monitors' EDIDs and every CRTC's ramp travel with the outputs'
    // information: which CRTC drives which output is not known before it
    // comes back, and a ramp asked for then would cost a round trip of its
    // own. A CRTC that drives nothing costs its reply, unread.
    std::vector<xcb_randr_get_output_info_cookie_t> infoCookies;
    std::vector<std::optional<xcb_randr_get_output_property_cookie_t>> edidCookies;
    std::map<xcb_randr_crtc_t, xcb_randr_get_crtc_gamma_cookie_t> rampCookies;
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int crtcCount = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    for (int k = 0; k < crtcCount; ++k)
        rampCookies.emplace(crtcs[k], xcb_randr_get_crtc_gamma(connection, crtcs[k]));
    for (int k = 0; k < count; ++k) {
        infoCookies.push_back(xcb_randr_get_output_info(connection, ids[k], resources->config_timestamp));
        edidCookies.push_back(edidAtom == XCB_NONE
                                  ? std::nullopt
                                  : std::optional(xcb_randr_get_output_property(connection, ids[k], edidAtom,
                                                                                XCB_ATOM_ANY, 0, kEdidUnits, 0, 0)));
    }
    for (int k = 0; k < count; ++k) {
        Reply<xcb_randr_get_output_info_reply_t> info = answers.await<xcb_randr_get_output_info_reply_t>(
            infoCookies[static_cast<std::size_t>(k)].sequence, "RRGetOutputInfo", reason);
        Reply<xcb_randr_get_output_property_reply_t> edid;
        if (const auto& cookie = edidCookies[static_cast<std::size_t>(k)]; cookie && !answers.lost()) {
            std::string ignored; // an output without one is no failure
            edid =
                answers.await<xcb_randr_get_output_property_reply_t>(cookie->sequence, "RRGetOutputProperty", ignored);
        }
        if (answers.lost()) {
            reason = answers.why();
            for (std::size_t j = static_cast<std::size_t>(k) + 1; j < infoCookies.size(); ++j) {
                answers.discard(infoCookies[j].sequence);
                if (edidCookies[j])
                    answers.discard(edidCookies[j]->sequence);
            }
            for (const auto& [crtc, cookie] : rampCookies)
                answers.discard(cookie.sequence);
            return false;
        }
        if (!info)
            continue; // an output removed since the listing
        if (info->connection != XCB_RANDR_CONNECTION_CONNECTED)
            continue;
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        Output output;
        output.name.assign(name, static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info.get())));
        listing.outputIds[output.name] = ids[k];
        identifyMonitor(output, edidBytes(edid.get()));
        if (info->crtc == XCB_NONE) {
            output.switchedOff = true;
            result.push_back(std::move(output));
            continue;
        }
        output.id = info->crtc;
        const int order = static_cast<int>(listing.outputOrder.size());
        listing.outputOrder[output.name] = order;
        if (!rampCookies.count(info->crtc))
            rampCookies.emplace(info->crtc, xcb_randr_get_crtc_gamma(connection, info->crtc));
        byCrtc[info->crtc].push_back(result.size());
        result.push_back(std::move(output));
    }
    for (const auto& [crtc, cookie] : rampCookies) {
        if (!byCrtc.count(crtc)) {
            answers.discard(cookie.sequence); // drives no connected output
            continue;
        }
        std::string ignored;
        Reply<xcb_randr_get_crtc_gamma_reply_t> gamma;
        if (!answers.lost())
            gamma = answers.await<xcb_randr_get_crtc_gamma_reply_t>(cookie.sequence, "RRGetCrtcGamma", ignored);
        else
            answers.discard(cookie.sequence);
        if (answers.lost())
            continue;
        const int size = gamma ? gamma->size : 0;
        for (const std::size_t k : byCrtc[crtc])
            result[k].rampSize = size;
        if (gamma)
            listing.ramps[crtc] = std::move(gamma);
    }
    if (answers.lost()) {
        reason = answers.why();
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

} // namespace rampolo::display
