#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "standard_output.h"

#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// Windows hands narrow arguments over in the ANSI code page, which loses
// characters: the tool takes the wide command line and works in UTF-8. Its
// output is binary, so `export ... -` writes the file's very bytes.
static std::vector<std::string> arguments()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int k = 1; k < count; ++k) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return args;
}
#endif

int main(int argc, char** argv)
{
    rampolo::occupyClosedStandardDescriptors();
    rampolo::reportBrokenPipes();
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const std::vector<std::string> args = arguments();
#else
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    // Standard output straight to its descriptor, which keeps the system's
    // reason when a write fails.
    rampolo::DescriptorBuffer standardOutput(1);
    std::ostream out(&standardOutput);
    return rampolo::runCli(args, out, std::cerr);
}
