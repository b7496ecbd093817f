#include <cstdio>

#include "qt_platform.h"
#include "rampolo_application.h"
#include "start_options.h"

int main(int argc, char** argv)
{
    const rampolo::StartOptions options = rampolo::readStartOptions(argc, argv);
    if (options.exitCode >= 0)
        return options.exitCode;
    // Qt aborts when it finds no display; say so in a line instead.
    if (const QString missing = rampolo::missingDisplayText(); !missing.isEmpty()) {
        std::fprintf(stderr, "rampolo: %s\n", qPrintable(missing));
        return 1;
    }
    // Qt's xcb platform aborts too when the X server does not answer.
    if (const QString unreachable = rampolo::unreachableDisplayText(argc, argv); !unreachable.isEmpty()) {
        std::fprintf(stderr, "rampolo: %s\n", qPrintable(unreachable));
        return 1;
    }
    rampolo::RampoloApplication app(argc, argv);
    rampolo::QtPlatform platform;
    return options.selfTest ? app.selfTest(platform, options.file) : app.run(platform, options.file);
}
