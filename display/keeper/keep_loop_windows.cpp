// The keeper's loop on Windows: one wait (MsgWaitForMultipleObjectsEx) on
// the console's stop, the interval and settle timers, and the messages of a
// hidden window through which Windows tells of display changes, monitors
// plugged in, resumes, unlocks and the session's end.
#include "keep_loop.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <windows.h>
#include <dbt.h>
#include <wtsapi32.h>

#include "keeper_lock.h"
#include "windows_text.h"

namespace rampolo::display {

namespace {

constexpr const wchar_t* kWindowClass = KeeperLock::kWindowClass;

// The monitors' device interface class (GUID_DEVINTERFACE_MONITOR in the
// driver kit's ntddvdeo.h, which mingw-w64 does not ship).
constexpr GUID kMonitorInterface = {0xe6f07b5f, 0xee97, 0x4a90, {0xb0, 0x76, 0x33, 0xf5, 0x7b, 0xf4, 0xea, 0xa7}};

std::string lastErrorText() { return windowsErrorText(GetLastError()); }

// A kernel object's handle, closed in scope.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// What the window's messages asked of the loop.
struct LoopState {
    const Keeper::Log& log;
    bool recheck = false;
    bool asked = false; // a check now (keeper_lock.h: KeeperLock::askToCheck)
    bool stopped = false;
    // A resume comes as two messages (automatic, then by the user): said
    // once per settled check.
    std::string announced;

    void announce(const std::string& line)
    {
        if (line != announced)
            log(line);
        announced = line;
        recheck = true;
    }
    void stop(const std::string& by)
    {
        if (!stopped)
            log("stopped by " + by + "; the ramps stay as loaded");
        stopped = true;
    }
};

LRESULT CALLBACK keeperWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    auto* state = reinterpret_cast<LoopState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state)
        return DefWindowProcW(window, message, w, l);
    switch (message) {
    case WM_DISPLAYCHANGE:
        state->recheck = true;
        return 0;
    case WM_DEVICECHANGE:
        if (w == DBT_DEVICEARRIVAL || w == DBT_DEVICEREMOVECOMPLETE)
            state->recheck = true;
        return TRUE;
    case WM_POWERBROADCAST:
        if (w == PBT_APMRESUMEAUTOMATIC || w == PBT_APMRESUMESUSPEND)
            state->announce("resumed from suspend: checking every output");
        return TRUE;
    case WM_WTSSESSION_CHANGE:
        if (w == WTS_SESSION_UNLOCK)
            state->announce("a session was unlocked: checking every output");
        return 0;
    case KeeperLock::kCheckMessage:
        state->asked = true;
        return 0;
    case WM_CLOSE:
        // What taskkill /PID (without /F) and keep --uninstall send.
        state->stop("a request to close it (WM_CLOSE)");
        return 0;
    case WM_ENDSESSION:
        // The process may be ended as soon as this returns: said here.
        if (w)
            state->stop("the end of the session");
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

// The hidden window. A top-level one, never shown: a message-only window
// (HWND_MESSAGE) would be simpler, but Windows sends it no broadcasts, and
// WM_DISPLAYCHANGE, WM_POWERBROADCAST and WM_ENDSESSION are broadcasts;
// taskkill finds only top-level windows too.
class KeeperWindow {
public:
    KeeperWindow(LoopState& state, std::string& reason)
    {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = keeperWindowProcedure;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&type)) {
            reason = lastErrorText();
            return;
        }
        registered_ = true;
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"Rampolo calibration keeper", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, type.hInstance, &state);
        if (!window_) {
            reason = lastErrorText();
            return;
        }
        if (WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION))
            sessionWatched_ = true;
        else
            state.log("unlocks are not watched (" + lastErrorText() + "): the interval's checks find them");
        DEV_BROADCAST_DEVICEINTERFACE_W monitors{};
        monitors.dbcc_size = sizeof monitors;
        monitors.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        monitors.dbcc_classguid = kMonitorInterface;
        devices_ = RegisterDeviceNotificationW(window_, &monitors, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (!devices_)
            state.log("monitors plugged in are not watched (" + lastErrorText() +
                      "): display changes and the interval's checks find them");
    }
    ~KeeperWindow()
    {
        if (devices_)
            UnregisterDeviceNotification(devices_);
        if (sessionWatched_)
            WTSUnRegisterSessionNotification(window_);
        if (window_)
            DestroyWindow(window_);
        if (registered_)
            UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    }
    KeeperWindow(const KeeperWindow&) = delete;
    KeeperWindow& operator=(const KeeperWindow&) = delete;
    explicit operator bool() const { return window_ != nullptr; }

private:
    bool registered_ = false;
    bool sessionWatched_ = false;
    HWND window_ = nullptr;
    HDEVNOTIFY devices_ = nullptr;
};

// Ctrl-C, Ctrl-Break and the console's closing arrive on a thread of the
// system's, which has no way to the loop but these: it says which and sets
// the event the loop waits on.
std::atomic<HANDLE> consoleStopEvent{nullptr};
std::atomic<DWORD> consoleStopSignal{CTRL_C_EVENT};

