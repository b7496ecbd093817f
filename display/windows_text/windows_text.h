#pragma once

#include <string>

namespace rampolo::display {

// Windows' UTF-16 text as the UTF-8 the programs print.
std::string utf8(const wchar_t* text);

// What a Windows error code means, in the system's words ("Access is
// denied."), without the line break Windows ends it with.
std::string windowsErrorText(unsigned long error);

} // namespace rampolo::display
