// The Diary window over five users' diaries (ten years of appointments,
// series of every kind and their exceptions). Its first opening, the lists
// read whole and the four views filled until the window shows, beside the
// plain SELECTs of both tables. Then on the busiest month, a forced reset of
// all four views (day, week, month calendar, month-long schedule), timed until
// each holds its blocks (painting not counted), beside the same expansion of
// the same four ranges the views make, in the same run, each side after the
// views were painted. Prints the ratios.
//
//   zarn_bench_diary_window [file]   (default: the diaries, as many as ZARN_BENCH_SIZE
//                                     asks for, added to a copy of the practice
//                                     ZARN_BENCH_PRACTICE names, else to a tiny one)
//   ZARN_BENCH_RUNS=n runs the reset n times (for a profiler; default 9)

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/DiaryPractice.h"
#include "datafile/LifecycleServices.h"
#include "diary/AppointmentQueues.h"
#include "diary/DiaryServices.h"
#include "diary/calendar/Diary.h"
#include "diary/calendar/MonthGridWidget.h"
#include "diary/calendar/MonthlyDiaryClass.h"
#include "diary/calendar/MultiDayDiaryClass.h"
#include "diary/calendar/ScheduleWidget.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "platform/DateTime.h"

using namespace zarn;

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir made;
    QString path;
    if (argc > 1) {
        path = QString::fromLocal8Bit(argv[1]);
    } else if (path = bench::practiceWithDiaries(made, 5); path.isEmpty()) {
        return 1;
    }
    SetTableNames(true, path);
    AppointmentQueues lists;
    installAppointmentQueues(&lists);
    installDiaryServices(services(), lifecycleServices());
    ThreadContext ctx(path);
    lists.RefreshAppointmentQueues(ctx);
    AppointmentSourceClass source;
    source.BindAppointmentQueues(lists);

    // The busiest month of user 1 over the ten years.
    const int32_t today = DateTime::today();
    int32_t busiest = today;
    std::size_t most = 0;
    for (int back = 0; back < 120; ++back) {
        const int32_t day = DateTime::addMonths(today, -back);
        const DateTime::Ymd d = DateTime::toYmd(day);
        const int32_t first = DateTime::fromYmd(d.year, d.month, 1);
        AppointmentInstanceQueue q;
        source.ExpandAppointments(q, 1, first, first + DateTime::daysInMonth(d.year, d.month) - 1,
                                  AppointmentSourceClass::Occurrences);
        if (q.size() > most) {
            most = q.size();
            busiest = first + 14;
        }
    }
    const DateTime::Ymd b = DateTime::toYmd(busiest);
    std::printf("busiest month of user 1: %d-%02d, %zu occurrences\n", b.year, b.month, most);

    bench::Desktop desktop;
    registerDiaryCalendarWindows(desktop.tm);
    // The first opening of the Diary after the data file was opened: the
    // lists read whole and the four views filled on today's date, until the
    // window shows; beside the plain SELECTs of both tables, in turns.
    double firstOpen = 1e9, plainRead = 1e9;
    std::size_t plainRows = 0;
    Diary* diary = nullptr;
    for (int round = 0; round < 3; ++round) {
        plainRead = std::min(plainRead, bench::timed([&] { plainRows = bench::readDiaryTables(ctx); }));
        appointmentQueues().ResetAppointmentQueueStamps();
        firstOpen = std::min(firstOpen, bench::timed([&] {
                                 diary = desktop.open<Diary>("Diary", {QString(), QStringLiteral("1")});
                             }));
        if (!diary)
            return 1;
        if (round < 2) { // closed whole, so that the next opening makes a new window
            desktop.area.closeAllSubWindows();
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
            }
        }
    }
    std::printf("first opening of the Diary: %.4f s; both tables by plain SELECTs %.4f s\n", firstOpen, plainRead);
    bench::printRatio("diary window, first open",
                      {firstOpen, static_cast<long long>(lists.appointmentCount() + lists.exceptionCount())},
                      {plainRead, static_cast<long long>(plainRows)}, 2);
    diary->pickDate(busiest);
    QCoreApplication::processEvents();

    struct Range {
        int32_t first, last;
    };
    const Range ranges[] = {
        {diary->dayView().GetStartDate(), diary->dayView().GetEndDate()},
        {diary->weekView().GetStartDate(), diary->weekView().GetEndDate()},
        {diary->monthView().GetStartDate(), diary->monthView().GetEndDate()},
        {diary->month2View().GetStartDate(), diary->month2View().GetEndDate()},
    };
    // Each side starts as a reset does in use: after the four views were
    // painted, which leaves the caches holding the painting's memory.
    const auto painted = [&] {
        diary->update();
        for (QWidget* w : diary->findChildren<QWidget*>())
            w->update();
        QCoreApplication::processEvents();
    };
    // The expansion as the views make it: the occurrences listed without
    // their texts, each handed over with its appointment, each range into a
    // queue of its own kept from run to run, as each view keeps its own.
    std::size_t expanded = 0;
    std::array<AppointmentInstanceQueue, 4> queues;
    const int runs =
        qEnvironmentVariableIntValue("ZARN_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("ZARN_BENCH_RUNS") : 9;
    const double expand = bench::best(
        runs, painted,
        [&] {
            expanded = 0;
            for (std::size_t i = 0; i < queues.size(); ++i) {
                source.ExpandAppointments(queues[i], 1, ranges[i].first, ranges[i].last,
                                          AppointmentSourceClass::Occurrences,
                                          [](AppointmentInstance&, const Appointment&) {});
                expanded += queues[i].size();
            }
        });
    const double reset = bench::best(runs, painted, [&] { diary->Reset(true); });
    const std::size_t blocks = diary->dayView().schedule()->blocks().size()
                               + diary->weekView().schedule()->blocks().size()
                               + diary->month2View().schedule()->blocks().size() + diary->monthView().dayTexts().size();
    std::printf("four views: %zu blocks and cell lines in %.5f s; expansion of the same ranges: %zu occurrences in "
                "%.5f s\n",
                blocks, reset, expanded, expand);
    bench::printRatio("diary views, busiest month", {reset, static_cast<long long>(blocks)},
                      {expand, static_cast<long long>(expanded)}, 2, bench::Amounts::Unlike);
    // The reset above changes nothing, so the views keep their calendars.
    // For comparison, the same reset with the calendars emptied first (as
    // when what they show changed), after the same repaint.
    const std::array<DiaryControlClass*, 4> views{&diary->dayView(), &diary->weekView(), &diary->monthView(),
                                                  &diary->month2View()};
    const double refill = bench::best(
        runs,
        [&] {
            painted();
            for (DiaryControlClass* v : views)
                v->Clear();
        },
        [&] { diary->Reset(true); });
    std::printf("four views filled afresh: %.5f s, %.3g times the expansion (not an aim)\n", refill, refill / expand);
    // Where the time goes: each view alone, and the lists' stamp check.
    const auto each = [&](const char* name, const std::function<void()>& work) {
        std::printf("  %-28s %.5f s\n", name,
                    bench::best(
                        runs, [] {}, work));
    };
    each("lists' stamp check", [&] { appointmentQueues().RefreshAppointmentQueues(diary->context()); });
    each("day", [&] { diary->dayView().ShowDate(); });
    each("week", [&] { diary->weekView().ShowDate(); });
    each("month calendar", [&] { diary->monthView().ShowDate(); });
    each("month-long schedule", [&] { diary->month2View().ShowDate(); });
    diary->window()->close();
    QCoreApplication::processEvents();
    installAppointmentQueues(nullptr);
    return bench::exitCode();
}
