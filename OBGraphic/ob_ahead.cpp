/*
 * Moves the calling thread off one core through its affinity mask, and rounds a buffer to whole
 * pages for the kernel to make present beforehand.
 */
#include "ob_ahead.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // older C libraries do not name it
#endif

void OBStartAwayFrom(int cpu) {
    cpu_set_t allowed;
    if (cpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2 ||
        !CPU_ISSET(cpu, &allowed))
        return;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    if (sched_setaffinity(0, sizeof others, &others) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
}

void OBPopulateForWriting(void* pixels, size_t bytes) {
    static const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    // Rounding inward leaves partly covered edge pages out: with 4096-byte pages, 0x3000 bytes at
    // 0x1100 give the range 0x2000 to 0x4000.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(pixels) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(pixels) + bytes) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}
