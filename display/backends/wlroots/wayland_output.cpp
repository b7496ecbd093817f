/*
 * Binds the compositor's outputs, collects the names it sends for them and turns them into entries
 * of a VideoCard listing. bindOutput and askXdgName only send requests and register listeners; the
 * names arrive when a later round trip dispatches events, so shownName can change between calls.
 * The listeners hold the WaylandOutput's address, so releaseOutput has to run before it is freed.
 */
#include "wayland_output.h"

#include <algorithm>
#include <wayland-client.h>

#include "monitor_identity.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace rampolo::display {

namespace {

// wl_output names itself from version 4; before that xdg-output does.
constexpr std::uint32_t kOutputNameVersion = 4;

} // namespace

std::string WaylandOutput::shownName() const
{
    if (!name.empty())
        return name;
    if (!xdgName.empty())
        return xdgName;
    if (!xdgDescription.empty())
        return xdgDescription;
    return "OUTPUT-" + std::to_string(global);
}

std::unique_ptr<WaylandOutput> bindOutput(wl_registry* registry, std::uint32_t global, std::uint32_t version)
{
    auto o = std::make_unique<WaylandOutput>();
    o->global = global;
    // An output offered at version 3 is bound at 3 and gets its name through askXdgName; a version
    // above 4 is bound at 4, the last whose events the listener below covers.
    o->version = std::min(version, kOutputNameVersion);
    o->output = static_cast<wl_output*>(wl_registry_bind(registry, global, &wl_output_interface, o->version));
    // libwayland aborts on an event whose handler is null, so the events not used get empty ones.
    static const wl_output_listener listener = {
        [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
           const char*, std::int32_t) {},
        [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
        [](void*, wl_output*) {},
        [](void*, wl_output*, std::int32_t) {},
        [](void* d, wl_output*, const char* text) { static_cast<WaylandOutput*>(d)->name = text; },
        [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(o->output, &listener, o.get());
    return o;
}

void askXdgName(WaylandOutput& o, zxdg_output_manager_v1* manager)
{
    if (o.version >= kOutputNameVersion || !manager || o.xdgOutput)
        return;
    static const zxdg_output_v1_listener listener = {
        [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
        [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
        [](void*, zxdg_output_v1*) {},
        [](void* d, zxdg_output_v1*, const char* text) { static_cast<WaylandOutput*>(d)->xdgName = text; },
        [](void* d, zxdg_output_v1*, const char* text) { static_cast<WaylandOutput*>(d)->xdgDescription = text; },
    };
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(manager, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &listener, &o);
}

void releaseOutput(WaylandOutput& o)
{
    if (o.xdgOutput)
        zxdg_output_v1_destroy(o.xdgOutput);
    o.xdgOutput = nullptr;
    // The release request exists only from version 3 of wl_output; on an older one just the
    // client's object is destroyed.
    if (o.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(o.output);
    else
        wl_output_destroy(o.output);
    o.output = nullptr;
}

Output listedOutput(const WaylandOutput& o, RampHolder holder)
{
    Output output;
    output.name = o.shownName();
    output.id = o.global;
    output.rampSize = o.rampSize;
    // Taken from the caller, since o.holder still has its default, Nobody, before a first answer.
    output.holder = holder;
    output.monitorId = outputMonitorId(output.name);
    output.monitorProblem = "the Wayland compositor does not give the monitor's EDID";
    return output;
}

} // namespace rampolo::display
