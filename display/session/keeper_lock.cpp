#include "keeper_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "user_folders.h"

namespace rampolo::display {

namespace {

bool lockPath(std::string& path, std::string& reason)
{
    const std::optional<std::filesystem::path> runtime = userRuntimeFolder();
    if (!runtime) {
        reason = "XDG_RUNTIME_DIR is not set, so there is no place to say that a keeper runs";
        return false;
    }
    path = (*runtime / "rampolo-keep.lock").string();
    return true;
}

// The whole file, write-locked: a record lock, whose holder the system
// tells without the asker taking it.
flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

long holderOf(int fd)
{
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return 0;
    return lock.l_pid;
}

} // namespace

std::unique_ptr<KeeperLock> KeeperLock::take(std::string& reason)
{
    std::string path;
    if (!lockPath(path, reason))
        return nullptr;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        const long other = holderOf(fd);
        reason = other > 0 ? "process " + std::to_string(other) + " already keeps the calibration loaded"
                           : "another keeper already keeps the calibration loaded";
        close(fd);
        return nullptr;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        reason = path + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<KeeperLock>(new KeeperLock(fd));
}

KeeperLock::~KeeperLock() { close(fd_); }

long KeeperLock::holder()
{
    const std::optional<Running> keeper = running();
    return keeper ? keeper->pid : 0;
}

std::optional<KeeperLock::Running> KeeperLock::running()
{
    std::string path, reason;
    if (!lockPath(path, reason))
        return std::nullopt;
    // Asking needs the file open for writing, as the lock asked about is a write lock.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    Running keeper;
    keeper.pid = holderOf(fd);
    struct stat file = {};
    if (fstat(fd, &file) == 0)
        keeper.since = file.st_mtime;
    close(fd);
    if (keeper.pid == 0)
        return std::nullopt;
    return keeper;
}

bool KeeperLock::askToCheck(std::string& reason)
{
    const long pid = holder();
    if (pid == 0) {
        reason = "no keeper runs";
        return false;
    }
    if (kill(static_cast<pid_t>(pid), SIGUSR1) != 0) {
        reason = "the keeper (process " + std::to_string(pid) + ") could not be asked: " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace rampolo::display
