#include "wlroots_module.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <system_error>

namespace rampolo::display {

namespace {

// The folder of the file this code runs from: the program, or the desktop
// program's video-card module that carries the back ends.
std::filesystem::path ownFolder()
{
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&openWlrootsModule), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) != 0 &&
        object && object->l_name && *object->l_name)
        return std::filesystem::path(object->l_name).parent_path();
    // The main program's entry has no name.
    std::error_code failed;
    return std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
}

} // namespace

bool wlrootsSessionServes()
{
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return socket && *socket;
}

std::unique_ptr<VideoCard> openWlrootsModule(std::string& reason)
{
    static OpenWlrootsFunction open = nullptr;
    if (!open) {
        // Beside this program or module (the build tree, the installed
        // desktop program's folder), else in the installed modules' folder
        // as seen from the installed rampolo-cli.
        const std::filesystem::path here = ownFolder();
        std::string problem;
        for (const std::filesystem::path& folder : {here, here / RAMPOLO_MODULES_FROM_PROGRAMS}) {
            const std::filesystem::path file = folder / kWlrootsModuleFile;
            if (!std::filesystem::exists(file))
                continue;
            // Kept loaded: the cards it makes run its code until the end.
            void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* error = dlerror();
                problem = error ? error : file.string();
                continue;
            }
            open = reinterpret_cast<OpenWlrootsFunction>(dlsym(module, kOpenWlrootsSymbol));
            if (open)
                break;
            problem = file.string() + " has no " + kOpenWlrootsSymbol;
        }
        if (!open) {
            reason = "the wlroots back end cannot be loaded: " +
                     (problem.empty() ? std::string(kWlrootsModuleFile) + " is neither in " + here.string() +
                                            " nor in " + (here / RAMPOLO_MODULES_FROM_PROGRAMS).lexically_normal().string()
                                      : problem);
            return nullptr;
        }
    }
    return std::unique_ptr<VideoCard>(open(&reason));
}

} // namespace rampolo::display
