#include "wlroots_gamma.h"
#include "wlroots_module.h"

// The module's one entry point (wlroots_module.h).
extern "C" __attribute__((visibility("default"))) rampolo::display::VideoCard*
rampoloOpenWlrootsVideoCard(std::string* reason)
{
    return rampolo::display::openWlrootsVideoCard(*reason).release();
}
