// rampolo-cli's video-card commands over a card of our own: every verdict,
// every way a card fails, ramp sizes the dummy X driver does not have, and
// sessions without a card.
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "black_body.h"
#include "cli.h"
#include "comparison.h"
#include "fake_video_card.h"
#include "icc_builder.h"
#include "video_card_commands.h"

using namespace rampolo;
using namespace rampolo::testing;

namespace {

struct CardRun {
    int status;
    std::string out, err;
};

// Runs the tool inside the test process. The two streams are kept apart, so a line that lands on
// the wrong one fails its case.
CardRun cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = runCli(args, out, err);
    return {status, out.str(), err.str()};
}

// Every "{p}" in `text` replaced by `path`, every "{jp}" by the path as a
// JSON string holds it (a Windows path's backslashes doubled).
std::string withPath(std::string text, const std::string& path)
{
    std::string json;
    for (const char c : path)
        json += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The search starts from the front after each replacement, so the path itself must not contain
    // a mark or the loop would not end. The order of the two marks does not matter, since "{p}" is
    // not a part of "{jp}".
    for (const auto& [mark, with] : {std::pair<std::string, std::string>{"{p}", path}, {"{jp}", json}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), with);
    return text;
}

// The lines of `text` that are not a comparison's figures (indented).
std::string withoutFigures(const std::string& text)
{
    std::istringstream in(text);
    std::string kept;
    // Only a line that begins with two spaces is dropped. "DP-1  256 entries" has them further in
    // and stays. Each kept line is given its newline back, so a last line that lacked one gains
    // it.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// The profile's calibration at `size` entries, each value passed through `f`.
template <typename F>
VideoRamp transformed(const VcgtTable& table, int size, F f)
{
    VideoRamp ramp = rampFromTable(table, size);
    for (const Channel c : kChannels)
        for (std::uint16_t& v : ramp.channels[c])
            v = static_cast<std::uint16_t>(std::clamp(f(c, static_cast<double>(v)), 0.0, 65535.0) + 0.5);
    return ramp;
}

// A card as each case sets it up: the profile's table to build ramps from,
// and whether there is a card at all.
struct Session {
    FakeVideoCard card;
    VcgtTable calibration;
    std::string profile;
    // When set, the opener returns no card and gives this text as the reason.
    std::optional<std::string> noCard;

    // The output is added first because that gives it the identity ramp, which the next line
    // replaces. The ramp has to be as long as the size named here.
    void holding(const std::string& name, int size, const VideoRamp& ramp)
    {
        card.addOutput(name, size);
        card.ramps[name] = ramp;
    }
    void calibrated(const std::string& name, int size) { holding(name, size, rampFromTable(calibration, size)); }
    void assigned(const std::string& name, const std::string& path)
    {
        card.profiles[name] = {"colord", path, {}, false};
    }
};

using Setup = std::function<void(Session&)>;
using Check = std::function<void(const Session&)>;

// The commands of the video card, one case each for every verdict and every
// failure: the exit status, standard output without the figures ("{p}" the
// profile's path) and standard error.
struct CardCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    Setup setup;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    // Looks at the card once the command has ended. Left empty, it is skipped.
    Check after = {};
};

// Defined above the table because the table's entries are built from it. Within one source file
// such objects are initialised from top to bottom, so further down it would still be empty when
// they read it.
const std::string kNoCardLine = "rampolo-cli: cannot read the video card's calibration here: ";

// Card states more than one command meets.
void noOutputs(Session&) {}
void oneLinear(Session& s) { s.card.addOutput("DP-1", 256); }
// The output is listed as usual and only reading its ramp fails, so commands still have a name to
// put on their line.
void readRefused(Session& s)
{
    s.card.addOutput("DP-1", 256);
    s.card.readRefused["DP-1"] = "RRGetCrtcGamma failed (BadMatch)";
}
// A size of 0 on an output that is switched on. Unlike a switched-off one, it is not passed over:
// verify and apply each report it as a failure.
void withoutRamp(Session& s) { s.card.addOutput("DP-1", 0); }
void onlySwitchedOff(Session& s) { s.card.addSwitchedOff("HDMI-2"); }
void listingRefused(Session& s) { s.card.listingRefused = "RRGetScreenResourcesCurrent failed (BadRequest)"; }
// The refusal concerns the whole card, so apply and reset answer with one line for the command and
// none per output.
void compositorOwnsTheRamps(Session& s)
{
    s.card.addOutput("DP-1", 256);
    s.card.refusal = "the compositor owns the ramps";
}
void goneAfterListing(Session& s)
{
    s.calibrated("DP-1", 256);
    // One request is answered, the listing, and the next one fails. With 0 the listing itself
    // fails, and with 2 apply gets past its write and fails at the read back.
    s.card.goneAfter = 1;
}
void noCard(Session& s) { s.noCard = "no X server (DISPLAY is not set)"; }
// For cases that have to be turned down before the card is touched, not merely reported as failed
// afterwards.
void noWrites(const Session& s) { EXPECT_EQ(s.card.writes, 0); }

