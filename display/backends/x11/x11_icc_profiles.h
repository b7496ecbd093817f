#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <xcb/randr.h>

#include "video_card.h"
#include "x11_answers.h"

namespace rampolo::display {

// "ICC Profiles in X": the output's _ICC_PROFILE property, and the root
// window's _ICC_PROFILE (first monitor) or _ICC_PROFILE_n (the n-th after
// it, in the order the switched-on outputs are listed). Beside each goes
// _RAMPOLO_ + its name, holding the fingerprint of what this program wrote
// there: while the two agree the profile is this program's publication,
// which it may take back and which no one reads as a desktop's assignment
// (not this program either, after a restart); once another program writes
// the profile they disagree, and it is theirs.
class IccProfilesInX {
public:
    IccProfilesInX(xcb_connection_t* connection, X11Answers& answers, xcb_window_t root)
        : connection_(connection), answers_(answers), root_(root)
    {}

    // The profile another program set on the output's property, or on the
    // root window's n-th; none when there is none or it is this program's.
    std::optional<AssignedProfile> onOutput(xcb_randr_output_t output);
    std::optional<AssignedProfile> onRoot(int n);

    // Makes each kept profile its output's (on the output and the root
    // window's index for its place in `order`), and takes away what this
    // program published anywhere else; false with the server's refusal.
    bool publish(const std::map<std::string, xcb_randr_output_t>& outputs, const std::map<std::string, int>& order,
                 const std::vector<VideoCard::Publication>& kept, std::string& reason);

private:
    // A published profile (on an output, or on the root window at index n)
    // and its mark.
    struct Published {
        std::optional<std::vector<std::uint8_t>> bytes;
        std::string mark;
        bool ours() const;
    };
    // Both properties, asked for together.
    Published readPublished(std::optional<xcb_randr_output_t> output, std::optional<int> n);
    // Makes one place hold `wanted` with this program's mark, or, for none,
    // takes away what this program published there; another program's
    // profile is left as it is.
    void reconcile(std::optional<xcb_randr_output_t> output, std::optional<int> n,
                   const std::span<const std::uint8_t>* wanted, std::vector<xcb_void_cookie_t>& cookies);
    // The atom for `name`; with `onlyIfExists`, none for a name no client
    // has used. An atom, once it exists, lasts as long as the server: each
    // is asked for once.
    xcb_atom_t internAtom(const char* name, bool onlyIfExists = true);

    xcb_connection_t* connection_;
    X11Answers& answers_;
    xcb_window_t root_;
    std::map<std::string, xcb_atom_t> atoms_;
};

} // namespace rampolo::display
