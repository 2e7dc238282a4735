// A practice with 20,000 tasks (every fourth open one with a reminder) and
// the diaries of five users: the reminder load, timed from the LoadReminders
// call until its list is built, beside a plain SELECT of the tasks with
// reminders plus the 181-day expansion alone; and "Tasks - All Matters",
// timed from its reload until every row is in (the window already open),
// beside a plain SELECT of the same rows with their matters. Each in the same
// run; prints the ratios.
//
//   zarn_bench_tasks [tasks [rounds]]   (default 20000 tasks at the bench size asked for, 3 rounds)

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "datafile/PracticeSession.h"
#include "diary/AppointmentQueues.h"
#include "diary/AppointmentSourceClass.h"
#include "diary/reminders/DiaryReminders.h"
#include "diary/tasks/TaskWindows.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "platform/DateTime.h"
#include "tools/make-practice/DiaryMaker.h"

using namespace zarn;

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    const int tasks = argc > 1 ? std::atoi(argv[1]) : bench::sized(20000);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Tasks.ZRN"));
    std::printf("making a practice of %d tasks with the diaries of 5 users...\n", tasks);
    PracticeSize size{1000, 2000, 2000, 1000};
    size.tasks = tasks;
    if (!bench::makePractice(path, size))
        return 1;
    const int32_t today = PracticeMaker::fixedToday();
    DiarySize diaries;
    diaries.users = 5;
    if (Status s = makeDiaries(path, diaries, today, 7); !s) {
        std::printf("diaries failed: %s\n", qPrintable(s.message));
        return 1;
    }
    SetTableNames(true, path);
    PracticeSession session;
    session.DataFileName = path;
    session.DataFileOpened = true;
    session.DataFileOpenText = QStringLiteral("1");
    setPracticeSession(session);
    setDiaryClock([today] { return DiaryMoment{today, DateTime::fromHms(12, 0)}; });

    const bench::ReadOnlyDb db(path);
    {
        ThreadContext ctx;
        AppointmentQueues lists;
        installAppointmentQueues(&lists);
        lists.RefreshAppointmentQueues(ctx);
        DiaryReminderClass reminders;
        reminders.setContext(&ctx);
        AppointmentSourceClass source;
        source.BindAppointmentQueues(lists);
        double load = 1e9, plain = 1e9;
        int rows = 0;
        std::size_t occurrences = 0;
        for (int round = 0; round < 5; ++round) {
            plain =
                std::min(plain, bench::timed([&] {
                             rows = bench::plainSelect(db, "SELECT * FROM \"Tasks\" WHERE \"REMINDER\" <> 0 AND "
                                                           "\"REMINDERDATE\" <> 0 AND \"REMINDERTIME\" <> 0 "
                                                           "ORDER BY \"TaskCode\"");
                             AppointmentInstanceQueue q;
                             source.ExpandAppointments(q, 1, today - 90, today + 90, AppointmentSourceClass::Reminders);
                             occurrences = q.size();
                         }));
            load = std::min(load, bench::timed([&] { reminders.LoadReminders(); }));
        }
        std::printf("LoadReminders: %zu reminders in %.4f s; SELECT of %d tasks and %zu occurrences %.4f s\n",
                    reminders.TASKQ().size(), load, rows, occurrences, plain);
        // A reminder of each task read and each diary occurrence expanded.
        bench::printRatio("reminder load", {load, static_cast<long long>(reminders.TASKQ().size())},
                          {plain, static_cast<long long>(rows + occurrences)}, 3);
        installAppointmentQueues(nullptr);
    }

    bench::Desktop desktop;
    registerTaskWindows(desktop.tm);
    auto* w = desktop.open<EditTasksAll>("EditTasksAll");
    if (!w)
        return 1;
    w->list().finishLoading();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    int selected = 0;
    const bench::ListLoad t = bench::timeListLoads(
        rounds,
        [&] {
            selected = bench::plainSelect(db, "SELECT t.*, m.\"ShortName\" FROM \"Tasks\" t LEFT JOIN \"Matter\" m "
                                              "ON m.\"JobCode\" = t.\"JobCode\" WHERE t.\"DueDate\" >= 0 AND "
                                              "t.\"Status\" <> 'Completed' ORDER BY t.\"TaskCode\"");
        },
        [w] { w->list().Reset(true); }, [w] { w->list().finishLoading(); });
    std::printf("Tasks - All Matters: %zu rows in %.4f s; SELECT %.4f s\n", w->list().rows().size(), t.fullLoad,
                t.select);
    bench::printRatio("tasks of all matters, full load", {t.fullLoad, bench::records(w->list().rows())},
                      {t.select, selected}, 3);
    setDiaryClock(nullptr);
    return bench::exitCode();
}