const CardCase kCardCases[] = {
    // displays: every verdict against the assigned profile.
    {"displays_identical",
     [](Session& s) {
         s.calibrated("DP-1", 1024);
         s.assigned("DP-1", s.profile);
     },
     {"displays"},
     0,
     "DP-1  1024 entries  identical  profile: {p} (colord)\n",
     ""},
    {"displays_loaded_within_1_255",
     [](Session& s) {
         // One step of 8 bits is 65535 / 255 = 257 in these units. A shift of 100 stays below it
         // and so counts as loaded.
         s.holding("DP-1", 256, transformed(s.calibration, 256, [](Channel, double v) { return v + 100; }));
         s.assigned("DP-1", s.profile);
     },
     {"displays"},
     0,
     "DP-1  256 entries  loaded (within 1/255)  profile: {p} (colord)\n",
     ""},
    {"displays_night_light",
     [](Session& s) {
         const auto factors = blackBodyFactors(3500);
         // Each channel gets its own factor, which is what sets this apart from a brightness
         // change. The factors found again from the ramp are printed, here 1.000, 0.780 and 0.546
         // for 3500 K.
         s.holding("DP-1", 256, transformed(s.calibration, 256, [&](Channel c, double v) { return v * factors[c]; }));
         s.assigned("DP-1", s.profile);
     },
     {"displays"},
     0,
     "DP-1  256 entries  night light by another program, about 3500 K (red 1.000, green 0.780, blue 0.546)  profile: {p} (colord)\n",
     ""},
    {"displays_scaled_evenly",
     [](Session& s) {
         // The same factor on all three channels has no colour to it, so no temperature is named.
         s.holding("DP-1", 256, transformed(s.calibration, 256, [](Channel, double v) { return v * 0.8; }));
         s.assigned("DP-1", s.profile);
     },
     {"displays"},
     0,
     "DP-1  256 entries  scaled evenly by 0.80: a brightness setting or another profile  profile: {p} (colord)\n",
     ""},
    {"displays_linear",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         s.assigned("DP-1", s.profile);
     },
     {"displays"},
     0,
     "DP-1  256 entries  linear (the calibration is not loaded)  profile: {p} (colord)\n",
     ""},
    {"displays_not_loaded",
     [](Session& s) {
         // An offset on red alone is no scaling of the calibration, so neither the night light nor
         // the brightness verdict fits. The largest value, 51000, becomes 54000 and is not
         // clamped, which leaves a full difference of 3000 / 65535 = 4.6 %.
         s.holding("DP-1", 256,
                   transformed(s.calibration, 256, [](Channel c, double v) { return c == Red ? v + 3000 : v; }));
         s.assigned("DP-1", s.profile);
     },
     {"displays"},
     0,
     "DP-1  256 entries  not loaded (largest difference 4.6 %)  profile: {p} (colord)\n",
     ""},
    {"displays_assigned_profile_missing",
     [](Session& s) {
         // The ramp can be read and only the profile cannot be opened, so displays still exits 0.
         // A ramp that cannot be read makes it exit 1, as in displays_read_refused.
         s.calibrated("DP-1", 256);
         s.assigned("DP-1", s.profile + ".gone");
     },
     {"displays"},
     0,
     "DP-1  256 entries  cannot verify: the assigned profile cannot be opened (No such file or directory)  "
     "profile: {p}.gone (colord)\n",
     ""},
    {"displays_no_profile_linear",
     [](Session& s) { s.card.addOutput("HDMI-1", 256); },
     {"displays"},
     0,
     "HDMI-1  256 entries  linear, no profile assigned  profile: none\n",
     ""},
    {"displays_no_profile_calibrated",
     [](Session& s) { s.calibrated("HDMI-1", 256); },
     {"displays"},
     0,
     "HDMI-1  256 entries  not linear; no profile assigned to compare with  profile: none\n",
     ""},
    {"displays_outputs_sharing_a_crtc",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         // One entry stands for both connectors, since they share one ramp. It is printed once,
         // with the names joined by a plus sign.
         s.card.list.back().sharing = {"DP-2"};
     },
     {"displays"},
     0,
     "DP-1+DP-2  256 entries  linear, no profile assigned  profile: none\n",
     ""},
    {"displays_switched_off_is_listed_not_failed",
     [](Session& s) {
         s.card.addOutput("DP-1", 1024);
         s.card.addSwitchedOff("HDMI-2");
     },
     {"displays"},
     0,
     "DP-1  1024 entries  linear, no profile assigned  profile: none\nHDMI-2  switched off\n",
     ""},
    {"displays_every_output_switched_off", onlySwitchedOff, {"displays"}, 0, "HDMI-2  switched off\n", ""},
    // Its monitor's profile is still its own, for when it is switched on.
    {"displays_switched_off_with_its_profile",
     [](Session& s) {
         s.card.addSwitchedOff("HDMI-2");
         s.assigned("HDMI-2", s.profile);
     },
     {"displays"},
     0,
     "HDMI-2  switched off  profile: {p} (colord)\n",
     ""},
    {"displays_json",
     [](Session& s) {
         // The path is expected through "{jp}" because it sits inside a JSON string. The
         // switched-off output keeps its place in the array, with 0 entries and a null profile.
         s.calibrated("DP-1", 1024);
         s.assigned("DP-1", s.profile);
         s.card.addSwitchedOff("HDMI-2");
     },
     {"displays", "--json"},
     0,
     R"([{"output":"DP-1","monitor":null,"monitorId":"","sharing":[],"entries":1024,"holder":null,)"
     R"("verdict":"identical","text":"identical","profile":{"path":"{jp}","description":"Test display",)"
     R"("source":"colord","screenLevel":false}},{"output":"HDMI-2","monitor":null,"monitorId":"","sharing":[],)"
     R"("entries":0,"holder":null,"verdict":"switched off","text":"switched off","profile":null}])"
     "\n",
     ""},
    // Where a ramp lasts only while its holder runs (wlroots), who holds it.
    {"displays_holders",
     [](Session& s) {
         s.calibrated("DP-1", 256);
         s.assigned("DP-1", s.profile);
         // back() is the output added last, so its holder has to be set before the next one is
         // added.
         s.card.list.back().holder = display::RampHolder::Rampolo;
         s.card.addOutput("HDMI-1", 256);
         s.card.list.back().holder = display::RampHolder::AnotherProgram;
         // A ramp held elsewhere cannot be read, which turns the exit status to 1 even though DP-1
         // is identical.
         s.card.readRefused["HDMI-1"] = "output HDMI-1 is held by another program";
     },
     {"displays"},
     1,
     "DP-1  256 entries  held by Rampolo  identical  profile: {p} (colord)\n"
     "HDMI-1  256 entries  held by another program  cannot verify: output HDMI-1 is held by another program  "
     "profile: none\n",
     ""},
    {"displays_names",
     [](Session& s) {
         s.card.addOutput("DP-1", 1024);
         s.card.addSwitchedOff("HDMI-2");
         // A trap: listing names must not read a ramp. If it did, this refusal would show up,
         // where the case expects exit status 0 and a silent standard error.
         s.card.readRefused["DP-1"] = "not asked";
     },
     {"displays", "--names"},
     0,
     "DP-1\nHDMI-2\n",
     ""},
    // displays: failures.
    {"displays_read_refused",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         s.card.readRefused["DP-1"] = "RRGetCrtcGamma failed (BadMatch)";
         // The output after the refused one still has to be listed: one failure sets the exit
         // status but does not end the list.
         s.card.addOutput("DP-2", 256);
     },
     {"displays"},
     1,
     "DP-1  256 entries  cannot verify: RRGetCrtcGamma failed (BadMatch)  profile: none\n"
     "DP-2  256 entries  linear, no profile assigned  profile: none\n",
     ""},
    {"displays_no_outputs", noOutputs, {"displays"}, 1, "", "rampolo-cli: no connected output\n"},
    {"displays_listing_refused",
     listingRefused,
     {"displays"},
     1,
     "",
     kNoCardLine + "RRGetScreenResourcesCurrent failed (BadRequest)\n"},
    {"displays_server_gone_before_listing",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         s.card.goneAfter = 0;
     },
     {"displays"},
     1,
     "",
     kNoCardLine + "the X server went away\n"},
    {"displays_server_gone_after_listing",
     [](Session& s) {
         s.calibrated("DP-1", 256);
         s.assigned("DP-1", s.profile);
         // The expected line says "profile: none" although one is assigned above. Once the server
         // is gone, neither the ramp nor the assignment is reported.
         s.card.goneAfter = 1;
     },
     {"displays"},
     1,
     "DP-1  256 entries  cannot verify: the X server went away  profile: none\n",
     ""},
    {"displays_without_a_card", noCard, {"displays"}, 1, "", kNoCardLine + "no X server (DISPLAY is not set)\n"},

    // verify: every verdict, exit 0 only for identical and loaded.
    {"verify_identical",
     [](Session& s) { s.calibrated("DP-1", 1024); },
     {"verify", "{p}"},
     0,
     "DP-1: identical against {p}\n",
     ""},
    {"verify_loaded",
     [](Session& s) {
         // 200 below is within the step of 257. The darkest entries would fall under 0 and are
         // held there, which makes their difference smaller still.
         s.holding("DP-1", 256, transformed(s.calibration, 256, [](Channel, double v) { return v - 200; }));
     },
     {"verify", "{p}"},
     0,
     "DP-1: loaded (within 1/255) against {p}\n",
     ""},
    {"verify_night_light",
     [](Session& s) {
         const auto factors = blackBodyFactors(4500);
         // verify names the night light just as displays does, but exits 1: the ramp on the card
         // is not the profile's calibration.
         s.holding("DP-1", 256, transformed(s.calibration, 256, [&](Channel c, double v) { return v * factors[c]; }));
     },
     {"verify", "{p}"},
     1,
     "DP-1: night light by another program, about 4500 K (red 1.000, green 0.869, blue 0.737) against {p}\n",
     ""},
    {"verify_scaled_evenly",
     [](Session& s) {
         s.holding("DP-1", 256, transformed(s.calibration, 256, [](Channel, double v) { return v * 0.6; }));
     },
     {"verify", "{p}"},
     1,
     "DP-1: scaled evenly by 0.60: a brightness setting or another profile against {p}\n",
     ""},
    {"verify_linear",
     [](Session& s) { s.card.addOutput("DP-1", 4096); },
     {"verify", "{p}"},
     1,
     "DP-1: linear (the calibration is not loaded) against {p}\n",
     ""},
    {"verify_not_loaded",
     [](Session& s) {
         // Blue ends at 51002, so 6000 more is not clamped and the largest difference is 6000 /
         // 65535 = 9.2 %.
         s.holding("DP-1", 256,
                   transformed(s.calibration, 256, [](Channel c, double v) { return c == Blue ? v + 6000 : v; }));
     },
     {"verify", "{p}"},
     1,
     "DP-1: not loaded (largest difference 9.2 %) against {p}\n",
     ""},
    {"verify_cannot_read",
     readRefused,
     {"verify", "{p}"},
     1,
     "DP-1: cannot verify: RRGetCrtcGamma failed (BadMatch) against {p}\n",
     ""},
    {"verify_output_without_a_ramp",
     withoutRamp,
     {"verify", "{p}"},
     1,
     "DP-1: cannot verify: output DP-1 has no gamma ramp (size 0) against {p}\n",
     ""},
    {"verify_every_output_switched_on",
     [](Session& s) {
         s.calibrated("DP-1", 1024);
         s.card.addSwitchedOff("HDMI-2");
         // With two entries only the ends are left, 0 and 65535, against about 51000 at the top of
         // the calibration. That is enough to tell linear from loaded. The switched-off output in
         // between gets no line.
         s.card.addOutput("DP-2", 2);
     },
     {"verify", "{p}"},
     1,
     "DP-1: identical against {p}\nDP-2: linear (the calibration is not loaded) against {p}\n",
     ""},
    {"verify_one_output",
     [](Session& s) {
         // DP-1 is left linear and would fail, so exit status 0 shows that only the named output
         // was looked at.
         s.card.addOutput("DP-1", 1024);
         s.calibrated("DP-2", 2);
     },
     {"verify", "{p}", "--output", "DP-2"},
     0,
     "DP-2: identical against {p}\n",
     ""},
    {"verify_unknown_output",
     [](Session& s) {
         s.card.addOutput("DP-1", 1024);
         // The switched-off output has to appear among the connected names, marked as such,
         // because it is a valid name that merely has no ramp.
         s.card.addSwitchedOff("HDMI-2");
     },
     {"verify", "{p}", "--output", "DP-9"},
     1,
     "",
     "rampolo-cli: no connected output named DP-9 (connected: DP-1, HDMI-2 (switched off))\n"},
    {"verify_switched_off_output",
     onlySwitchedOff,
     {"verify", "{p}", "--output", "HDMI-2"},
     1,
     "",
     "rampolo-cli: output HDMI-2 is connected but switched off: no CRTC drives it, so it has no ramp\n"},
    {"verify_every_output_switched_off",
     onlySwitchedOff,
     {"verify", "{p}"},
     1,
     "",
     "rampolo-cli: every connected output is switched off\n"},
    {"verify_no_outputs", noOutputs, {"verify", "{p}"}, 1, "", "rampolo-cli: no connected output\n"},
    {"verify_profile_unreadable",
     [](Session& s) { s.calibrated("DP-1", 256); },
     {"verify", "{p}.gone"},
     1,
     "",
     "{p}.gone: Could not open the selected Profile file! (No such file or directory)\n",
     [](const Session& s) { EXPECT_EQ(s.card.listings, 0); }},
    {"verify_server_gone_after_listing",
     goneAfterListing,
     {"verify", "{p}"},
     1,
     "DP-1: cannot verify: the X server went away against {p}\n",
     ""},
    {"verify_without_a_card",
     [](Session& s) { s.noCard = "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)"; },
     {"verify", "{p}"},
     1,
     "",
     kNoCardLine + "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},

    // apply: loaded and read back, or the reason it was not.
    {"apply_every_output_at_its_size",
     [](Session& s) {
         // Two very different sizes in one run: the ramp has to be made anew for each output, not
         // once for the card.
         s.card.addOutput("DP-1", 1024);
         s.card.addSwitchedOff("HDMI-2");
         s.card.addOutput("DP-2", 2);
     },
     {"apply", "{p}"},
     0,
     "DP-1: loaded the calibration of {p} (1024 entries), read back identical\n"
     "DP-2: loaded the calibration of {p} (2 entries), read back identical\n",
     "",
     [](const Session& s) {
         // Compares what the card holds, so a success line without the right ramp behind it would
         // not pass.
         EXPECT_EQ(s.card.ramps.at("DP-1"), rampFromTable(s.calibration, 1024));
         EXPECT_EQ(s.card.ramps.at("DP-2"), rampFromTable(s.calibration, 2));
     }},
    {"apply_one_output",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         s.card.addOutput("DP-2", 256);
     },
     {"apply", "{p}", "--output", "DP-2"},
     0,
     "DP-2: loaded the calibration of {p} (256 entries), read back identical\n",
     "",
     [](const Session& s) {
         EXPECT_EQ(s.card.ramps.at("DP-1"), VideoRamp::identity(256));
         // The count catches what the ramp alone would not: a write to DP-1 that put back the same
         // values.
         EXPECT_EQ(s.card.writes, 1);
     }},
    {"apply_kept_another_ramp",
     [](Session& s) {
         s.card.addOutput("DP-1", 1024);
         // The write is accepted but the old ramp stays, so only reading it back reveals the
         // failure. The text in brackets is the verdict on what was read, here the linear ramp of
         // a fresh output.
         s.card.keepsOldRamp = true;
     },
     {"apply", "{p}", "--output", "DP-1"},
     1,
     "",
     "DP-1: could not load the calibration of {p}: the video card kept another ramp (linear (the calibration is not "
     "loaded))\n"},
    {"apply_card_that_keeps_8_bits",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         // The ramp read back is no longer the one sent, yet within one 8-bit step of it. That
         // counts as loaded, with exit status 0 and a note on the line.
         s.card.keepsBits = 8;
     },
     {"apply", "{p}"},
     0,
     "DP-1: loaded the calibration of {p} (256 entries), read back within 1/255 (held to 8 bits)\n",
     ""},
    {"apply_write_refused_on_one_output",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         s.card.addOutput("DP-2", 256);
         // The first output fails and the second is still loaded. Their lines go to different
         // streams, and the single failure decides the exit status.
         s.card.writeRefused["DP-1"] = "RRSetCrtcGamma failed (BadAccess)";
     },
     {"apply", "{p}"},
     1,
     "DP-2: loaded the calibration of {p} (256 entries), read back identical\n",
     "DP-1: could not load the calibration of {p}: RRSetCrtcGamma failed (BadAccess)\n"},
    {"apply_read_back_refused",
     readRefused,
     {"apply", "{p}"},
     1,
     "",
     "DP-1: could not load the calibration of {p}: RRGetCrtcGamma failed (BadMatch)\n"},
    {"apply_output_without_a_ramp",
     withoutRamp,
     {"apply", "{p}"},
     1,
     "",
     "DP-1: could not load the calibration of {p}: it has no gamma ramp\n",
     noWrites},
    {"apply_refused_where_the_compositor_owns_the_ramps",
     compositorOwnsTheRamps,
     {"apply", "{p}"},
     1,
     "",
     "rampolo-cli: cannot load a ramp here: the compositor owns the ramps\n",
     noWrites},
    {"apply_server_gone_after_listing",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         s.card.goneAfter = 1;
     },
     {"apply", "{p}"},
     1,
     "",
     "DP-1: could not load the calibration of {p}: the X server went away\n"},
    {"apply_server_gone_before_read_back",
     [](Session& s) {
         s.card.addOutput("DP-1", 256);
         // The write has gone through when the server goes. Without a read back nothing is claimed
         // as loaded, and the line is the same as when the write never happened.
         s.card.goneAfter = 2;
     },
     {"apply", "{p}"},
     1,
     "",
     "DP-1: could not load the calibration of {p}: the X server went away\n"},
    {"apply_unknown_output",
     oneLinear,
     {"apply", "{p}", "--output", "DUMMY1"},
     1,
     "",
     "rampolo-cli: no connected output named DUMMY1 (connected: DP-1)\n",
     noWrites},
    {"apply_profile_unreadable",
     oneLinear,
     {"apply", "{p}.gone"},
     1,
     "",
     "{p}.gone: Could not open the selected Profile file! (No such file or directory)\n",
     noWrites},

    // reset: the identity of each size.
    {"reset_one_output",
     [](Session& s) {
         s.calibrated("DP-1", 1024);
         s.calibrated("DP-2", 4096);
     },
     {"reset", "--output", "DP-2"},
     0,
     "DP-2: loaded the linear ramp (4096 entries), read back identical\n",
     "",
     [](const Session& s) {
         EXPECT_EQ(s.card.ramps.at("DP-2"), VideoRamp::identity(4096));
         // The output that was not named keeps its calibration.
         EXPECT_EQ(s.card.ramps.at("DP-1"), rampFromTable(s.calibration, 1024));
     }},
    {"reset_every_output",
     [](Session& s) {
         s.calibrated("DP-1", 2);
         s.card.addSwitchedOff("HDMI-2");
     },
     {"reset"},
     0,
     "DP-1: loaded the linear ramp (2 entries), read back identical\n",
     "",
     [](const Session& s) { EXPECT_EQ(s.card.ramps.at("DP-1"), VideoRamp::identity(2)); }},
    {"reset_kept_another_ramp",
     [](Session& s) {
         s.calibrated("DP-1", 256);
         // The card keeps the calibration, which is then judged against the linear ramp that was
         // wanted. It rises by 200 per step where linear rises by 257, and 200 / 257 is the 0.78
         // in the message.
         s.card.keepsOldRamp = true;
     },
     {"reset"},
     1,
     "",
     "DP-1: could not load the linear ramp: the video card kept another ramp (scaled evenly by 0.78: a brightness "
     "setting or another profile)\n"},
    {"reset_refused_where_the_compositor_owns_the_ramps",
     compositorOwnsTheRamps,
     {"reset"},
     1,
     "",
     "rampolo-cli: cannot load a ramp here: the compositor owns the ramps\n",
     noWrites},
    {"reset_switched_off_output",
     onlySwitchedOff,
     {"reset", "--output", "HDMI-2"},
     1,
     "",
     "rampolo-cli: output HDMI-2 is connected but switched off: no CRTC drives it, so it has no ramp\n"},
    {"reset_listing_refused",
     listingRefused,
     {"reset"},
     1,
     "",
     kNoCardLine + "RRGetScreenResourcesCurrent failed (BadRequest)\n"},
    {"reset_without_a_card", noCard, {"reset"}, 1, "", kNoCardLine + "no X server (DISPLAY is not set)\n"},
};

