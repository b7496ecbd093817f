#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace rampolo::display {

// One keeper per user session: a record lock on
// $XDG_RUNTIME_DIR/rampolo-keep.lock, which also holds the keeper's process
// id for people; released when the process ends however it ends (the
// system drops the lock with the process). On Windows
// (keeper_lock_windows.cpp) the named mutex Local\RampoloKeep of the
// session's own name space, with the keeper's process id and start in the
// shared memory Local\RampoloKeepProcess; Windows drops both with the process.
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

    // Asks the keeper that runs now to check every output at once, as after
    // a change of the settings it reads at each check: SIGUSR1, or on
    // Windows kCheckMessage to its window. False with the reason when none
    // runs or it cannot be asked.
    static bool askToCheck(std::string& reason);
#ifdef _WIN32
    // The keeper's hidden window's class, and the message that asks it for
    // a check (WM_APP + 1).
    static constexpr const wchar_t* kWindowClass = L"RampoloKeeper";
    static constexpr unsigned kCheckMessage = 0x8000 + 1;
#endif

private:
#ifdef _WIN32
    KeeperLock(void* mutex, void* record) : mutex_(mutex), record_(record) {}
    void* mutex_;  // HANDLE: the named mutex, held
    void* record_; // HANDLE: the shared memory naming this process
#else
    explicit KeeperLock(int fd) : fd_(fd) {}
    int fd_;
#endif
};

} // namespace rampolo::display
