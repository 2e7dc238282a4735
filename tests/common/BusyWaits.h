#pragma once

// Counts the busy waits of the connections opened while it lives. SQLite
// waits on a file another connection holds by sleeping between tries; these
// connections open through a file system like the default one, made the
// default, whose sleep is counted and returns at once. A wait thus ends
// without delay and shows as a count: a test proves an open or a write
// waited on nothing by the count, never by the time it took.

#include <sqlite3.h>

#include <atomic>

namespace zarn::test {

class BusyWaits {
public:
    BusyWaits()
    {
        counting().store(true);
        sleeps().store(0);
        sqlite3_vfs_register(&vfs(), 1);
    }
    ~BusyWaits()
    {
        sqlite3_vfs_unregister(&vfs());
        // A connection opened meanwhile waits as SQLite does from now on.
        counting().store(false);
    }
    BusyWaits(const BusyWaits&) = delete;
    BusyWaits& operator=(const BusyWaits&) = delete;

    // The sleeps asked for so far: each is one pause of a busy wait.
    int count() const { return sleeps().load(); }

private:
    static sqlite3_vfs* base()
    {
        static sqlite3_vfs* const b = sqlite3_vfs_find(nullptr);
        return b;
    }
    static std::atomic<bool>& counting()
    {
        static std::atomic<bool> on{false};
        return on;
    }
    static std::atomic<int>& sleeps()
    {
        static std::atomic<int> n{0};
        return n;
    }
    static int sleep(sqlite3_vfs*, int microseconds)
    {
        if (!counting().load())
            return base()->xSleep(base(), microseconds);
        sleeps().fetch_add(1);
        return microseconds;
    }
    static sqlite3_vfs& vfs()
    {
        static sqlite3_vfs v = [] {
            sqlite3_vfs copy = *base();
            copy.zName = "zarn-counted-waits";
            copy.xSleep = &sleep;
            copy.pNext = nullptr;
            return copy;
        }();
        return v;
    }
};

} // namespace zarn::test
