#include "diary/sync/SyncWorker.h"

#include "diary/sync/RecordSync.h"

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/TableLastChanged.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"

using namespace zarn;
using namespace zarn::test;

namespace {

PracticeSession sessionOf(const TempDataFile& file)
{
    PracticeSession s;
    s.DataFileName = file.path();
    s.DataFileOpened = true;
    return s;
}

// Runs queue on one thread of their own with its own context: never two at
// once, each writing through its own connection, the queue seen as busy until
// the last is done, and their status lines reaching the caller's thread.
TEST(SyncWorker, RunsQueueOnOneThreadWithItsOwnContextAndNeverOverlap)
{
    TempDataFile file = TempDataFile::withDefaults();
    ThreadContext mine(file.path());
    SyncWorker worker(sessionOf(file));

    std::mutex guard;
    int running = 0;
    int overlaps = 0;
    std::vector<QThread*> threads;
    std::vector<int> contexts;
    std::vector<int> results;
    QStringList statuses;
    QObject window; // as the progress window receives them
    QObject::connect(&worker, &SyncWorker::statusChanged, &window, [&](int line, const QString& text) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        statuses << QStringLiteral("%1 %2").arg(line).arg(text);
    });
    QObject::connect(&worker, &SyncWorker::runFinished, &window, [&](int r) { results.push_back(r); });

    // The first run holds until the queue has been looked at: a run that
    // started beside it would be counted as an overlap.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 3; ++i)
        worker.enqueue(i == 1, [&, i](const SyncRun& run) {
            {
                std::lock_guard lock(guard);
                overlaps += running++ > 0;
                threads.push_back(QThread::currentThread());
                contexts.push_back(run.context().threadId());
            }
            run.setStatus(1, QStringLiteral("run %1").arg(i));
            released.wait();
            const Status s =
                SetTableLastChanged(run.context(), QStringLiteral("Appointment Sync"), 100 + i, false, 200 + i, false);
            EXPECT_TRUE(s) << s.message.toStdString();
            std::lock_guard lock(guard);
            --running;
            return i;
        });
    EXPECT_TRUE(worker.busy());
    release.set_value();
    worker.waitIdle();
    EXPECT_FALSE(worker.busy());

    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], QThread::currentThread());
    EXPECT_EQ(threads[0], threads[2]);
    EXPECT_EQ(contexts[0], contexts[2]);
    EXPECT_NE(contexts[0], mine.threadId());
    EXPECT_EQ(results, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(statuses, (QStringList{"1 run 0", "1 run 1", "1 run 2"}));
    std::optional<TableLastChanged> stamp;
    ASSERT_TRUE(mine.file<TableLastChanged>().fetch(stamp, TableLastChanged::TableLastChangedKey,
                                                    {QStringLiteral("Appointment Sync")}));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->DATECHANGED, 102);
    EXPECT_FALSE(QFile::exists(SyncWorker::lockPath(file.path())));
}

// Another process's run holds the data file's lock: the run does not start,
// says why, and the lock file is left to its holder.
TEST(SyncWorker, ARunWaitsOutAnotherProcesssRunWithAMessage)
{
    TempDataFile file = TempDataFile::withDefaults();
    SyncWorker worker(sessionOf(file));
    std::vector<int> results;
    QObject::connect(&worker, &SyncWorker::runFinished, [&](int r) { results.push_back(r); });
    bool ran = false;
    {
        SyncLock other(file.path());
        ASSERT_TRUE(other.held());
        worker.enqueue(true, [&](const SyncRun&) { return ran = true, 0; });
        worker.waitIdle();
        EXPECT_TRUE(QFile::exists(SyncWorker::lockPath(file.path())));
    }
    EXPECT_FALSE(ran);
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_EQ(prompts().messages()[0].title, QStringLiteral("Synchronise"));
    EXPECT_FALSE(QFile::exists(SyncWorker::lockPath(file.path())));
    worker.enqueue(true, [&](const SyncRun&) { return ran = true, 0; });
    worker.waitIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(results, (std::vector<int>{5, 0}));
}

// A run waits for the clock to leave its own hundredth, or one just ahead
// of it; a stamp further ahead (another computer's clock) is not waited for,
// nor one behind.
TEST(RunClock, ARunWaitsOnlyForAStampAtMostItsWaitAhead)
{
    const struct {
        int32_t date, time, clockDate, clockTime;
        bool waits;
    } cases[] = {
        {100, 5000, 100, 5000, true},  // the clock's own hundredth
        {100, 5001, 100, 5000, true},  // the hundredth after the last run's
        {100, 5005, 100, 5000, true},  // the longest wait
        {100, 5006, 100, 5000, false}, // further ahead
        {101, 1, 100, 8640000, true},  // across midnight
        {101, 5000, 100, 5000, false}, // a day ahead
        {100, 4999, 100, 5000, false}, // behind: the clock left it already
        {100, 8640000, 101, 1, false}, // behind, across midnight
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordSyncBase::waitsForClock(c.date, c.time, c.clockDate, c.clockTime), c.waits)
            << c.date << " " << c.time << " at " << c.clockDate << " " << c.clockTime;
}

} // namespace
