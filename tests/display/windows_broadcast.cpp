// Sends what Windows broadcasts to every top-level window when the displays
// change or the machine resumes, so that a test can show the keeper hears
// them (a message-only window would not: broadcasts pass it by).
// Usage: windows_broadcast display-change | resume
#include <cstdio>
#include <cstring>
#include <windows.h>

int main(int argc, char** argv)
{
    UINT message = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    if (argc == 2 && std::strcmp(argv[1], "display-change") == 0) {
        message = WM_DISPLAYCHANGE;
        w = 32; // bits per pixel, then the width and height
        l = MAKELPARAM(1024, 768);
    } else if (argc == 2 && std::strcmp(argv[1], "resume") == 0) {
        message = WM_POWERBROADCAST;
        w = PBT_APMRESUMEAUTOMATIC;
    } else {
        std::fputs("usage: windows_broadcast display-change | resume\n", stderr);
        return 2;
    }
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(HWND_BROADCAST, message, w, l, SMTO_ABORTIFHUNG, 10000, &answer)) {
        std::fprintf(stderr, "windows_broadcast: not sent (error %lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
