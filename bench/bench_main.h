#pragma once

// The benchmarks' main: the app's allocator settings, the Qt application object their code
// needs, then Google Benchmark's run of every benchmark the executable registers.

#include "model/allocator_tuning.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

// `Application` is QCoreApplication, or QApplication for benchmarks of widgets; these draw
// offscreen unless QT_QPA_PLATFORM names another platform.
template <typename Application>
int runBenchmarks(int argc, char **argv)
{
    // Measured as the app runs: its malloc settings change what large buffers cost.
    orv::tuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
