#include "app.h"
#include "qt_platform.h"

int main(int argc, char** argv)
{
    rampolo::CRampoloApp app(argc, argv);
    rampolo::QtPlatform platform;
    return app.run(platform);
}
