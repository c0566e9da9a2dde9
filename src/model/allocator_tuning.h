#pragma once

// The malloc settings of the app, shared with the benchmarks so that they measure what the app
// does: one arena for every thread and a fixed 4 MiB threshold above which blocks are mapped
// and, when freed, given back to the system.

namespace orv {

// Call first thing in main(), before any thread starts.
void tuneAllocator();

} // namespace orv
