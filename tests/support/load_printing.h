#pragma once

#include <ostream>

#include "profile_loading.h"

namespace rampolo {

// Outcomes and results by name in GoogleTest's failure messages.
inline void PrintTo(LoadOutcome outcome, std::ostream* os)
{
    static const char* const names[] = {"Loaded", "OpenFailed", "NoTag", "ReadFailed", "CalibrationFailed"};
    *os << names[static_cast<int>(outcome)];
}

inline void PrintTo(const LoadResult& result, std::ostream* os)
{
    PrintTo(result.outcome, os);
    if (!result.reason.empty())
        *os << " (" << result.reason << ")";
}

} // namespace rampolo
