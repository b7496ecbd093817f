#include "login_start.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "keeper_lock.h"
#include "keeper_unit_text.h"

extern char** environ;

namespace rampolo {

namespace {

// A control character as \xNN, an escape systemd reads in a quoted word: a
// unit's line may not hold the raw byte.
std::string hexEscape(char c)
{
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned char>(c));
    return text;
}

// Where a path cannot be the program a file starts, env starts it instead,
// the path then one of its arguments: systemd refuses an executable's name
// that holds a quote, a backslash or a control character, and both systemd
// and GLib look for the program of a desktop entry before they turn its
// "%%" back into '%'.
constexpr const char* kEnv = "/usr/bin/env ";

// The program as a unit's ExecStart takes it: in double quotes with "%%"
// for '%', which systemd reads as a specifier anywhere on the line; as an
// argument of env also with C's escapes and "$$" for '$', which it expands
// in arguments only.
std::string unitExec(const std::filesystem::path& program)
{
    const std::string path = program.string();
    const bool asArgument = std::any_of(path.begin(), path.end(), [](char c) {
        return c == '"' || c == '\\' || c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    std::string exec = asArgument ? std::string(kEnv) + "\"" : "\"";
    for (const char c : path) {
        if (c == '%')
            exec += "%%";
        else if (!asArgument)
            exec += c;
        else if (c == '"' || c == '\\')
            exec += std::string("\\") + c;
        else if (c == '$')
            exec += "$$";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            exec += hexEscape(c);
        else
            exec += c;
    }
    return exec + "\"";
}

// The program as a desktop entry's Exec takes it, in the entry's three
// layers: the argument quoted as the Exec key asks ('"', '`', '$' and '\'
// after a backslash inside double quotes), then "%%" for a '%' that is no
// field code, then the string value's own escaping of every backslash (so
// a path's backslash is four in the file, and '$' reads "\\$").
std::string entryExec(const std::filesystem::path& program)
{
    const std::string path = program.string();
    std::string argument = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            argument += '\\';
        argument += c;
    }
    argument += '"';
    std::string value = path.find('%') == std::string::npos ? "" : kEnv;
    for (const char c : argument) {
        if (c == '%')
            value += "%%";
        else if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value += c;
    }
    return value;
}

// The last line `log` holds after `offset` (what the process writing to it
// from there said last), without the program's name before it; at most the
// file's last 64 KiB are read.
std::string lastLineFrom(const std::filesystem::path& log, std::uintmax_t offset)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(log, ec);
    if (ec || size <= offset)
        return {};
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(std::max(offset, size - std::min<std::uintmax_t>(size, 64 * 1024))));
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            last = line;
    const std::string program = "rampolo-cli: ";
    return last.rfind(program, 0) == 0 ? last.substr(program.size()) : last;
}

} // namespace

StartedKeeper startDetachedKeeper(const std::filesystem::path& program, const std::filesystem::path& log,
                                  std::chrono::milliseconds patience)
{
    StartedKeeper started;
    std::error_code ec;
    const std::uintmax_t before = std::filesystem::exists(log, ec) ? std::filesystem::file_size(log, ec) : 0;
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&streams, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Signals as a new login's: this process may have been started with
    // some ignored or blocked (nohup, a shell's background job).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string path = program.string();
    std::string keep = "keep";
    char* argv[] = {path.data(), keep.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &streams, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
    if (error != 0) {
        started.said = std::strerror(error);
        return started;
    }
    started.pid = child;
    // Its end wakes the wait at once where the kernel has pidfds; the lock,
    // which tells nobody when it is taken, is looked at every 50 ms.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) {
            started.said = lastLineFrom(log, before);
            if (started.said.empty())
                started.said = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                                 : "ended by signal " + std::to_string(WTERMSIG(status));
            break;
        }
        if (display::KeeperLock::holder() == child || std::chrono::steady_clock::now() >= deadline) {
            started.running = true;
            break;
        }
        pollfd end = {ended, POLLIN, 0};
        poll(&end, ended >= 0 ? 1 : 0, 50);
    }
    if (ended >= 0)
        close(ended);
    return started;
}

std::string keeperUnitText(const std::filesystem::path& program)
{
    std::string text = kKeeperUnitTemplate;
    const std::string mark = kKeeperExecMark;
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), unitExec(program));
    return text;
}

std::vector<std::filesystem::path> keeperUnitLinks(const std::filesystem::path& unit)
{
    // The targets of the unit's own [Install] section, so that the text
    // that names them stays the one place that does.
    std::vector<std::filesystem::path> links;
    std::istringstream text{std::string(kKeeperUnitTemplate)};
    bool install = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.front() == '[')
            install = line == "[Install]";
        else if (install && line.rfind("WantedBy=", 0) == 0) {
            std::istringstream targets(line.substr(9));
            for (std::string target; targets >> target;)
                links.push_back(unit.parent_path() / (target + ".wants") / unit.filename());
        }
    }
    return links;
}

std::string keeperAutostartText(const std::filesystem::path& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rampolo calibration keeper\n"
           "Comment=Keeps each monitor's calibration loaded\n"
           "Exec=" +
           entryExec(program) +
           " keep\n"
           "NoDisplay=true\n"
           "X-systemd-skip=true\n"
           "X-GNOME-HiddenUnderSystemd=true\n";
}

} // namespace rampolo
