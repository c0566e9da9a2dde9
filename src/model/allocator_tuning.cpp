#include "model/allocator_tuning.h"

#include <malloc.h>

namespace orv {

// For a client that replaces a snapshot of tens of thousands of records every few seconds while
// it draws: every thread allocates from one arena, so the memory of a snapshot freed on the main
// thread is reused by the next one decoded on a worker thread rather than kept by that worker's
// own arena, and blocks of 4 MB and more always go back to the system when freed (by default
// glibc raises that threshold to the largest block freed, after which such blocks stay in the
// heap). Without them the resident memory climbs by a snapshot or two each time the calendar is
// scrolled through months of tasks.
// Setting the mmap threshold also stops glibc from moving the trim threshold with it (twice the
// mmap threshold once raised), which then stays at its 128 KiB default: every list of a few
// thousand records freed at the top of the heap gave its pages back (a brk) only for the next
// one to ask for them again. The heap keeps up to twice the mapping threshold free at its top, as
// glibc's own adjustment would; larger frees still go back to the system.
void tuneAllocator()
{
    constexpr int mmapThreshold = 4 * 1024 * 1024;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * mmapThreshold);
}

} // namespace orv
