#pragma once

#include <ctime>

namespace rampolo::display {

// `t` in the local time zone, as the system's own thread-safe call has it.
std::tm localTime(std::time_t t);

} // namespace rampolo::display
