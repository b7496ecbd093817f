#include "sd_bus_library.h"

#include <dlfcn.h>

namespace rampolo::display {

namespace {

template <typename F>
bool take(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const SdBus* load()
{
    void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static SdBus bus;
    const bool all =
        take(library, "sd_bus_open_system", bus.open_system) && take(library, "sd_bus_open_user", bus.open_user) &&
        take(library, "sd_bus_set_method_call_timeout", bus.set_method_call_timeout) &&
        take(library, "sd_bus_flush_close_unref", bus.flush_close_unref) &&
        take(library, "sd_bus_call_method", bus.call_method) && take(library, "sd_bus_call", bus.call) &&
        take(library, "sd_bus_get_property_string", bus.get_property_string) &&
        take(library, "sd_bus_get_property_strv", bus.get_property_strv) &&
        take(library, "sd_bus_message_new_method_call", bus.message_new_method_call) &&
        take(library, "sd_bus_message_set_auto_start", bus.message_set_auto_start) &&
        take(library, "sd_bus_message_append", bus.message_append) &&
        take(library, "sd_bus_message_append_strv", bus.message_append_strv) &&
        take(library, "sd_bus_message_read", bus.message_read) &&
        take(library, "sd_bus_message_read_array", bus.message_read_array) &&
        take(library, "sd_bus_message_skip", bus.message_skip) &&
        take(library, "sd_bus_message_enter_container", bus.message_enter_container) &&
        take(library, "sd_bus_message_exit_container", bus.message_exit_container) &&
        take(library, "sd_bus_message_unref", bus.message_unref) &&
        take(library, "sd_bus_error_free", bus.error_free) && take(library, "sd_bus_add_match", bus.add_match) &&
        take(library, "sd_bus_get_fd", bus.get_fd) && take(library, "sd_bus_get_events", bus.get_events) &&
        take(library, "sd_bus_get_timeout", bus.get_timeout) && take(library, "sd_bus_process", bus.process);
    return all ? &bus : nullptr;
}

} // namespace

const SdBus* SdBus::get()
{
    static const SdBus* const loaded = load();
    return loaded;
}

} // namespace rampolo::display
