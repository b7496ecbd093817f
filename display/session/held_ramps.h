#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "video_card.h"

namespace rampolo::display {

// Where only the program holding an output's ramp knows it and a second
// program asking for the output may take it away (wlroots' compositors),
// the keeper tells the session's other programs what it holds instead:
// $XDG_RUNTIME_DIR/rampolo-held.json, replaced whole when it changes. They
// read it rather than ask the compositor, and believe it only while the
// process it names still keeps (keeper_lock.h).
struct HeldOutput {
    std::string name;
    RampHolder holder = RampHolder::Nobody;
    int rampSize = 0;
    std::optional<VideoRamp> ramp; // the ramp the keeper holds
};

struct HeldRamps {
    long pid = 0;
    std::string compositor; // WAYLAND_DISPLAY as the keeper had it
    std::vector<HeldOutput> outputs;

    const HeldOutput* find(const std::string& name) const;
};

std::string heldRampsText(const HeldRamps& held);
// False with the reason when the text is not a report this program wrote:
// every member is checked for being there and of its kind, every size
// against the ramp it describes.
bool parseHeldRamps(std::string_view text, HeldRamps& held, std::string& reason);

// Writes this process's report, as heldRampsText made it; false with the
// reason.
bool writeHeldRamps(std::string_view text, std::string& reason);
// Removes it, at the keeper's end.
void removeHeldRamps();
// The report of the keeper that runs now on `compositor`, when another
// process keeps and has written one. A report that cannot be believed is
// none; why, in `problem` when given ("<path>: output 1 (DP-1) has no ...").
std::optional<HeldRamps> keeperHeldRamps(const std::string& compositor, std::string* problem = nullptr);

} // namespace rampolo::display
