#pragma once

// Timing helpers the benchmark programs share.

#include <algorithm>
#include <chrono>
#include <cmath>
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
// the most it may be. The path names no colon. It prints what it is given:
// benchmarks call printRatio below, which checks the work first.
inline void printRatioLine(const char* path, double ratio, double aim)
{
    std::printf("%s: ratio %.3g aim %g %s\n", path, ratio, aim, ratio <= aim ? "met" : "not met");
    std::fflush(stdout);
}

// One side of a ratio: how long it took (for a ratio of memory, the kB it
// took) and how much it really produced (rows read, items posted, lines laid
// out, bytes saved), counted from what it handed back or left behind, never
// a constant.
struct Side {
    double seconds;
    long long work;
};

// Whether the two sides count the same thing, so must have done as much.
enum class Amounts { Equal, Unlike };

// Set once a ratio was refused; main returns exitCode().
inline bool anyRatioRefused = false;
inline int exitCode()
{
    return anyRatioRefused ? 1 : 0;
}

// The ratio of `ours` over `plain` as printRatio prints it, only for work
// both really did. A side that did nothing, unequal amounts where they must
// match, or a time that makes no finite positive ratio (an empty run, a
// server that answered nothing, a failed merge) print "<path>: refused, why"
// instead, and exitCode() turns 1, so scripts/bench.sh counts the run as failed.
inline void printRatio(const char* path, Side ours, Side plain, double aim, Amounts amounts = Amounts::Equal)
{
    const double ratio = ours.seconds / plain.seconds;
    char why[160] = {};
    if (ours.work <= 0 || plain.work <= 0)
        std::snprintf(why, sizeof why, "%s (Zarn %lld, plain %lld)",
                      ours.work <= 0 && plain.work <= 0 ? "neither side did any work"
                      : ours.work <= 0                  ? "Zarn's side did no work"
                                                        : "the plain side did no work",
                      ours.work, plain.work);
    else if (amounts == Amounts::Equal && ours.work != plain.work)
        std::snprintf(why, sizeof why, "the two sides did different work (Zarn %lld, plain %lld)", ours.work,
                      plain.work);
    else if (!std::isfinite(ratio) || ratio <= 0)
        std::snprintf(why, sizeof why, "no finite positive ratio (%g s over %g s)", ours.seconds, plain.seconds);
    if (why[0]) {
        std::printf("%s: refused, %s\n", path, why);
        std::fflush(stdout);
        anyRatioRefused = true;
        return;
    }
    printRatioLine(path, ratio, aim);
}

// The first screen and the full load of `path`, each beside the SELECT of
// `selected` rows: `firstRows` is what the list held once its reload call
// returned, `loaded` the records it held once loaded (its headings and
// further lines of a record left out). A list read in an order other than
// its own holds its rows until they are all in and sorted: it shows none as
// the reload call returns, and its first screen is the moment its rows show,
// as its load ends, with every row. That moment is held to `firstAim` all the
// same, so a list read in order that began to hold misses its aim; a list
// that holds by design names the aim of its whole load there.
inline void printListRatios(const char* path, const ListLoad& t, long long selected, long long firstRows,
                            long long loaded, double firstAim = 0.1, double fullAim = 3)
{
    std::printf("%s: first screen %.4f s, full load %.4f s, SELECT %.4f s\n", path, t.firstScreen, t.fullLoad,
                t.select);
    const bool held = firstRows == 0 && loaded > 0;
    if (held)
        std::printf("%s: its rows show once all are in, %lld rows at %.4f s\n", path, loaded, t.fullLoad);
    const Side firstScreen = held ? Side{t.fullLoad, loaded} : Side{t.firstScreen, firstRows};
    printRatio((std::string(path) + ", first screen").c_str(), firstScreen, {t.select, selected}, firstAim,
               Amounts::Unlike);
    printRatio((std::string(path) + ", full load").c_str(), {t.fullLoad, loaded}, {t.select, selected}, fullAim);
}

} // namespace zarn::bench
