#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace rampolo::testing {

// Sets an output's EDID property as drivers do (INTEGER, 8 bits), or removes
// it for no bytes, and waits for the server to have done it. False with the
// reason when the server has no such output or refused.
bool setOutputEdid(xcb_connection_t* c, const std::string& outputName, const std::vector<std::uint8_t>& edid,
                   std::string& reason);

} // namespace rampolo::testing
