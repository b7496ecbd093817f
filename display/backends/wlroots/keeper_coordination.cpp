#include "keeper_coordination.h"

#include <unistd.h>

namespace rampolo::display {

void HeldRampsReport::share(const WaylandOutputs& outputs, const std::string& compositor)
{
    if (!sharing_)
        return;
    HeldRamps report;
    report.pid = static_cast<long>(getpid());
    report.compositor = compositor;
    for (const auto& [global, o] : outputs) {
        if (!o->asked)
            continue;
        HeldOutput held{o->shownName(), o->holder, o->rampSize, std::nullopt};
        if (o->holder == RampHolder::Rampolo)
            held.ramp = o->held;
        report.outputs.push_back(std::move(held));
    }
    std::string text = heldRampsText(report), reason;
    if (text != shared_ && writeHeldRamps(text, reason))
        shared_ = std::move(text);
}

void HeldRampsReport::withdraw()
{
    if (sharing_)
        removeHeldRamps();
}

void followKeeper(WaylandOutputs& outputs, const std::optional<HeldRamps>& report)
{
    for (auto& [global, o] : outputs) {
        // Only what the keeper holds is taken from it: whether another
        // program holds the rest is asked as without a keeper.
        const HeldOutput* kept = report ? report->find(o->shownName()) : nullptr;
        if (kept && kept->holder == RampHolder::Rampolo && o->state == Control::None) {
            o->keptBy = report->pid;
            o->holder = kept->holder;
            o->rampSize = kept->rampSize;
            o->keeperRamp = kept->ramp;
            o->sizeProblem.clear();
            o->takenFromHolder = false;
        } else if (o->keptBy != 0) {
            // The keeper has ended or let the output go: asked anew.
            o->keptBy = 0;
            o->keeperRamp.reset();
            o->asked = o->state != Control::None;
        }
    }
}

} // namespace rampolo::display
