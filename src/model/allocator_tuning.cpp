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
void tuneAllocator()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}

} // namespace orv
