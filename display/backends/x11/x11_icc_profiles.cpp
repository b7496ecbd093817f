/*
 * Reads and publishes ICC profiles as X properties, on RandR outputs and on the root window, and
 * tells this program's own publications from those of others. Next to each profile it writes goes
 * a second property, the mark, holding the profile's fingerprint. Reading skips profiles whose
 * mark matches, so the program does not take its own output for an assigned profile. Publishing
 * walks the outputs and then the root indices under a server grab, and reconcile decides for each
 * place whether to write, delete or leave alone.
 */
#include "x11_icc_profiles.h"

#include <algorithm>
#include <cstring>

#include "fingerprint.h"

namespace rampolo::display {

namespace {

// The largest profile read from an X property: 32 MiB in 4-byte units.
constexpr std::uint32_t kMaxPropertyUnits = 8u * 1024 * 1024;
// The root indices looked through for this program's stale publications.
constexpr int kMostRootProfiles = 8;

// The root window's property for the n-th switched-on output.
std::string rootPropertyName(int n) { return n == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(n); }

} // namespace

// The mark alone proves nothing: if another program replaces the profile and leaves the mark
// behind, the fingerprints differ and the profile counts as theirs.
bool IccProfilesInX::Published::ours() const { return bytes && !mark.empty() && mark == fingerprint(*bytes); }

// Gives nothing when the property is absent, empty or this program's own publication, so callers
// see only profiles that came from elsewhere.
std::optional<AssignedProfile> IccProfilesInX::onOutput(xcb_randr_output_t output)
{
    Published property = readPublished(output, std::nullopt);
    if (!property.bytes || property.bytes->empty() || property.ours())
        return std::nullopt;
    AssignedProfile profile;
    profile.source = "RandR output property _ICC_PROFILE";
    profile.bytes = std::move(*property.bytes);
    return profile;
}

// Same rule as onOutput, for the root property with index n. screenLevel marks the result as found
// on the root window and not on an output.
std::optional<AssignedProfile> IccProfilesInX::onRoot(int n)
{
    Published property = readPublished(std::nullopt, n);
    if (!property.bytes || property.bytes->empty() || property.ours())
        return std::nullopt;
    AssignedProfile profile;
    profile.source = "X root window " + rootPropertyName(n);
    profile.screenLevel = true;
    profile.bytes = std::move(*property.bytes);
    return profile;
}

bool IccProfilesInX::publish(const std::map<std::string, xcb_randr_output_t>& outputs,
                             const std::map<std::string, int>& order, const std::vector<VideoCard::Publication>& kept,
                             std::string& reason)
{
    // Holds views and not copies, so the profile bytes must stay valid until the writes below are
    // made. If an output is listed twice, the later publication wins.
    std::map<std::string, std::span<const std::uint8_t>> wanted;
    for (const VideoCard::Publication& p : kept)
        wanted[p.output] = p.profile;
    // Readers wait while the profile and its mark change together.
    xcb_grab_server(connection_);
    // Collects the checked writes of all places, so their errors are looked at together after the
    // grab has ended.
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto& [name, id] : outputs) {
        const auto want = wanted.find(name);
        // A null profile tells reconcile that nothing of this program's should remain in that
        // place.
        reconcile(id, std::nullopt, want == wanted.end() ? nullptr : &want->second, cookies);
    }
    // Root indices follow the order of the switched-on outputs; any
    // beyond them that this program wrote before are stale.
    std::map<int, std::string> byOrder;
    for (const auto& [name, place] : order)
        byOrder[place] = name;
    // With two outputs switched on, n still runs from 0 to 7, and 2 to 7 are only cleaned of old
    // publications. With ten outputs it runs from 0 to 9.
    for (int n = 0; n < std::max<int>(kMostRootProfiles, static_cast<int>(byOrder.size())); ++n) {
        const auto name = byOrder.find(n);
        const auto want = name == byOrder.end() ? wanted.end() : wanted.find(name->second);
        reconcile(std::nullopt, n, want == wanted.end() ? nullptr : &want->second, cookies);
    }
    // Queued behind the changes, so the server lets other clients in only after handling them.
    // settle then sends what is still buffered and waits.
    xcb_ungrab_server(connection_);
    if (!answers_.settle(reason))
        return false;
    // Everything is answered by now, so these checks do not block. The first error ends the call,
    // and the other changes are not rolled back.
    for (const xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            reason = x11ErrorText(error, "ChangeProperty");
            std::free(error);
            return false;
        }
    return true;
}

