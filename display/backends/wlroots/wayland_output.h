#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "video_card.h"

struct wl_output;
struct wl_registry;
struct zxdg_output_v1;
struct zxdg_output_manager_v1;
struct zwlr_gamma_control_v1;

namespace rampolo::display {

// What Rampolo's request for an output's gamma control came to
// (gamma_control.h).
enum class Control {
    None,    // no control: nothing asked, or the answer taken and the control let go
    Asked,   // asked; the compositor's answers are not all in yet
    Holding, // the output is Rampolo's, at the size the compositor gave
};

// One wl_output global: its names, and what this program knows of its ramp.
struct WaylandOutput {
    std::uint32_t global = 0;
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name, xdgName, xdgDescription;

    Control state = Control::None;
    zwlr_gamma_control_v1* control = nullptr;
    bool asked = false;           // ever: its size and holder are known after the first answer
    bool askAgain = false;        // at the next listing, though another program held it
    std::uint64_t answeredBy = 0; // the round trip after which every answer to the request is in
    std::optional<std::uint32_t> announcedSize;
    bool failed = false;
    int rampSize = 0;
    RampHolder holder = RampHolder::Nobody;
    bool takenFromHolder = false; // wlroots 0.15 dropped another program's ramp when Rampolo asked
    std::string sizeProblem;      // a size the compositor gave that cannot be a ramp's
    std::optional<VideoRamp> held;
    // Set when the compositor takes back an output this program held.
    bool* outputsChanged = nullptr;
    // While a keeper of another process holds what this program would ask
    // for, the output is never asked: its holder, size and ramp are the
    // keeper's report (held_ramps.h).
    long keptBy = 0;
    std::optional<VideoRamp> keeperRamp;

    // wl_output's name (version 4), else xdg-output's, else its
    // description, else one made of its global's number.
    std::string shownName() const;
    // Whether no name has come yet.
    bool unnamed() const { return name.empty() && xdgName.empty(); }
};

// The outputs by their globals' names.
using WaylandOutputs = std::map<std::uint32_t, std::unique_ptr<WaylandOutput>>;

// Binds the wl_output global `global`, listening for its name (which comes
// in the next round trip).
std::unique_ptr<WaylandOutput> bindOutput(wl_registry* registry, std::uint32_t global, std::uint32_t version);
// Where the output's wl_output does not say its name (before version 4),
// asks xdg-output for it, once.
void askXdgName(WaylandOutput& output, zxdg_output_manager_v1* manager);
// Lets go of the output's objects but its gamma control (gamma_control.h).
void releaseOutput(WaylandOutput& output);

// The xdg-output manager's least version that names outputs, and the most
// this program knows.
inline constexpr std::uint32_t kXdgOutputNameVersion = 2;
inline constexpr std::uint32_t kXdgOutputVersion = 3;

// The output as a VideoCard lists it, saying `holder`.
Output listedOutput(const WaylandOutput& output, RampHolder holder);

} // namespace rampolo::display
