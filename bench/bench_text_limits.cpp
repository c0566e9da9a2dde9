// The count of user-perceived characters, as the summary editor asks it on each keystroke past
// its length in code units and the title fields on each check: a long summary of plain Chinese, a
// title mixing Chinese and ASCII, and the same texts with one combining mark (which takes the
// break iterator).
#include "model/text_limits.h"

#include "bench_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

const QString summary = QStringLiteral("今天整理了会议记录，并把待办事项发给团队。").repeated(150).left(3000);
const QString title = QStringLiteral("整理第 12 次会议的记录 review");

void count(benchmark::State &state, const QString &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TextLimits::characterCount(text));
}

void plainSummary(benchmark::State &state)
{
    count(state, summary);
}

void plainTitle(benchmark::State &state)
{
    count(state, title);
}

void summaryWithAMark(benchmark::State &state)
{
    count(state, summary + QStringLiteral("e\u0301"));
}

void titleWithAMark(benchmark::State &state)
{
    count(state, title + QStringLiteral("e\u0301"));
}

} // namespace

BENCHMARK(plainSummary)->Unit(benchmark::kMicrosecond);
BENCHMARK(plainTitle)->Unit(benchmark::kMicrosecond);
BENCHMARK(summaryWithAMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(titleWithAMark)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
