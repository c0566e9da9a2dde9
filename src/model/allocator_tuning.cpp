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
// No "fast" lists: glibc keeps small freed blocks in them unmerged, and merges them all at once on
// the first later request of a kilobyte or more. After a snapshot of 100,000 records (or its
// decoding's temporaries) was freed, that was a pause of 15-25 ms at whatever came next: a row
// being made while the widget scrolled. Freed small blocks are merged as they are freed instead
// (the most recent few of each size still wait in the thread's cache for reuse).
void tuneAllocator()
{
    constexpr int mmapThreshold = 4 * 1024 * 1024;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, 2 * mmapThreshold);
    mallopt(M_MXFAST, 0);
}

} // namespace orv
