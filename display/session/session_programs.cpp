// Which programs run, and what they are, by their command lines.
#include "session_programs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <cctype>
#include <string_view>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>

#include "windows_text.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rampolo::display {

namespace {

// The program's name as a person knows it: no folder, no ".exe", lower case
// (Windows' names are not case-sensitive).
std::string baseName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}

constexpr std::array kMeasuring = {"dispcal", "dispread", "spotread", "ccxxmake"};
constexpr std::array kNightLights = {"gammastep", "redshift", "wlsunset", "gammy", "hyprsunset", "flux"};

// dispwin's options that make it a loader, and those that take a value.
constexpr std::array kDispwinLoading = {"-c", "-V", "-I", "-U", "-L", "-x", "-X", "-s"};
constexpr std::array kDispwinValued = {"-display", "-d", "-P", "-G", "-C", "-S"};

bool among(std::string_view word, const auto& list)
{
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool dispwinMeasures(const std::vector<std::string>& commandLine)
{
    for (std::size_t k = 1; k < commandLine.size(); ++k) {
        const std::string& arg = commandLine[k];
        if (among(arg, kDispwinLoading))
            return false;
        if (among(arg, kDispwinValued)) {
            ++k; // its value
            continue;
        }
        if (arg.empty() || arg[0] != '-')
            return false; // a calibration to load
    }
    return true;
}

} // namespace

ProgramKind programKind(const std::vector<std::string>& commandLine)
{
    if (commandLine.empty())
        return ProgramKind::Other;
    const std::string name = baseName(commandLine[0]);
    if (among(name, kMeasuring))
        return ProgramKind::Measuring;
    if (name == "dispwin")
        return dispwinMeasures(commandLine) ? ProgramKind::Measuring : ProgramKind::Other;
    if (among(name, kNightLights))
        return ProgramKind::NightLight;
    return ProgramKind::Other;
}

namespace {

void note(SessionPrograms& found, ProgramKind kind, const std::vector<std::string>& commandLine)
{
    switch (kind) {
    case ProgramKind::Measuring:
        if (found.measuring.empty())
            found.measuring = baseName(commandLine[0]);
        break;
    case ProgramKind::NightLight:
        if (found.nightLight.empty())
            found.nightLight = baseName(commandLine[0]);
        break;
    case ProgramKind::Other:
        break;
    }
}

} // namespace

#ifdef _WIN32
SessionPrograms runningSessionPrograms()
{
    // Windows gives other processes' names, not their command lines: a
    // dispwin that only loads a calibration counts as measuring for the
    // moment it runs, which costs nothing but one check.
    SessionPrograms found;
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        DWORD theirs = 0;
        if (!ProcessIdToSessionId(entry.th32ProcessID, &theirs) || theirs != session)
            continue;
        const std::vector<std::string> commandLine = {utf8(entry.szExeFile)};
        note(found, programKind(commandLine), commandLine);
    }
    CloseHandle(snapshot);
    return found;
}
#else
namespace {

// A process's command line, its arguments split at their NULs; empty when
// it has gone or is not readable. At most 4 KiB is read: the program's name
// and its first options are all that is looked at.
std::vector<std::string> commandLineOf(int procFolder, const char* pid)
{
    const std::string path = std::string(pid) + "/cmdline";
    const int fd = openat(procFolder, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    std::vector<std::string> args;
    for (ssize_t at = 0; at < n;) {
        const auto* end = static_cast<const char*>(std::memchr(buffer + at, '\0', static_cast<std::size_t>(n - at)));
        const ssize_t length = end ? end - (buffer + at) : n - at;
        args.emplace_back(buffer + at, static_cast<std::size_t>(length));
        at += length + 1;
    }
    return args;
}

// ":47", for ":47.0", "unix:47" and ":47": the X display a name stands for,
// its screen aside.
std::string displayOf(std::string name)
{
    if (name.rfind("unix:", 0) == 0)
        name.erase(0, 4);
    const std::size_t colon = name.rfind(':');
    if (colon != std::string::npos)
        if (const std::size_t dot = name.find('.', colon); dot != std::string::npos)
            name.resize(dot);
    return name;
}

// The value of `variable` in a process's environment, if it has one. Read
// only for the few processes that are measuring programs or night lights.
std::optional<std::string> environmentOf(int procFolder, const char* pid, const std::string& variable)
{
    const std::string path = std::string(pid) + "/environ";
    const int fd = openat(procFolder, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (ssize_t n; text.size() < (1u << 20) && (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    const std::string prefix = variable + "=";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        if (text.compare(at, prefix.size(), prefix) == 0)
            return text.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return std::nullopt;
}

// Whether a program works on this session's screens: one started for
// another X display or Wayland compositor (another seat, a test server) is
// not this keeper's to give way to. One that names none (spotread in a
// terminal) may be measuring any screen, these included.
bool onOurScreens(int procFolder, const char* pid, const std::vector<std::string>& commandLine)
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* ours = std::getenv(variable);
        if (!ours || !*ours)
            continue;
        std::optional<std::string> theirs = environmentOf(procFolder, pid, variable);
        // Argyll's programs take the X display as an option too.
        if (std::string_view(variable) == "DISPLAY")
            for (std::size_t k = 1; k + 1 < commandLine.size(); ++k)
                if (commandLine[k] == "-display")
                    theirs = commandLine[k + 1];
        if (theirs && !theirs->empty() && displayOf(*theirs) != displayOf(ours))
            return false;
    }
    return true;
}

} // namespace

SessionPrograms runningSessionPrograms()
{
    SessionPrograms found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    const uid_t me = getuid();
    while (const dirent* entry = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        struct stat owner {};
        if (fstatat(dirfd(proc), entry->d_name, &owner, 0) != 0 || owner.st_uid != me)
            continue;
        const std::vector<std::string> commandLine = commandLineOf(dirfd(proc), entry->d_name);
        const ProgramKind kind = programKind(commandLine);
        if (kind != ProgramKind::Other && onOurScreens(dirfd(proc), entry->d_name, commandLine))
            note(found, kind, commandLine);
        if (!found.measuring.empty() && !found.nightLight.empty())
            break;
    }
    closedir(proc);
    return found;
}
#endif

std::function<bool()> nightLightToolAsker(bool desktopKeepsCalibration)
{
    if (desktopKeepsCalibration)
        return [] { return true; };
    return [runs = std::optional<bool>()]() mutable {
        if (!runs)
            runs = !runningSessionPrograms().nightLight.empty();
        return *runs;
    };
}

} // namespace rampolo::display