// Exactly one place is meant: the output if given, otherwise root index n, which must then be set.
// Failed requests are not reported; they look like an absent property.
IccProfilesInX::Published IccProfilesInX::readPublished(std::optional<xcb_randr_output_t> output, std::optional<int> n)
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
        // Both requests go out before either is awaited, so profile and mark cost one round trip
        // together.
        const auto profileCookie = ask(atom);
        const auto markCookie = markAtom == XCB_NONE ? std::nullopt : std::optional(ask(markAtom));
        Reply<xcb_randr_get_output_property_reply_t> profile = answers_.await<xcb_randr_get_output_property_reply_t>(
            profileCookie.sequence, "RRGetOutputProperty", ignored);
        Reply<xcb_randr_get_output_property_reply_t> mark;
        if (markCookie)
            mark = answers_.await<xcb_randr_get_output_property_reply_t>(markCookie->sequence, "RRGetOutputProperty",
                                                                         ignored);
        // A property that does not exist is answered with format 0 and no items, so bytes stays
        // unset for it. Other formats than 8 are not taken as a profile.
        if (profile && profile->format == 8 && profile->num_items > 0) {
            const auto* data = xcb_randr_get_output_property_data(profile.get());
            const auto length =
                static_cast<std::size_t>(std::max(0, xcb_randr_get_output_property_data_length(profile.get())));
            // Takes the smaller of the stated item count and the data length, so the copy stays
            // within the reply.
            found.bytes.emplace(data, data + std::min<std::size_t>(profile->num_items, length));
        }
        if (mark && mark->format == 8) {
            const auto* data = xcb_randr_get_output_property_data(mark.get());
            found.mark.assign(
                reinterpret_cast<const char*>(data),
                static_cast<std::size_t>(std::max(0, xcb_randr_get_output_property_data_length(mark.get()))));
        }
        return found;
    }
    auto ask = [&](xcb_atom_t a) {
        return xcb_get_property(connection_, 0, root_, a, XCB_ATOM_ANY, 0, kMaxPropertyUnits);
    };
    const auto profileCookie = ask(atom);
    const auto markCookie = markAtom == XCB_NONE ? std::nullopt : std::optional(ask(markAtom));
    Reply<xcb_get_property_reply_t> profile =
        answers_.await<xcb_get_property_reply_t>(profileCookie.sequence, "GetProperty", ignored);
    Reply<xcb_get_property_reply_t> mark;
    if (markCookie)
        mark = answers_.await<xcb_get_property_reply_t>(markCookie->sequence, "GetProperty", ignored);
    // The root window follows the same rules as an output: only non-empty data of format 8 becomes
    // bytes, and the mark is read separately.
    if (profile && profile->format == 8 && xcb_get_property_value_length(profile.get()) > 0) {
        const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(profile.get()));
        found.bytes.emplace(data, data + xcb_get_property_value_length(profile.get()));
    }
    if (mark && mark->format == 8)
        found.mark.assign(static_cast<const char*>(xcb_get_property_value(mark.get())),
                          static_cast<std::size_t>(std::max(0, xcb_get_property_value_length(mark.get()))));
    return found;
}

