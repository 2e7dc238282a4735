#pragma once

// Timing helpers the benchmark programs share.

#include <algorithm>
#include <chrono>
#include <functional>

namespace zarn::bench {

inline double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The fastest of `runs` runs of `work`, `prepare` running untimed before each.
inline double best(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double fastest = 1e9;
    for (int run = 0; run < runs; ++run) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        fastest = std::min(fastest, seconds(std::chrono::steady_clock::now() - t0));
    }
    return fastest;
}

} // namespace zarn::bench
