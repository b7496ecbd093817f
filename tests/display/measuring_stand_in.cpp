// A measuring program's stand-in for the Windows tests: copied as
// dispcal.exe, it runs for the seconds given and ends, as a measurement
// would, so that a test can show the keeper gives way while it runs.
// Usage: measuring_stand_in SECONDS
#include <cstdlib>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    Sleep(static_cast<DWORD>(std::atoi(argv[1])) * 1000);
    return 0;
}
