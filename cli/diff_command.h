#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace rampolo {

// rampolo-cli diff A B [--json]: A and B each a profile, a .cal file or
// --output NAME. Exit 0 when within 1/255, 1 otherwise or on failure, 2 for usage.
int diffCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace rampolo