BOOL WINAPI consoleControl(DWORD signal)
{
    const HANDLE event = consoleStopEvent.load();
    if (!event)
        return FALSE;
    consoleStopSignal = signal;
    SetEvent(event);
    if (signal == CTRL_C_EVENT || signal == CTRL_BREAK_EVENT)
        return TRUE;
    // For a closing console Windows ends the process as soon as this
    // returns (or after 5 s): this thread waits for the loop to say so and
    // the program to end with its status, which ends this thread too.
    Sleep(INFINITE);
    return TRUE;
}

std::string consoleStopName(DWORD signal)
{
    switch (signal) {
    case CTRL_C_EVENT:
        return "Ctrl-C";
    case CTRL_BREAK_EVENT:
        return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
        return "closing its console";
    default:
        return "the end of the session";
    }
}

// The console handler, installed in scope.
struct ConsoleStop {
    bool installed;
    explicit ConsoleStop(HANDLE event)
    {
        consoleStopEvent = event;
        installed = SetConsoleCtrlHandler(consoleControl, TRUE);
    }
    ~ConsoleStop()
    {
        if (installed)
            SetConsoleCtrlHandler(consoleControl, FALSE);
        consoleStopEvent = nullptr;
    }
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;
};

// Starts a timer: first after `first`, then every `period` (0: once).
// Setting it again replaces what was set, as the settle delay needs.
bool startTimer(HANDLE timer, std::chrono::milliseconds first, std::chrono::milliseconds period)
{
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(first.count()) * 10000; // relative, in 100 ns
    return SetWaitableTimer(timer, &due, static_cast<LONG>(period.count()), nullptr, nullptr, FALSE);
}

} // namespace

int runKeepLoop(VideoCard& card, Keeper& keeper, const std::vector<LoopSource*>& sources,
                const KeepLoopOptions& options, const Keeper::Log& log)
{
    // Windows tells of its displays through the window's messages, not a
    // descriptor; no source waits on one here.
    (void)card, (void)sources;
    // Synchronization timers: a wait that they end resets them.
    const Handle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const Handle interval(CreateWaitableTimerW(nullptr, FALSE, nullptr));
    const Handle settle(CreateWaitableTimerW(nullptr, FALSE, nullptr));
    if (!stop.h || !interval.h || !settle.h || !startTimer(interval.h, options.interval, options.interval)) {
        log("cannot wait for events: " + lastErrorText());
        return 1;
    }
    LoopState state{log, false, false, false, {}};
    std::string reason;
    const KeeperWindow window(state, reason);
    if (!window) {
        log("cannot receive Windows' display, power and session messages: " + reason);
        return 1;
    }
    const ConsoleStop console(stop.h);
    if (!console.installed)
        log("Ctrl-C cannot stop it (" + lastErrorText() + "): taskkill /PID can");

    // Windows has no display server to lose: a moment without a monitor (all
    // switched off, a change half made) is said once, and the next event or
    // interval checks again.
    std::string unlisted;
    auto check = [&] {
        std::string lost;
        if (keeper.check(Keeper::Clock::now(), lost))
            unlisted.clear();
        else if (lost != unlisted) {
            log(lost + ": checked again at the next change");
            unlisted = lost;
        }
    };
    check();
    const HANDLE waits[] = {stop.h, interval.h, settle.h};
    constexpr DWORD kWaits = sizeof waits / sizeof waits[0];
    for (;;) {
        // A night light's fade steps between the interval's checks.
        const std::optional<Keeper::Clock::time_point> step = keeper.nextFadeStep();
        DWORD timeout = INFINITE;
        if (step)
            timeout = static_cast<DWORD>(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(*step - Keeper::Clock::now()).count(), 0, 60000));
        const DWORD woke = MsgWaitForMultipleObjectsEx(kWaits, waits, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_FAILED) {
            log("cannot wait for events: " + lastErrorText());
            return 1;
        }
        if (woke == WAIT_OBJECT_0) {
            keeper.withdraw();
            state.stop(consoleStopName(consoleStopSignal));
            return 0;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (state.stopped) {
            keeper.withdraw();
            return 0;
        }
        if (state.recheck) {
            // Monitors come and go in several steps; one check once they settle.
            state.recheck = false;
            keeper.noteReconfigured(Keeper::Clock::now());
            startTimer(settle.h, options.settle, std::chrono::milliseconds(0));
        }
        const bool due = woke == WAIT_OBJECT_0 + 1, settled = woke == WAIT_OBJECT_0 + 2;
        if (settled)
            state.announced.clear();
        if (state.asked)
            log("asked for a check: checking every output");
        const bool stepDue = step && Keeper::Clock::now() >= *step;
        if (due || settled || state.asked || stepDue)
            check();
        state.asked = false;
    }
}

bool askKeeperToStop(long pid, std::string& reason)
{
    const Handle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    if (!process.h) {
        reason = lastErrorText();
        return false;
    }
    bool asked = false;
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, kWindowClass, nullptr));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == static_cast<DWORD>(pid) && PostMessageW(window, WM_CLOSE, 0, 0))
            asked = true;
    }
    if (!asked) {
        reason = "it has no window to ask";
        return false;
    }
    // Its last check and line take a moment at most.
    if (WaitForSingleObject(process.h, 10000) != WAIT_OBJECT_0) {
        reason = "it has not ended within 10 s";
        return false;
    }
    return true;
}

} // namespace rampolo::display