// Brings one place in line with wanted, where null means no publication. It reads the current
// state first, because what may be deleted or overwritten depends on whose profile is there.
// Writes are only queued, with their cookies added for the caller to check.
void IccProfilesInX::reconcile(std::optional<xcb_randr_output_t> output, std::optional<int> n,
                               const std::span<const std::uint8_t>* wanted, std::vector<xcb_void_cookie_t>& cookies)
{
    const Published now = readPublished(output, n);
    const std::string name = output ? std::string("_ICC_PROFILE") : rootPropertyName(*n);
    if (!wanted) {
        // Another program's profile stays; a mark of ours beside it, which
        // says nothing true any more, goes.
        if (!now.ours() && now.mark.empty())
            return;
        const xcb_atom_t atom = internAtom(name.c_str()), markAtom = internAtom(("_RAMPOLO" + name).c_str());
        for (const xcb_atom_t a : {atom, markAtom}) {
            // The profile goes only when it is ours, while the mark goes in either case. An atom
            // of XCB_NONE names no property to delete.
            if (a == XCB_NONE || (a == atom && !now.ours()))
                continue;
            if (output)
                xcb_randr_delete_output_property(connection_, *output, a);
            else
                xcb_delete_property(connection_, root_, a);
        }
        return;
    }
    const std::string mark = fingerprint(*wanted);
    // The same profile is already in place, so nothing is rewritten and clients watching the
    // property get no needless change notice.
    if (now.ours() && now.mark == mark)
        return;
    // Another program put this very profile here (dispwin -I installing the
    // profile this program then kept): it stays theirs, not to be taken
    // away with this program's publications.
    if (!now.ours() && now.bytes && std::equal(now.bytes->begin(), now.bytes->end(), wanted->begin(), wanted->end()))
        return;
    // Unlike the lookups for reading and deleting, this one passes false for onlyIfExists, so the
    // server creates names it does not know yet.
    const xcb_atom_t atom = internAtom(name.c_str(), false), markAtom = internAtom(("_RAMPOLO" + name).c_str(), false);
    if (atom == XCB_NONE || markAtom == XCB_NONE)
        return;
    // Without BIG-REQUESTS a request holds 256 KiB; a profile larger
    // than what one request may carry goes in pieces, appended.
    const std::size_t most = std::max<std::size_t>(4096, xcb_get_maximum_request_length(connection_) * 4 - 64);
    auto change = [&](xcb_atom_t a, xcb_atom_t type, std::span<const std::uint8_t> bytes) {
        // With a limit of 65535 units, most is 65535 * 4 - 64 = 262076 bytes, so a profile of
        // 600000 bytes goes as 262076, 262076 and 75848. The first piece replaces the old value
        // and the others are appended, so their order matters. The test for at == 0 lets an empty
        // value be written too.
        for (std::size_t at = 0; at < bytes.size() || at == 0; at += most) {
            const std::size_t count = std::min(most, bytes.size() - at);
            const std::uint8_t mode = at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND;
            cookies.push_back(
                output ? xcb_randr_change_output_property_checked(connection_, *output, a, type, 8, mode,
                                                                  static_cast<std::uint32_t>(count), bytes.data() + at)
                       : xcb_change_property_checked(connection_, mode, root_, a, type, 8,
                                                     static_cast<std::uint32_t>(count), bytes.data() + at));
            if (bytes.empty())
                break;
        }
    };
    change(atom, XCB_ATOM_CARDINAL, *wanted);
    // The mark is the fingerprint of the bytes just queued, which is what ours() compares on the
    // next read.
    change(markAtom, XCB_ATOM_STRING, std::span(reinterpret_cast<const std::uint8_t*>(mark.data()), mark.size()));
}

// Atoms keep their value as long as the server runs, so each name is asked for only until it has
// been found once.
xcb_atom_t IccProfilesInX::internAtom(const char* name, bool onlyIfExists)
{
    if (const auto known = atoms_.find(name); known != atoms_.end())
        return known->second;
    std::string ignored;
    Reply<xcb_intern_atom_reply_t> reply = answers_.await<xcb_intern_atom_reply_t>(
        xcb_intern_atom(connection_, onlyIfExists, static_cast<std::uint16_t>(std::strlen(name)), name).sequence,
        "InternAtom", ignored);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    // XCB_NONE is not remembered: the name may be created later, by this program or another, and a
    // request that failed can be tried again.
    if (atom != XCB_NONE)
        atoms_[name] = atom;
    return atom;
}

} // namespace rampolo::display
