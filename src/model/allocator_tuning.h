#pragma once

// The malloc settings of the app, shared with the benchmarks so that they measure what the app
// does: one arena for every thread, a fixed 4 MiB threshold above which blocks are mapped and,
// when freed, given back to the system, up to twice that kept free at the heap's top, and small
// blocks merged as they are freed.

namespace orv {

// Call first thing in main(), before any thread starts.
void tuneAllocator();

} // namespace orv
