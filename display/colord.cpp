/*
 * Asks colord over the system bus for one display's default profile, each answer feeding the next
 * call: the output's name finds a device's object path, the device gives a profile's object path,
 * and that profile's Filename property gives the file. A bus is opened for each lookup and closed
 * when it returns. A failure at any step ends the lookup with no profile and no reason.
 */
#include "colord.h"

#include <cstdlib>
#include <systemd/sd-bus.h>

#include "sd_bus_handles.h"

namespace rampolo::display {

namespace {

constexpr const char* kService = "org.freedesktop.ColorManager";
// Two seconds, as the limit for each method call.
constexpr std::uint64_t kTimeoutMicroseconds = 2'000'000;

// Closes the bus on every return. The lookup declares it before its errors and messages, so those
// are destroyed first.
struct Bus {
    sd_bus* bus = nullptr;
    ~Bus()
    {
        if (bus)
            SdBus::get()->flush_close_unref(bus);
    }
};

} // namespace

std::optional<AssignedProfile> colordProfile(const std::string& outputName)
{
    if (!SdBus::get())
        return std::nullopt;
    Bus bus;
    if (SdBus::get()->open_system(&bus.bus) < 0)
        return std::nullopt;
    SdBus::get()->set_method_call_timeout(bus.bus, kTimeoutMicroseconds);

    BusError error;
    BusMessage reply;
    if (SdBus::get()->call_method(bus.bus, kService, "/org/freedesktop/ColorManager", "org.freedesktop.ColorManager",
                                  "FindDeviceByProperty", &error.e, &reply.m, "ss", "XRANDR_name",
                                  outputName.c_str()) < 0)
        return std::nullopt;
    const char* device = nullptr;
    if (SdBus::get()->message_read(reply.m, "o", &device) < 0 || !device)
        return std::nullopt;
    // The string just read lives inside `reply`, so the path is copied.
    const std::string devicePath = device;

    // "*" takes the device's default profile, whatever its qualifiers.
    BusMessage request;
    // sd-bus takes a null-terminated array of non-const strings, which a literal can't supply.
    char any[] = "*";
    char* qualifiers[] = {any, nullptr};
    if (SdBus::get()->message_new_method_call(bus.bus, &request.m, kService, devicePath.c_str(),
                                              "org.freedesktop.ColorManager.Device", "GetProfileForQualifiers") < 0 ||
        SdBus::get()->message_append_strv(request.m, qualifiers) < 0)
        return std::nullopt;
    BusError error2;
    BusMessage profileReply;
    if (SdBus::get()->call(bus.bus, request.m, kTimeoutMicroseconds, &error2.e, &profileReply.m) < 0)
        return std::nullopt;
    const char* profile = nullptr;
    if (SdBus::get()->message_read(profileReply.m, "o", &profile) < 0 || !profile)
        return std::nullopt;

    BusError error3;
    char* filename = nullptr;
    if (SdBus::get()->get_property_string(bus.bus, kService, profile, "org.freedesktop.ColorManager.Profile",
                                          "Filename", &error3.e, &filename) < 0 ||
        !filename)
        return std::nullopt;
    AssignedProfile result;
    result.source = "colord";
    result.path = filename;
    std::free(filename);
    // A profile without a file name counts as none.
    if (result.path.empty())
        return std::nullopt;
    return result;
}

} // namespace rampolo::display
