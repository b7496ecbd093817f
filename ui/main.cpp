#include "rampolo_application.h"
#include "qt_platform.h"

int main(int argc, char** argv)
{
    rampolo::RampoloApplication app(argc, argv);
    rampolo::QtPlatform platform;
    return app.run(platform);
}
