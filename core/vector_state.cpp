#include "vector_state.h"

#include <cstdlib>

namespace rampolo {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

__attribute__((target("avx"))) void clearUpperHalves() { __builtin_ia32_vzeroupper(); }

bool shouldClear()
{
    // The benchmark's switch, so the cost of leaving the state dirty can be measured.
    if (std::getenv("RAMPOLO_KEEP_VECTOR_STATE"))
        return false;
    return __builtin_cpu_supports("avx");
}

} // namespace

void leaveWideVectorState()
{
    static const bool clear = shouldClear();
    if (clear)
        clearUpperHalves();
}

#else

void leaveWideVectorState() {}

#endif

} // namespace rampolo
