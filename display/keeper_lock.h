#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace rampolo::display {

// One keeper per user session: a record lock on
// $XDG_RUNTIME_DIR/rampolo-keep.lock, which also holds the keeper's process
// id for people; released when the process ends however it ends (the
// system drops the lock with the process).
class KeeperLock {
public:
    // The lock, or null with the reason: "process 1234 already keeps the
    // calibration loaded" when another keeper holds it.
    static std::unique_ptr<KeeperLock> take(std::string& reason);
    ~KeeperLock();
    KeeperLock(const KeeperLock&) = delete;
    KeeperLock& operator=(const KeeperLock&) = delete;

    // The process that holds the lock now, or 0 when none does.
    static long holder();

    // The keeper that runs now and since when: the lock file is written
    // when a keeper takes it, so its modification time is the keeper's start.
    struct Running {
        long pid = 0;
        std::time_t since = 0;
    };
    static std::optional<Running> running();

private:
    explicit KeeperLock(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace rampolo::display
