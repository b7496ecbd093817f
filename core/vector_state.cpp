#include "vector_state.h"

#include <cstdlib>

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__GLIBC__)
#include <sys/platform/x86.h>
#else
#include <cpuid.h>
#endif
#endif

namespace rampolo {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

__attribute__((target("avx"))) void clearUpperHalves() { __builtin_ia32_vzeroupper(); }

// Asked once, on first use, and never through __builtin_cpu_supports: that
// links libgcc's feature probe, which runs at every start and issues a dozen
// cpuid instructions. Under a hypervisor each one traps (17 us on the test
// machine), a fifth of rampolo-cli's start-up. glibc has already asked the
// processor before main and keeps the answer.
bool avxUsable()
{
#if defined(__GLIBC__)
    return CPU_FEATURE_ACTIVE(AVX);
#else
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool avx = (ecx & bit_AVX) != 0, osSavesYmm = (ecx & bit_OSXSAVE) != 0;
    if (!avx || !osSavesYmm)
        return false;
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (lo & 0x6) == 0x6; // the system saves both SSE and AVX state
#endif
}

bool shouldClear()
{
    // The benchmark's switch, so the cost of leaving the state dirty can be measured.
    if (std::getenv("RAMPOLO_KEEP_VECTOR_STATE"))
        return false;
    return avxUsable();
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
