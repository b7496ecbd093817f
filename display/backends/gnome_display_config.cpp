// The GNOME back end: Mutter's DisplayConfig interface on the session bus.
#include "gnome_display_config.h"

#include <cstdlib>
#include <string_view>
#include <systemd/sd-bus.h>

#include "colord.h"
#include "monitor_identity.h"
#include "bus_connection.h"
#include "sd_bus_handles.h"

namespace rampolo::display {

namespace {

// The interface has the same name as the service, so the calls below pass this constant for both.
constexpr const char* kService = "org.gnome.Mutter.DisplayConfig";
constexpr const char* kPath = "/org/gnome/Mutter/DisplayConfig";
constexpr std::uint64_t kTimeoutMicroseconds = 2'000'000;

// Reads the ramps through one session bus connection that the object owns. outputs() must run
// before readRamp(), because it stores the serial that readGamma() sends with each request, and it
// should run again after the displays have changed. Output::id carries the CRTC's number here, not
// the id Mutter gives the output.
class GnomeVideoCard : public VideoCard {
public:
    explicit GnomeVideoCard(sd_bus* bus) : bus_(bus) {}
    // Sends what is still queued, closes the connection and drops the reference taken over from
    // openGnomeVideoCard().
    ~GnomeVideoCard() override { SdBus::get()->flush_close_unref(bus_); }

    std::string description() const override
    {
        return "GNOME (Mutter DisplayConfig): applied by the compositor; night light included";
    }
    bool keepsCalibrationItself() const override { return true; }
    std::optional<std::string> loadRefusal() const override
    {
        return std::string("on Wayland the compositor owns the ramps and would overwrite them; "
                           "assign the profile in the system's colour settings instead");
    }

    bool outputs(std::vector<Output>& result, std::string& reason) override
    {
        result.clear();
        BusError error;
        BusMessage reply;
        const int r =
            SdBus::get()->call_method(bus_, kService, kPath, kService, "GetResources", &error.e, &reply.m, "");
        if (r < 0) {
            reason = "GetResources failed: " + error.text(r);
            return false;
        }
        std::uint32_t serial = 0;
        // sd-bus reads a message strictly in sequence, so the array of CRTCs has to be skipped
        // before the array of outputs can be entered. The type strings must match the reply's
        // layout exactly, or these calls fail.
        if (SdBus::get()->message_read(reply.m, "u", &serial) < 0 ||
            SdBus::get()->message_skip(reply.m, "a(uxiiiiiuaua{sv})") < 0 ||
            SdBus::get()->message_enter_container(reply.m, 'a', "(uxiausauaua{sv})") < 0) {
            reason = "GetResources answered in an unknown form";
            return false;
        }
        // Stored before the loop, since readGamma() already sends it for each output listed.
        serial_ = serial;
        while (SdBus::get()->message_enter_container(reply.m, 'r', "uxiausauaua{sv}") > 0) {
            std::uint32_t id = 0;
            std::int64_t winsys = 0;
            std::int32_t crtc = -1;
            const char* name = nullptr;
            // A struct can be left only when all its fields are consumed, so the unused ones are
            // skipped, not ignored. This comes before the test of crtc, so that continue finds the
            // reader at the next struct.
            if (SdBus::get()->message_read(reply.m, "uxi", &id, &winsys, &crtc) < 0 ||
                SdBus::get()->message_skip(reply.m, "au") < 0 || SdBus::get()->message_read(reply.m, "s", &name) < 0 ||
                SdBus::get()->message_skip(reply.m, "auaua{sv}") < 0 ||
                SdBus::get()->message_exit_container(reply.m) < 0) {
                reason = "GetResources answered in an unknown form";
                return false;
            }
            // Only outputs that a CRTC drives show anything.
            if (crtc < 0 || !name)
                continue;
            Output output;
            output.name = name;
            // crtcOf() takes the number back from here when a ramp is read. Mirrored outputs
            // driven by one CRTC thus get equal ids, which the search for sharing below relies on.
            output.id = static_cast<std::uint32_t>(crtc);
            output.monitorId = outputMonitorId(output.name);
            output.monitorProblem = "GNOME's DisplayConfig does not give the monitor's EDID";
            VideoRamp ramp;
            std::string ignored;
            // An output whose ramp cannot be read stays in the list with size 0 and does not fail
            // the whole listing.
            output.rampSize = readGamma(crtcOf(output), ramp, ignored) ? ramp.size() : 0;
            result.push_back(std::move(output));
        }
        // Runs once the list is complete and compares each pair both ways. With A and B on CRTC 1
        // and C on CRTC 2, A names B, B names A and C names nobody.
        for (auto& a : result)
            for (const auto& b : result)
                if (&a != &b && a.id == b.id)
                    a.sharing.push_back(b.name);
        return true;
    }

