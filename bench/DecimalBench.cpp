#include <benchmark/benchmark.h>

#include "platform/Decimal.h"

using namespace zarn;

// The GST split that every priced work item goes through.
static void GstOfInclusiveAmount(benchmark::State& state)
{
    const Decimal rate(1000, 2);
    Decimal inc(12345, 2);
    for (auto _ : state) {
        Decimal gst = (inc * rate / (Decimal(100) + rate)).rounded(2);
        benchmark::DoNotOptimize(gst);
        inc += Decimal(1, 2);
    }
}
BENCHMARK(GstOfInclusiveAmount);
