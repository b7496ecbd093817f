// The video-card module itself (see video_card_module.h).
#include "video_card_module.h"

#include "backend_table.h"
#include "colord.h"

#if defined(_WIN32)
// Exports two functions under plain C names, so that they can be found by symbol at run time. Both
// pass their pointers on as references, so none may be null.
#define RAMPOLO_MODULE_EXPORT __declspec(dllexport)
#else
#define RAMPOLO_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RAMPOLO_MODULE_EXPORT rampolo::display::VideoCard* rampoloOpenVideoCard(std::string* reason)
{
    // release() hands ownership to the caller, who must delete the card; openVideoCardFrom() puts
    // it straight into a unique_ptr.
    return rampolo::display::openVideoCard(*reason).release();
}

extern "C" RAMPOLO_MODULE_EXPORT bool rampoloAssignColordProfile(const std::string* output, const std::string* profile,
                                                                 std::string* reason)
{
    return rampolo::display::assignColordProfile(*output, *profile, *reason);
}

// The loader and the module agree on the functions' types.
static_assert(std::is_same_v<decltype(&rampoloOpenVideoCard), rampolo::OpenVideoCardFunction>);
static_assert(std::is_same_v<decltype(&rampoloAssignColordProfile), rampolo::AssignColordProfileFunction>);