    bool readRamp(const Output& output, VideoRamp& ramp, std::string& reason) override
    {
        return readGamma(crtcOf(output), ramp, reason);
    }

    bool writeRamp(const Output&, const VideoRamp&, std::string& reason) override
    {
        // loadRefusal() has a text in every case here, so it can be dereferenced, and a caller who
        // asks beforehand gets the same words.
        reason = *loadRefusal();
        return false;
    }

    // Uses colord's own system bus connection, not bus_, and finds the device by the output name
    // Mutter reported.
    std::optional<AssignedProfile> assignedProfile(const Output& output) override { return colordProfile(output.name); }

private:
    static std::uint32_t crtcOf(const Output& output) { return static_cast<std::uint32_t>(output.id); }

    // Fills the channels in the order of kChannels, which must be the order of the arrays in the
    // reply. A failure may leave the ramp partly filled, so it counts only when the result is
    // true.
    bool readGamma(std::uint32_t crtc, VideoRamp& ramp, std::string& reason)
    {
        BusError error;
        BusMessage reply;
        // The serial ties the request to the resources last listed; Mutter refuses one that is out
        // of date.
        const int r = SdBus::get()->call_method(bus_, kService, kPath, kService, "GetCrtcGamma", &error.e, &reply.m,
                                                "uu", serial_, crtc);
        if (r < 0) {
            reason = "GetCrtcGamma failed: " + error.text(r);
            return false;
        }
        for (const Channel c : kChannels) {
            const void* data = nullptr;
            std::size_t size = 0;
            if (SdBus::get()->message_read_array(reply.m, 'q', &data, &size) < 0) {
                reason = "GetCrtcGamma answered in an unknown form";
                return false;
            }
            const auto* values = static_cast<const std::uint16_t*>(data);
            // The size is in bytes, so 2048 bytes make 1024 entries. The data belongs to the
            // reply, and assign copies it before the reply is released.
            ramp.channels[c].assign(values, values + size / sizeof(std::uint16_t));
        }
        if (!ramp.valid()) {
            reason = "the compositor sent a ramp of fewer than 2 entries or channels of different sizes";
            return false;
        }
        return true;
    }

    sd_bus* bus_;
    std::uint32_t serial_ = 0;
};

} // namespace

// Answers for any Wayland session, not only GNOME's; whether Mutter is there is settled in
// openGnomeVideoCard(). An empty WAYLAND_DISPLAY counts as unset, and the session type then
// decides.
bool gnomeServes()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return (wayland && *wayland) || (session && std::string_view(session) == "wayland");
}

std::unique_ptr<VideoCard> openGnomeVideoCard(std::string& reason)
{
    BusConnection bus;
    if (!bus.open(BusConnection::Which::Session, kTimeoutMicroseconds, reason))
        return nullptr;
    BusError error;
    BusMessage reply;
    // The question goes to the bus itself, which answers without starting the service.
    const int r = SdBus::get()->call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", &error.e, &reply.m, "s", kService);
    // sd-bus stores a D-Bus boolean as an int, so a bool would be too small to read into.
    int owned = 0;
    if (r < 0 || SdBus::get()->message_read(reply.m, "b", &owned) < 0 || !owned) {
        reason = "this Wayland compositor offers no way to read the video card's ramps (GNOME's does)";
        return nullptr;
    }
    // release() hands the connection over, and from here on the card's destructor closes it.
    return std::make_unique<GnomeVideoCard>(bus.release());
}

} // namespace rampolo::display
