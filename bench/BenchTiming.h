#pragma once

// Timing helpers the benchmark programs share.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <QString>
#include <QtGlobal>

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

// A count of the default size scaled to the size scripts/bench.sh was asked
// for (ZARN_BENCH_SIZE): a hundredth of it for tiny, three times it for
// large, as the practices of those sizes are.
inline int sized(int atDefault)
{
    const QString size = qEnvironmentVariable("ZARN_BENCH_SIZE");
    if (size == QLatin1String("tiny"))
        return std::max(1, atDefault / 100);
    if (size == QLatin1String("large"))
        return atDefault * 3;
    return atDefault;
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
    // More rounds for a profiler to sample: ZARN_BENCH_ROUNDS.
    if (const int asked = qEnvironmentVariableIntValue("ZARN_BENCH_ROUNDS"); asked > 0)
        rounds = asked;
    for (int round = 0; round < rounds; ++round) {
        t.select = std::min(t.select, timed(select));
        const auto t0 = std::chrono::steady_clock::now();
        reload();
        t.firstScreen = std::min(t.firstScreen, seconds(std::chrono::steady_clock::now() - t0));
        if (!qEnvironmentVariableIsSet("ZARN_BENCH_FIRST_SCREEN_ONLY")) // to profile the first screen alone
            finish();
        t.fullLoad = std::min(t.fullLoad, seconds(std::chrono::steady_clock::now() - t0));
    }
    // The first screen is a few milliseconds, where one busy moment weighs:
    // it is timed again on its own, beside the SELECT as before. Each load is
    // finished untimed before the next reload: a window may only queue a
    // reload asked for while it loads, and it would time nothing.
    for (int round = 0; round < 2 * rounds; ++round) {
        t.select = std::min(t.select, timed(select));
        const auto t0 = std::chrono::steady_clock::now();
        reload();
        t.firstScreen = std::min(t.firstScreen, seconds(std::chrono::steady_clock::now() - t0));
        finish();
    }
    return t;
}

// The line scripts/bench.sh reads for each measured path, "<path>: ratio
// 2.41 aim 3 met": Zarn's time over the plain SQL's (or the plain work's), and
// the most it may be. The path names no colon.
inline void printRatio(const char* path, double ratio, double aim)
{
    std::printf("%s: ratio %.3g aim %g %s\n", path, ratio, aim, ratio <= aim ? "met" : "not met");
    std::fflush(stdout);
}

// The first screen and the full load of `path`, each beside the SELECT.
inline void printListRatios(const char* path, const ListLoad& t, double firstAim = 0.1, double fullAim = 3)
{
    std::printf("%s: first screen %.4f s, full load %.4f s, SELECT %.4f s\n", path, t.firstScreen, t.fullLoad,
                t.select);
    printRatio((std::string(path) + ", first screen").c_str(), t.firstScreen / t.select, firstAim);
    printRatio((std::string(path) + ", full load").c_str(), t.fullLoad / t.select, fullAim);
}

} // namespace zarn::bench