class CardCommands : public ::testing::TestWithParam<CardCase> {
protected:
    void SetUp() override
    {
        // Value i * 200 + c at entry i of channel c, so the channels differ by 1 and end at 51000,
        // 51001 and 51002. The slope stays clearly below linear, so the two cannot be confused.
        const Bytes vcgt = standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 200 + c); });
        writeFile(dir / "p.icc", profileWithVcgt(vcgt));
        // Taken from the same bytes as the profile on disk, so the ramps a case builds and those
        // the tool makes come from one table.
        session.calibration = tableOf(vcgt);
        session.profile = (dir / "p.icc").string();
        // Looks at the session when a command opens the card, not now, so what a case sets up
        // later still counts. TearDown clears it before the session it points to is gone.
        setVideoCardOpener([this](std::string& reason) -> std::unique_ptr<display::VideoCard> {
            if (session.noCard) {
                reason = *session.noCard;
                return nullptr;
            }
            return session.card.open();
        });
    }
    void TearDown() override { setVideoCardOpener({}); }

    TempDir dir;
    Session session;
};

TEST_P(CardCommands, ExitStatusAndLines)
{
    const CardCase& c = GetParam();
    // Runs after SetUp, since many cases build ramps from the calibration and the profile path
    // that it fills in.
    c.setup(session);
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
        args.push_back(withPath(arg, session.profile));
    const CardRun r = cli(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(withoutFigures(r.out), withPath(c.out, session.profile));
    EXPECT_EQ(r.err, withPath(c.err, session.profile));
    // One listing of the outputs per run, whatever the command.
    EXPECT_LE(session.card.listings, 1);
    // The session outlives the command, so its counters and ramps still show what the command did.
    if (c.after)
        c.after(session);
}

INSTANTIATE_TEST_SUITE_P(Cli, CardCommands, ::testing::ValuesIn(kCardCases),
                         [](const ::testing::TestParamInfo<CardCase>& test) { return std::string(test.param.name); });

class VideoCardCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir / "p.icc",
                  profileWithVcgt(standardVcgt([](int c, int i) { return static_cast<std::uint32_t>(i * 200 + c); })));
        // Named after their sizes: OUT1024, OUT4096 and OUT2. They start out linear, which the
        // diff test relies on.
        for (const int size : {1024, 4096, 2})
            card.addOutput("OUT" + std::to_string(size), size);
        setVideoCardOpener([this](std::string&) { return card.open(); });
    }
    void TearDown() override { setVideoCardOpener({}); }

    TempDir dir;
    FakeVideoCard card;
};

