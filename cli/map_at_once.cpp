// Where a page fault is dear (a virtual machine that traps each one to its
// host, at some 15 µs apiece), a short run of the tool spends more on
// faulting its code, stack and heap in page by page than on its work.
// Mapping them each in one call before anything runs costs a fraction of
// that; elsewhere it costs about what it saves. Linux 5.14 and later; on
// older kernels and other systems nothing is done.
//
// The keeper is left out: it runs for the whole session, where its start
// does not count and what it keeps resident does.
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <cstdint>
#include <cstring>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// How much stack a command uses: about 110 KiB for verify, whose profile
// and ramps are read into arrays on the stack.
constexpr std::uintptr_t kStackAhead = 128 * 1024;

// Every loaded object's executable segments: the program's and its
// libraries'.
int mapCode(dl_phdr_info* info, std::size_t, void* pageSize)
{
    const std::uintptr_t page = *static_cast<std::uintptr_t*>(pageSize);
    for (int k = 0; k < info->dlpi_phnum; ++k) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[k];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X))
            continue;
        const std::uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        const std::uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
    }
    return 0;
}

// Run by the C library before the program's other initialisers (priority
// 101 is the first an application may take), with main's arguments.
__attribute__((constructor(101))) void mapAtOnce(int argc, char** argv, char**)
{
    if (argc > 1 && std::strcmp(argv[1], "keep") == 0)
        return;
    std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    dl_iterate_phdr(mapCode, &page);

    // The stack below this frame, where the stack may grow that far (a
    // touch past its limit would end the program). The kernel grows the
    // stack's mapping only on a touch, so its far end is touched first.
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur >= 16 * kStackAhead) {
        volatile char here = 0;
        const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(&here) & ~(page - 1);
        *reinterpret_cast<volatile char*>(top - kStackAhead) = here;
        madvise(reinterpret_cast<void*>(top - kStackAhead), kStackAhead, MADV_POPULATE_WRITE);
    }

    // The heap the allocator takes from the system at its first request.
    std::free(std::malloc(1));
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t taken = mallinfo2().arena;
    if (end != static_cast<std::uintptr_t>(-1) && taken > 0 && taken < end) {
        const std::uintptr_t start = (end - taken) & ~(page - 1);
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
}

} // namespace
#endif
