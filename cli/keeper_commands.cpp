// keep and assign: keeping each monitor's calibration loaded, and which
// profile each monitor keeps.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "cli_texts.h"
#include "colord.h"
#include "commands.h"
#include "durable_file.h"
#include "keep_loop.h"
#include "keeper.h"
#include "keeper_lock.h"
#include "login_start.h"
#include "messages.h"
#include "local_time.h"
#include "monitor_assignments.h"
#include "night_light_settings.h"
#include "output_access.h"
#include "profile_assignment.h"
#include "profile_loading.h"
#include "session_programs.h"
#include "user_folders.h"
#include "utf8_path.h"
#include "video_card_commands.h"

#ifdef _WIN32
#include <windows.h>

#include "windows_text.h"
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "session_events.h"

extern char** environ;
#endif

namespace rampolo {

namespace {

using display::Keeper;
using display::MonitorAssignments;
using display::Output;

// Measuring programs and night lights known by name and, where colord runs,
// a desktop's calibration program that holds a display through it.
display::SessionPrograms sessionPrograms()
{
    display::SessionPrograms running = display::runningSessionPrograms();
#ifndef _WIN32
    if (running.measuring.empty())
        if (const std::optional<std::string> device = display::colordProfilingDevice())
            running.measuring = "a profiling program (colord's " + *device + ")";
#endif
    return running;
}

bool readCurrentAssignments(MonitorAssignments& assignments, std::string& reason)
{
    std::filesystem::path file;
    return display::assignmentsFile(file, reason) && display::readAssignments(file, assignments, reason);
}

bool readCurrentNightLight(NightLightSettings& settings, std::string& reason)
{
    std::filesystem::path file;
    return display::nightLightSettingsFile(file, reason) && display::readNightLightSettings(file, settings, reason);
}

// "2026-12-15 11:20:01": local time, to the second, as a log reader wants it.
std::string timestamp()
{
    const std::tm local = display::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

#ifndef _WIN32
// Runs systemctl --user with fixed arguments (no shell); its exit status, or
// -1 when it cannot be started.
int systemctlUser(std::initializer_list<const char*> args)
{
    std::vector<char*> argv = {const_cast<char*>("systemctl"), const_cast<char*>("--user"), const_cast<char*>("-q")};
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int started = posix_spawnp(&child, "systemctl", &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether this user has a service manager to start the keeper now.
bool userServiceManager()
{
    return systemctlUser({"is-system-running"}) >= 0 && systemctlUser({"show-environment"}) == 0;
}
#endif

// Whether a keeper loads what assign records: one runs now, or one is set
// to start at login.
bool keeperKeeps()
{
    if (display::KeeperLock::holder() != 0)
        return true;
    LoginStart files;
    std::string reason;
    if (!loginStartFiles(files, reason))
        return false;
    for (const std::filesystem::path& path : files.all()) {
        std::error_code ec;
        if (std::filesystem::exists(path, ec))
            return true;
    }
    return false;
}

// This program's own file, which login is to start.
bool thisProgram(std::filesystem::path& program, std::string& reason)
{
#ifdef _WIN32
    // Paths on Windows are at most 32767 characters long.
    for (std::wstring path(MAX_PATH, L'\0'); path.size() <= 32768; path.resize(path.size() * 2)) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            break;
        if (length < path.size()) {
            path.resize(length);
            program = path;
            return true;
        }
    }
    reason = display::windowsErrorText(GetLastError());
    return false;
#else
    std::error_code ec;
    program = std::filesystem::canonical("/proc/self/exe", ec);
    reason = ec.message();
    return !ec;
#endif
}

#ifdef _WIN32
// The Startup folder's shortcut, then the keeper started through it now, as
// login will start it, unless one runs already.
bool setUpLoginStart(const LoginStart& files, const std::filesystem::path& program, std::ostream& out,
                     std::ostream& err)
{
    std::string reason;
    std::error_code ec;
    std::filesystem::create_directories(files.shortcut.parent_path(), ec);
    if (!writeKeeperShortcut(files.shortcut, program, reason)) {
        err << utf8String(files.shortcut) << ": could not be written (" << reason << ")\n";
        return false;
    }
    out << "wrote " << utf8String(files.shortcut) << "\n";
    long pid = display::KeeperLock::holder();
    if (pid)
        out << "process " << pid << " already keeps the calibration loaded; the shortcut starts the keeper at the "
            << "next login\n";
    else if (startKeeperShortcut(files.shortcut, pid, reason))
        out << "started the keeper through it (" << (pid ? "process " + std::to_string(pid) + ", " : "")
            << "its console minimized)\n";
    else
        err << "rampolo-cli: the shortcut did not start the keeper (" << reason << "); it starts at the next login\n";
    return true;
}

bool stopRunningKeeper(std::ostream& out, std::ostream& err)
{
    const long pid = display::KeeperLock::holder();
    std::string reason;
    if (!pid)
        return true;
    if (display::askKeeperToStop(pid, reason)) {
        out << "stopped the keeper (process " << pid << ")\n";
        return true;
    }
    err << "rampolo-cli: the keeper (process " << pid << ") did not stop: " << reason << "\n";
    return false;
}
#else
// Makes `folder` where it is missing; false, said on `err` with the reason
// of the call that failed (a file where a folder should be, a folder that
// may not be written), when it cannot.
bool madeFolder(const std::filesystem::path& folder, std::ostream& err)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        err << utf8String(folder) << ": could not be created (" << ec.message() << ")\n";
    return !ec;
}

// Enables the unit as `systemctl --user enable` would, for a service
// manager that does not run now: the autostart entry says that systemd
// starts the keeper, so the unit must be enabled for the next login.
bool enableForNextLogin(const LoginStart& files, std::ostream& out, std::ostream& err)
{
    for (const std::filesystem::path& link : keeperUnitLinks(files.unit)) {
        if (!madeFolder(link.parent_path(), err))
            return false;
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(link, ec)))
            std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(files.unit, link, ec);
        if (ec) {
            err << utf8String(link) << ": could not be linked to the unit (" << ec.message() << ")\n";
            return false;
        }
        out << "linked " << utf8String(link) << " to the unit\n";
    }
    return true;
}

// Where no user service manager runs, the keeper started now as login
// will start it, unless one runs already: detached, its lines beside its
// lock in the runtime folder, where no journal takes them.
void startWithoutServiceManager(const std::filesystem::path& program, std::ostream& out, std::ostream& err)
{
    constexpr const char* kAtLogin =
        "at the next login the unit starts it where systemd runs the session, else the autostart entry";
    out << "no user service manager runs here now: ";
    if (const long pid = display::KeeperLock::holder()) {
        out << "process " << pid << " already keeps the calibration loaded; " << kAtLogin << "\n";
        return;
    }
    const std::optional<std::filesystem::path> runtime = display::userRuntimeFolder();
    if (!runtime) {
        out << kAtLogin << "\n";
        err << "rampolo-cli: the keeper cannot start now: XDG_RUNTIME_DIR is not set, and its lock lives there\n";
        return;
    }
    const std::filesystem::path log = *runtime / "rampolo-keep.log";
    const StartedKeeper started = startDetachedKeeper(program, log, std::chrono::seconds(10));
    if (started.running) {
        out << "started the keeper now (process " << started.pid << ", its lines in " << utf8String(log) << "); "
            << kAtLogin << "\n";
        return;
    }
    out << kAtLogin << "\n";
    err << "rampolo-cli: the keeper started now did not keep running (" << started.said << "); it starts at the "
        << "next login\n";
}

// The unit and the autostart entry, then the unit started where a user
// service manager runs, else enabled for the next login and the keeper
// started now.
bool setUpLoginStart(const LoginStart& files, const std::filesystem::path& program, std::ostream& out,
                     std::ostream& err)
{
    for (const auto& [path, text] :
         {std::pair(files.unit, keeperUnitText(program)), std::pair(files.autostart, keeperAutostartText(program))}) {
        if (!madeFolder(path.parent_path(), err))
            return false;
        const WriteResult written = writeFileDurably(path, text);
        if (!written) {
            err << utf8String(path) << ": could not be written (" << written.reason << ")\n";
            return false;
        }
        out << "wrote " << utf8String(path) << "\n";
    }
    const bool manager = userServiceManager();
    if (manager) {
        if (systemctlUser({"daemon-reload"}) == 0 && systemctlUser({"enable", "--now", kKeeperUnitName}) == 0) {
            out << "started " << kKeeperUnitName << " (systemctl --user status " << kKeeperUnitName << " shows it)\n";
            return true;
        }
        err << "rampolo-cli: the user service manager did not start " << kKeeperUnitName
            << "; it starts at the next login\n";
    }
    if (!enableForNextLogin(files, out, err))
        return false;
    if (!manager)
        startWithoutServiceManager(program, out, err);
    return true;
}

// Sends SIGTERM to the keeper `pid`, which it ends on with the ramps as
// loaded, and waits up to five seconds for it to end. A pidfd is waited on
// where the kernel has them: it names the process, not a number a new
// process may take.
bool endKeeper(long pid, std::string& reason)
{
    constexpr int kPatienceMs = 5000;
    // Through syscall(): glibc 2.36's <sys/pidfd.h> declares its wrappers
    // without C linkage, so C++ cannot link them.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd >= 0) {
        int ready = -1;
        if (syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0) {
            pollfd ended = {fd, POLLIN, 0};
            while ((ready = poll(&ended, 1, kPatienceMs)) < 0 && errno == EINTR) {}
        }
        const int error = errno;
        close(fd);
        if (ready < 0 && error != ESRCH)
            reason = std::strerror(error);
        else if (ready == 0)
            reason = "it had not ended 5 s after SIGTERM";
        return reason.empty();
    }
    if (errno == ESRCH)
        return true;
    if (kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
        reason = std::strerror(errno);
        return errno == ESRCH;
    }
    // Older kernels: asked again every 50 ms whether the process is there.
    for (int waited = 0; waited < kPatienceMs; waited += 50) {
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            return true;
        const timespec step = {0, 50 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    reason = "it had not ended 5 s after SIGTERM";
    return false;
}

// The unit stopped through the service manager, which would otherwise see
// its keeper fail; a keeper started otherwise (the autostart entry, by
// hand) ended by its process id, which its lock names.
bool stopRunningKeeper(std::ostream& out, std::ostream& err)
{
    if (userServiceManager() && systemctlUser({"disable", "--now", kKeeperUnitName}) == 0)
        out << "stopped " << kKeeperUnitName << "\n";
    const long pid = display::KeeperLock::holder();
    if (!pid)
        return true;
    std::string reason;
    if (endKeeper(pid, reason)) {
        out << "stopped the running keeper (process " << pid << ")\n";
        return true;
    }
    err << "rampolo-cli: the running keeper (process " << pid << ") did not stop (" << reason
        << "); kill " << pid << " ends it\n";
    return false;
}
#endif

int installKeeper(std::ostream& out, std::ostream& err)
{
    LoginStart files;
    std::filesystem::path program;
    std::string reason;
    if (!loginStartFiles(files, reason)) {
        err << "rampolo-cli: cannot set up the keeper at login: " << reason << "\n";
        return 1;
    }
    if (!thisProgram(program, reason)) {
        err << "rampolo-cli: cannot set up the keeper at login: where this program is cannot be known (" << reason
            << ")\n";
        return 1;
    }
    return setUpLoginStart(files, program, out, err) ? 0 : 1;
}

int uninstallKeeper(std::ostream& out, std::ostream& err)
{
    LoginStart files;
    std::string reason;
    if (!loginStartFiles(files, reason)) {
        err << "rampolo-cli: " << reason << "\n";
        return 1;
    }
    const bool stopped = stopRunningKeeper(out, err);
    int status = 0;
    bool removed = false;
    std::vector<std::filesystem::path> all = files.all();
#ifndef _WIN32
    // The links that enable the unit go before it, as systemctl disable
    // takes them; where the service manager ran that, none is left.
    const std::vector<std::filesystem::path> links = keeperUnitLinks(files.unit);
    all.insert(all.begin(), links.begin(), links.end());
#endif
    for (const std::filesystem::path& path : all) {
        std::error_code ec;
        if (std::filesystem::remove(path, ec)) {
            out << "removed " << utf8String(path) << "\n";
            removed = true;
        } else if (ec) {
            err << utf8String(path) << ": could not be removed (" << ec.message() << ")\n";
            status = 1;
        }
    }
    if (!removed && status == 0)
        out << "the keeper was not set to start at login: nothing to remove\n";
#ifndef _WIN32
    // A target's .wants folder that held only the unit's link goes with it;
    // one with other units' links stays.
    for (const std::filesystem::path& link : links)
        display::removeFolderIfEmpty(link.parent_path());
    if (userServiceManager())
        systemctlUser({"daemon-reload"});
#endif
    return stopped ? status : 1;
}

} // namespace

int keepCommand(const KeepRequest& request, std::ostream& out, std::ostream& err)
{
    if (request.install)
        return installKeeper(out, err);
    if (request.uninstall)
        return uninstallKeeper(out, err);
    const Keeper::Log log = [&err](const std::string& line) { err << timestamp() << " " << line << std::endl; };
    std::unique_ptr<display::VideoCard> card = waitForSessionVideoCard(err, log);
    if (!card)
        return 1;
    if (card->keepsCalibrationItself()) {
        out << card->description() << ": the compositor keeps each monitor's assigned calibration itself; "
            << "nothing to keep (assign profiles with rampolo-cli assign or the colour settings)\n";
        return 0;
    }
    std::string reason;
    const std::unique_ptr<display::KeeperLock> lock = display::KeeperLock::take(reason);
    if (!lock) {
        err << "rampolo-cli: " << reason << "\n";
        return 1;
    }
    card->shareHeldRamps();
    log("keeping " + (request.outputs.empty() ? std::string("every connected output") : "the outputs asked for") +
        " on " + card->description() + ", checked every " + std::to_string(request.interval.count()) + " ms");
    Keeper keeper(*card, {request.outputs}, &readCurrentAssignments, log, &sessionPrograms);
    keeper.setNightLight(&readCurrentNightLight, &display::momentNow);
    keeper.setAssignmentSaver([](const display::MonitorAssignments& assignments, std::string& why) {
        std::filesystem::path file;
        return display::assignmentsFile(file, why) && display::writeAssignments(file, assignments, why);
    });
    std::vector<display::LoopSource*> sources;
#ifndef _WIN32
    // Windows tells of resumes and unlocks through the loop's own window.
    const std::unique_ptr<display::SessionEvents> sessions = display::SessionEvents::open(log, reason);
    if (sessions)
        sources.push_back(sessions.get());
    else
        log("resume and unlock are not watched (" + reason + "): the interval's checks find them");
#endif
    return display::runKeepLoop(*card, keeper, sources, {request.interval}, log);
}

int assignCommand(const AssignRequest& request, std::ostream& out, std::ostream& err)
{
    std::unique_ptr<display::VideoCard> card = openSessionVideoCard(err);
    std::vector<Output> outputs;
    std::string reason;
    Output output;
    if (!card)
        return 1;
    // The monitor on the output is all it needs: no ramp is asked for.
    if (!card->outputsByName(outputs, reason) || !display::findOutput(outputs, request.output, output, reason)) {
        err << "rampolo-cli: " << reason << "\n";
        return 1;
    }
    const std::string monitor = display::outputAndMonitor(output);
    if (request.remove) {
        switch (display::removeAssignment(output, reason)) {
        case display::Removal::NoneKept:
            out << monitor << ": Rampolo keeps no profile for this monitor\n";
            return 0;
        case display::Removal::Failed:
            err << "rampolo-cli: " << reason << "\n";
            return 1;
        case display::Removal::Removed:
            break;
        }
        out << monitor << ": no longer keeps a profile of Rampolo's (the desktop's assignment counts again)\n";
        return 0;
    }
#ifdef _WIN32
    // Windows has no colord.
    const display::ColordAssigner colord;
#else
    const display::ColordAssigner colord = &display::assignColordProfile;
#endif
    const display::ProfileAssignment assigned =
        display::assignProfile(output, utf8Path(request.profile), colord, &keeperKeeps);
    using Failure = display::ProfileAssignment::Failure;
    if (assigned.failure == Failure::Profile) {
        err << request.profile << ": " << assigned.reason << "\n";
        return 1;
    }
    if (assigned.failure == Failure::Store) {
        err << "rampolo-cli: " << assigned.reason << "\n";
        return 1;
    }
    out << monitor << ": keeps " << utf8String(assigned.kept)
        << (assigned.expected.linearWithoutTag ? " (" + std::string(kLinearExpectedText) + ")" : "") << "\n";
    using Colord = display::ProfileAssignment::Colord;
    if (assigned.colord == Colord::Took)
        out << monitor << ": colord's default profile for it too\n";
    else if (assigned.colord == Colord::Refused)
        out << monitor << ": colord did not take it (" << assigned.colordReason << ")"
            << (assigned.keeperKeeps ? "; Rampolo's keeper keeps it all the same" : "") << "\n";
    if (!assigned.keeperKeeps)
        out << monitor << ": " << cli_texts::kNoKeeperToLoadIt << "\n";
    return 0;
}

} // namespace rampolo
