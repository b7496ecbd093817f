#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace rampolo {

// rampolo-cli's whole behaviour, with its streams passed in.
// Returns the exit status: 0 all done, 1 a profile or file failed, 2 usage.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace rampolo