TEST_F(VideoCardCli, ApplyAndVerifyAtEveryRampSize)
{
    const CardRun apply = cli({"apply", (dir / "p.icc").string()});
    // Stops here on failure, as what follows reads the ramps that this run has loaded into the
    // fixture's card.
    ASSERT_EQ(apply.status, 0) << apply.err;
    EXPECT_NE(apply.out.find("OUT1024: loaded the calibration of"), std::string::npos);
    EXPECT_NE(apply.out.find("(4096 entries), read back identical"), std::string::npos);
    for (const auto& o : card.list)
        EXPECT_EQ(card.ramps[o.name].size(), o.rampSize) << o.name;
    // A second command with its own opening of the card. It finds what apply left there because
    // the fixture keeps the card between runs.
    const CardRun verify = cli({"verify", (dir / "p.icc").string()});
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_NE(verify.out.find("OUT2: identical against"), std::string::npos);
    // The table of a 1024-entry ramp is the profile's own table, within the
    // rounding of two linear interpolations.
    const CardRun shown = cli({"show", "--output", "OUT1024", "--json"});
    ASSERT_EQ(shown.status, 0);
    // Searched as text as well as parsed below, since parsing would not notice a change in spacing
    // or in the order of the keys.
    EXPECT_NE(shown.out.find("\"form\":{\"type\":\"video card\",\"output\":\"OUT1024\",\"entries\":1024}"),
              std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(shown.out);
    EXPECT_TRUE(json["path"].is_null());
    EXPECT_EQ(json["form"]["entries"], 1024);
    // Green is channel 1, hence the + 1: entry 10 should be 2001, give or take 1.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(json["values"]["green"][i].get<int>(), i * 200 + 1, 1) << i;
}

TEST_F(VideoCardCli, ShowAndExportAnOutputWithoutACard)
{
    // Takes the place of the opener from SetUp for this test, and TearDown clears it like the
    // other.
    setVideoCardOpener([](std::string& reason) -> std::unique_ptr<display::VideoCard> {
        reason = "no X server (DISPLAY is not set)";
        return nullptr;
    });
    // The diff row names two outputs and still expects the reason once, so the command has to stop
    // at the first side it cannot read.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"show", "--output", "X"}, {"export", "--output", "X", "-"}, {"diff", "--output", "X", "--output", "Y"}}) {
        const CardRun r = cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "rampolo-cli: cannot read the video card's calibration here: no X server (DISPLAY is not set)\n");
        EXPECT_EQ(r.out, "");
    }
}

