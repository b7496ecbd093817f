#pragma once

#include <systemd/sd-bus.h>

namespace rampolo::display {

// The sd-bus functions the D-Bus back ends use, taken from libsystemd when
// first needed rather than linked: mapping libsystemd and the seven
// libraries it needs cost rampolo-cli 0.5 ms of its 2.4 ms start on every
// run, also when no D-Bus is asked (bench/verify_vs_dispwin.sh).
struct SdBus {
    decltype(&::sd_bus_open_system) open_system;
    decltype(&::sd_bus_open_user) open_user;
    decltype(&::sd_bus_set_method_call_timeout) set_method_call_timeout;
    decltype(&::sd_bus_flush_close_unref) flush_close_unref;
    decltype(&::sd_bus_call_method) call_method;
    decltype(&::sd_bus_call) call;
    decltype(&::sd_bus_get_property_string) get_property_string;
    decltype(&::sd_bus_get_property_strv) get_property_strv;
    decltype(&::sd_bus_message_new_method_call) message_new_method_call;
    decltype(&::sd_bus_message_set_auto_start) message_set_auto_start;
    decltype(&::sd_bus_message_append) message_append;
    decltype(&::sd_bus_message_append_strv) message_append_strv;
    decltype(&::sd_bus_message_read) message_read;
    decltype(&::sd_bus_message_read_array) message_read_array;
    decltype(&::sd_bus_message_skip) message_skip;
    decltype(&::sd_bus_message_enter_container) message_enter_container;
    decltype(&::sd_bus_message_exit_container) message_exit_container;
    decltype(&::sd_bus_message_unref) message_unref;
    decltype(&::sd_bus_error_free) error_free;
    // For a program that waits on the bus in its own loop.
    decltype(&::sd_bus_add_match) add_match;
    decltype(&::sd_bus_get_fd) get_fd;
    decltype(&::sd_bus_get_events) get_events;
    decltype(&::sd_bus_get_timeout) get_timeout;
    decltype(&::sd_bus_process) process;

    // The functions, or null when libsystemd cannot be loaded.
    static const SdBus* get();
};

} // namespace rampolo::display
