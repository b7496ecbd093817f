#pragma once

#include <optional>
#include <string>

#include "held_ramps.h"
#include "wayland_output.h"

namespace rampolo::display {

// Where only the program holding an output can read its ramp, and another
// asking for the output could take it away (wlroots 0.15), a keeper tells
// the session's other programs what it holds (held_ramps.h) and they
// answer from that instead of asking.

// The keeper's side: the report of what it holds, rewritten when it changes.
class HeldRampsReport {
public:
    // From now on this program tells what it holds.
    void start() { sharing_ = true; }
    bool sharing() const { return sharing_; }
    // Writes what this program holds on `outputs` of compositor
    // `compositor`, when it has changed since it last did.
    void share(const WaylandOutputs& outputs, const std::string& compositor);
    // Takes the report away, at this program's end.
    void withdraw();

private:
    bool sharing_ = false;
    std::string shared_; // what it told them last
};

// The other programs' side: takes what a keeper of another process holds
// from its `report`, so that its outputs are never asked for; an output it
// no longer holds is asked for anew.
void followKeeper(WaylandOutputs& outputs, const std::optional<HeldRamps>& report);

} // namespace rampolo::display