// diff: any two calibrations, each a profile, a .cal file or an output.
TEST_F(VideoCardCli, DiffNamesHowFarApartTwoCalibrationsAre)
{
    auto profile = [&](const char* name, int offset) {
        // i * 257 is exactly linear, as 255 * 257 = 65535. The offset leaves both ends alone, and
        // the cap keeps the top in range: with 3000, entry 243 gives 65451, while entry 244 would
        // give 65708 and is held at 65535.
        writeFile(dir / name, profileWithVcgt(standardVcgt([offset](int, int i) {
                      return static_cast<std::uint32_t>(std::min(i * 257 + (i > 0 && i < 255 ? offset : 0), 65535));
                  })));
        return (dir / name).string();
    };
    const std::string linear = profile("linear.icc", 0), near = profile("near.icc", 200),
                      far = profile("far.icc", 3000);
    const std::string cal = (dir / "linear.cal").string();
    // The .cal file is the tool's own export, so the first case also shows that a calibration
    // survives being written and read again.
    ASSERT_EQ(cli({"export", "--format", "cal", linear, cal}).status, 0);
    // Identical and within 1/255 exit 0, a real difference exits 1. An offset of 200 is under the
    // step of 257, and 3000 / 65535 is 4.6 %. Two outputs of 4096 and 2 entries are compared at
    // 256, the size of neither.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string firstLine;
    } cases[] = {
        {{"diff", linear, cal}, 0, linear + " and " + cal + ": identical, 256 entries"},
        {{"diff", linear, near}, 0, linear + " and " + near + ": within 1/255, 256 entries"},
        {{"diff", linear, far}, 1, linear + " and " + far + ": differs (largest difference 4.6 %), 256 entries"},
        // The output's ramp is 1024 entries long: compared at that size.
        {{"diff", cal, "--output", "OUT1024"}, 0, cal + " and output OUT1024: identical, 1024 entries"},
        // The sides in the order given, whichever kind each is.
        {{"diff", "--output", "OUT1024", cal}, 0, "output OUT1024 and " + cal + ": identical, 1024 entries"},
        {{"diff", "--output", "OUT4096", "--output", "OUT2"},
         0,
         "output OUT4096 and output OUT2: identical, 256 entries"},
    };
    for (const auto& c : cases) {
        const CardRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Only the first line is compared, as the figures follow below it.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.firstLine);
    }
    const CardRun json = cli({"diff", "--json", linear, far});
    EXPECT_EQ(json.status, 1);
    const nlohmann::json diff = nlohmann::json::parse(json.out);
    EXPECT_EQ(diff["a"], linear);
    EXPECT_EQ(diff["b"], far);
    EXPECT_EQ(diff["entries"], 256);
    EXPECT_EQ(diff["verdict"], "differs");
    // JSON carries the percentage unrounded, about 4.5777, where the text line says 4.6.
    EXPECT_NEAR(diff["largestPercent"].get<double>(), 3000 * 100.0 / 65535, 1e-9);
    EXPECT_EQ(diff["channels"]["red"]["largest"], 3000);
    // Entries 1 to 243 all differ by 3000, and the first of them is the one reported. Entry 0 has
    // no offset.
    EXPECT_EQ(diff["channels"]["red"]["index"], 1);
    EXPECT_NE(json.out.find("\"red\":{\"largest\":3000,\"index\":1,"), std::string::npos) << json.out;
    // A missing file gives the same exit status as a difference, so the status alone does not tell
    // the two apart.
    EXPECT_EQ(cli({"diff", linear, (dir / "absent.cal").string()}).status, 1);
}

} // namespace
