// One keeper per session on Windows: a named mutex in the session's own
// name space, and beside it a named block of shared memory saying which
// process holds it. Both are kernel objects: they go when the keeper's
// process ends, however it ends, and leave no file behind to go stale.
#include "keeper_lock.h"

#include <cstdint>
#include <ctime>
#include <windows.h>

#include "windows_text.h"

namespace rampolo::display {

namespace {

// "Local\": this session's name space, so that each user session (a second
// one by Remote Desktop, say) has its keeper.
constexpr wchar_t kMutexName[] = L"Local\\RampoloKeep";
constexpr wchar_t kRecordName[] = L"Local\\RampoloKeepProcess";

// What the holder writes into the shared memory.
struct Record {
    std::uint32_t pid;
    std::int64_t since; // seconds since 1970, when it took the lock
};

Record readRecord()
{
    Record record{};
    const HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kRecordName);
    if (!mapping)
        return record;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof record)) {
        CopyMemory(&record, view, sizeof record);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return record;
}

// Why there is no lock when Windows refuses the objects it is made of.
std::string refused() { return "there is no way to say that a keeper runs: " + windowsErrorText(GetLastError()); }

std::string heldBy(const Record& record)
{
    return record.pid ? "process " + std::to_string(record.pid) + " already keeps the calibration loaded"
                      : "another keeper already keeps the calibration loaded";
}

} // namespace

std::unique_ptr<KeeperLock> KeeperLock::take(std::string& reason)
{
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    if (!mutex) {
        reason = refused();
        return nullptr;
    }
    // WAIT_ABANDONED: a keeper that was killed held it; it is this one's now.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        reason = waited == WAIT_TIMEOUT ? heldBy(readRecord()) : refused();
        CloseHandle(mutex);
        return nullptr;
    }
    const HANDLE record =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Record), kRecordName);
    void* view = record ? MapViewOfFile(record, FILE_MAP_WRITE, 0, 0, sizeof(Record)) : nullptr;
    if (!view) {
        reason = refused();
        if (record)
            CloseHandle(record);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return nullptr;
    }
    const Record mine{static_cast<std::uint32_t>(GetCurrentProcessId()), static_cast<std::int64_t>(std::time(nullptr))};
    CopyMemory(view, &mine, sizeof mine);
    UnmapViewOfFile(view);
    return std::unique_ptr<KeeperLock>(new KeeperLock(mutex, record));
}

KeeperLock::~KeeperLock()
{
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    CloseHandle(record_);
}

long KeeperLock::holder()
{
    const std::optional<Running> keeper = running();
    return keeper ? keeper->pid : 0;
}

std::optional<KeeperLock::Running> KeeperLock::running()
{
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kMutexName);
    if (!mutex)
        return std::nullopt;
    // Asking is taking it for a moment: what a wait tells of a mutex.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    const Record record = readRecord();
    if (waited != WAIT_TIMEOUT || !record.pid)
        return std::nullopt;
    return Running{static_cast<long>(record.pid), static_cast<std::time_t>(record.since)};
}

bool KeeperLock::askToCheck(std::string& reason)
{
    const long pid = holder();
    if (pid == 0) {
        reason = "no keeper runs";
        return false;
    }
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, kWindowClass, nullptr));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == static_cast<DWORD>(pid) && PostMessageW(window, kCheckMessage, 0, 0))
            return true;
    }
    reason = "the keeper (process " + std::to_string(pid) + ") has no window to be asked through";
    return false;
}

} // namespace rampolo::display
