#pragma once

// Timing helpers the benchmark programs share.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace zarn::bench {

inline double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// How long one run of `work` takes.
inline double timed(const std::function<void()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return seconds(std::chrono::steady_clock::now() - t0);
}

// The fastest of `runs` runs of `work`, `prepare` running untimed before each.
inline double best(int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double fastest = 1e9;
    for (int run = 0; run < runs; ++run) {
        prepare();
        fastest = std::min(fastest, timed(work));
    }
    return fastest;
}

// A list window's reload beside the plain SELECT of the same rows, each the fastest run.
struct ListLoad {
    double select = 1e9;
    double firstScreen = 1e9; // from the reload until the first screen of rows is in
    double fullLoad = 1e9;    // from the reload until every row is in
};

// `select`, then a reload (`reload` returns with the first screen in, `finish`
// loads the rest), `rounds` times in turns, so a busy machine slows each side alike.
inline ListLoad timeListLoads(int rounds, const std::function<void()>& select, const std::function<void()>& reload,
                              const std::function<void()>& finish)
{
    ListLoad t;
    for (int round = 0; round < rounds; ++round) {
        t.select = std::min(t.select, timed(select));
        const auto t0 = std::chrono::steady_clock::now();
        reload();
        t.firstScreen = std::min(t.firstScreen, seconds(std::chrono::steady_clock::now() - t0));
        finish();
        t.fullLoad = std::min(t.fullLoad, seconds(std::chrono::steady_clock::now() - t0));
    }
    return t;
}

// The first screen and the full load, each beside the SELECT, with the goal of
// each ratio when `goals`.
inline void printListRatios(const ListLoad& t, bool goals = true)
{
    std::printf("first screen: %.4f s, %.3f of the SELECT%s\n", t.firstScreen, t.firstScreen / t.select,
                goals ? " (goal under 0.1)" : "");
    std::printf("full load: %.4f s, %.2f times the SELECT%s\n", t.fullLoad, t.fullLoad / t.select,
                goals ? " (goal within 3)" : "");
}

} // namespace zarn::bench
