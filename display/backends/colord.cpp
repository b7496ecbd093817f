/*
 * Asks colord over the system bus for a display's default profile, makes a file that default, and
 * finds a display device held for profiling. Each public function works on its own local bus
 * connection, so no state lasts between calls. Looking up and assigning both turn the output name
 * into a device's object path first and address their later calls to that path. Assigning passes
 * error texts on to its caller, while the two queries drop them and answer with nothing.
 */
#include "colord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "fingerprint.h"
#include "bus_connection.h"
#include "sd_bus_handles.h"

namespace rampolo::display {

namespace {

constexpr const char* kService = "org.freedesktop.ColorManager";
constexpr const char* kManagerPath = "/org/freedesktop/ColorManager";
constexpr const char* kManager = "org.freedesktop.ColorManager";
constexpr const char* kDevice = "org.freedesktop.ColorManager.Device";
// Two seconds, in the microseconds that sd-bus counts in.
constexpr std::uint64_t kTimeoutMicroseconds = 2'000'000;

// The system bus, where colord is.
bool openSystemBus(BusConnection& bus, std::string& reason)
{
    return bus.open(BusConnection::Which::System, kTimeoutMicroseconds, reason);
}

// Closes the descriptor on every way out of the function that holds it. The -1 marks that there is
// nothing to close, also after a failed open.
struct OpenFile {
    int fd = -1;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The name is null as long as no error has been stored, so it is tested before strcmp.
bool named(const BusError& error, const char* name) { return error.e.name && std::strcmp(error.e.name, name) == 0; }

// colord's words when it answered; that it is not there when the bus said so.
std::string colordError(const BusError& error, int r)
{
    if (named(error, "org.freedesktop.DBus.Error.ServiceUnknown") ||
        named(error, "org.freedesktop.DBus.Error.NameHasNoOwner"))
        return "colord is not running on the system bus";
    return error.text(r);
}

// Reads the one object path a call answered with.
bool readPath(sd_bus_message* reply, std::string& path)
{
    // sd-bus lends a pointer into the message here, so the text is copied while the reply is still
    // alive.
    const char* text = nullptr;
    if (SdBus::get()->message_read(reply, "o", &text) < 0 || !text)
        return false;
    path = text;
    return true;
}

// The device colord holds for the display on `outputName`.
bool findDevice(sd_bus* bus, const std::string& outputName, std::string& device, std::string& reason)
{
    BusError error;
    BusMessage reply;
    const int r = SdBus::get()->call_method(bus, kService, kManagerPath, kManager, "FindDeviceByProperty", &error.e,
                                            &reply.m, "ss", "XRANDR_name", outputName.c_str());
    if (r < 0 || !readPath(reply.m, device)) {
        // NotFound and a reply without a path share one wording, because in neither case is there
        // a bus failure to describe.
        reason = r < 0 && !named(error, "org.freedesktop.ColorManager.NotFound")
                     ? colordError(error, r)
                     : "colord has no display device for output " + outputName;
        return false;
    }
    return true;
}

// A name for a profile colord does not know yet: the same for the same
// file, so that colord's record of which device had it still applies.
std::string profileIdFor(const std::string& path)
{
    // The path is hashed, not the contents, so a file edited in place keeps its id. The padding
    // gives 16 hex digits, which with the 8 characters of the prefix make 24 and fit the buffer
    // with the closing null.
    const std::uint64_t hash = fnv1a(path);
    char text[40];
    std::snprintf(text, sizeof text, "rampolo-%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The profile colord holds for the file: the one it knows by that name, or
// one made from the file, sent open so that colord reads it even where it
// may not open the person's files itself.
bool colordProfileFor(sd_bus* bus, const std::string& path, std::string& profile, std::string& reason)
{
    {
        // This block confines the first call's error and reply, so that the creation below starts
        // with fresh ones.
        BusError error;
        BusMessage reply;
        const int r = SdBus::get()->call_method(bus, kService, kManagerPath, kManager, "FindProfileByFilename",
                                                &error.e, &reply.m, "s", path.c_str());
        if (r >= 0 && readPath(reply.m, profile))
            return true;
        // NotFound goes on to create the profile; any other call error ends here with its reason.
        if (r < 0 && !named(error, "org.freedesktop.ColorManager.NotFound")) {
            reason = colordError(error, r);
            return false;
        }
    }
    OpenFile file;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a path
    // that names a terminal from making it the controlling one.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        reason = path + ": " + std::strerror(errno);
        return false;
    }
    BusError error;
    BusMessage reply;
    const std::string id = profileIdFor(path);
    // The dictionary a{ss} is passed as its number of entries, 1, followed by that entry's key and
    // value. sd-bus duplicates the descriptor when it is appended, so file still closes its own
    // copy.
    const int r =
        SdBus::get()->call_method(bus, kService, kManagerPath, kManager, "CreateProfileWithFd", &error.e, &reply.m,
                                  "ssha{ss}", id.c_str(), "normal", file.fd, 1, "Filename", path.c_str());
    if (r < 0 || !readPath(reply.m, profile)) {
        reason = "colord refused the profile: " + colordError(error, r);
        return false;
    }
    return true;
}

} // namespace

// A chain of lookups, each fed by the one before: output name to device path, device to profile
// path, profile to file name. A break anywhere gives nothing, and so does a profile whose file
// name is empty.
std::optional<AssignedProfile> colordProfile(const std::string& outputName)
{
    BusConnection bus;
    std::string devicePath, ignored;
    if (!openSystemBus(bus, ignored) || !findDevice(bus.get(), outputName, devicePath, ignored))
        return std::nullopt;

    // "*" takes the device's default profile, whatever its qualifiers.
    BusMessage request;
    // append_strv takes a null-terminated array of pointers to non-const characters, so the text
    // sits in a writable array instead of being a literal.
    char any[] = "*";
    char* qualifiers[] = {any, nullptr};
    if (SdBus::get()->message_new_method_call(bus.get(), &request.m, kService, devicePath.c_str(), kDevice,
                                              "GetProfileForQualifiers") < 0 ||
        SdBus::get()->message_append_strv(request.m, qualifiers) < 0)
        return std::nullopt;
    BusError error;
    BusMessage profileReply;
    std::string profile;
    if (SdBus::get()->call(bus.get(), request.m, kTimeoutMicroseconds, &error.e, &profileReply.m) < 0 ||
        !readPath(profileReply.m, profile))
        return std::nullopt;

    BusError error2;
    char* filename = nullptr;
    if (SdBus::get()->get_property_string(bus.get(), kService, profile.c_str(), "org.freedesktop.ColorManager.Profile",
                                          "Filename", &error2.e, &filename) < 0 ||
        !filename)
        return std::nullopt;
    AssignedProfile result;
    result.source = "colord";
    result.path = filename;
    // The property getter allocates the string for its caller, who must free it; result.path holds
    // a copy by now.
    std::free(filename);
    if (result.path.empty())
        return std::nullopt;
    return result;
}

// The order is fixed by what each step needs: the device must be found, the profile must exist
// before it can be added, and it must be on the device before it can become the default. Nothing
// is undone on failure, so a profile made or added stays in colord when a later step fails.
bool assignColordProfile(const std::string& outputName, const std::filesystem::path& profile, std::string& reason)
{
    std::error_code failed;
    // colord is another process with a current folder of its own, so a relative path would not
    // lead it to the same file. absolute() does not require the file to exist; a missing one is
    // noticed when it is opened.
    const std::string path = std::filesystem::absolute(profile, failed).string();
    if (failed) {
        reason = "the current folder is unknown (" + failed.message() + ")";
        return false;
    }
    BusConnection bus;
    std::string device, made;
    if (!openSystemBus(bus, reason) || !findDevice(bus.get(), outputName, device, reason) ||
        !colordProfileFor(bus.get(), path, made, reason))
        return false;
    {
        BusError error;
        const int r = SdBus::get()->call_method(bus.get(), kService, device.c_str(), kDevice, "AddProfile", &error.e,
                                                nullptr, "so", "hard", made.c_str());
        // A profile the device has already is what was asked for.
        if (r < 0 && !named(error, "org.freedesktop.ColorManager.Device.ProfileAlreadyAdded")) {
            reason = "colord did not add the profile to the display: " + colordError(error, r);
            return false;
        }
    }
    // Also reached when the device had the profile already, so assigning a file again makes it the
    // default after another has taken its place.
    BusError error;
    const int r = SdBus::get()->call_method(bus.get(), kService, device.c_str(), kDevice, "MakeProfileDefault", &error.e,
                                            nullptr, "o", made.c_str());
    if (r < 0) {
        reason = "colord did not make the profile the display's default: " + colordError(error, r);
        return false;
    }
    return true;
}

std::optional<std::string> colordProfilingDevice()
{
    BusConnection bus;
    std::string ignored;
    if (!openSystemBus(bus, ignored))
        return std::nullopt;
    // Asked at every check of a keeper: where colord does not run, it is
    // not started just to be asked.
    BusMessage request;
    // The message is built by hand because call_method leaves no moment to turn auto-start off
    // before sending. The flag has to be set before the call goes out.
    if (SdBus::get()->message_new_method_call(bus.get(), &request.m, kService, kManagerPath, kManager,
                                              "GetDevicesByKind") < 0 ||
        SdBus::get()->message_set_auto_start(request.m, 0) < 0 ||
        SdBus::get()->message_append(request.m, "s", "display") < 0)
        return std::nullopt;
    BusError error;
    BusMessage reply;
    if (SdBus::get()->call(bus.get(), request.m, kTimeoutMicroseconds, &error.e, &reply.m) < 0 ||
        SdBus::get()->message_enter_container(reply.m, 'a', "o") < 0)
        return std::nullopt;
    // Visits the device paths one by one. message_read returns 0 at the end of the array, which is
    // how the search ends when no device is held.
    for (;;) {
        const char* path = nullptr;
        if (SdBus::get()->message_read(reply.m, "o", &path) <= 0 || !path)
            return std::nullopt;
        BusError propertyError;
        char** inhibitors = nullptr;
        // A device whose property cannot be read, perhaps because it has just been removed, is
        // passed over so that a held one further on is still found.
        if (SdBus::get()->get_property_strv(bus.get(), kService, path, kDevice, "ProfilingInhibitors", &propertyError.e,
                                            &inhibitors) < 0 ||
            !inhibitors)
            continue;
        // The list ends with a null pointer, so a first entry that is not null means at least one
        // inhibitor. This is noted before the strings and then the array, each allocated
        // separately, are freed.
        const bool held = inhibitors[0] != nullptr;
        for (char** s = inhibitors; *s; ++s)
            std::free(*s);
        std::free(inhibitors);
        if (!held)
            continue;
        BusError idError;
        char* id = nullptr;
        // The object path stands in when the id cannot be read, so a held device is reported
        // either way. The first one found ends the search.
        std::string name = path;
        if (SdBus::get()->get_property_string(bus.get(), kService, path, kDevice, "DeviceId", &idError.e, &id) >= 0 &&
            id) {
            name = id;
            std::free(id);
        }
        return name;
    }
}

} // namespace rampolo::display
