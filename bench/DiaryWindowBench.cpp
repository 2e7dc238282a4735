// The Diary window on the busiest month of five users' diaries (ten years of
// appointments, series of every kind and their exceptions): a forced reset of
// all four views (day, week, month calendar, month-long schedule), timed until
// each holds its blocks (painting not counted), beside the expansion of the
// same four ranges alone, in the same run. Run by hand; prints the ratio.
//
//   zarn_bench_diary_window [file]   (default: the diaries added to a copy of the
//                                     practice ZARN_BENCH_PRACTICE names, else to a tiny one)
//   ZARN_BENCH_RUNS=n runs the reset n times (for a profiler; default 9)

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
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
#include "tools/make-practice/DiaryMaker.h"

using namespace zarn;

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    QTemporaryDir made;
    QString path;
    if (argc > 1) {
        path = QString::fromLocal8Bit(argv[1]);
    } else {
        // The diaries go into a copy of the practice scripts/bench.sh made at
        // its size, else into a tiny practice made here.
        path = bench::sharedPracticeCopy(made);
        if (path.isEmpty()) {
            path = made.filePath(QStringLiteral("Diary.ZRN"));
            std::printf("making a tiny practice with the diaries of 5 users...\n");
            if (!bench::makePractice(path, PracticeSize::tiny()))
                return 1;
        }
        DiaryCounts n;
        if (Status s = makeDiaries(path, DiarySize{}, DateTime::today(), 7, &n); !s) {
            std::printf("diaries failed: %s\n", qPrintable(s.message));
            return 1;
        }
        std::printf("%lld appointments, %lld series, %lld exceptions\n", static_cast<long long>(n.appointments),
                    static_cast<long long>(n.series), static_cast<long long>(n.exceptions));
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
    auto* diary = desktop.open<Diary>("Diary", {QString(), QStringLiteral("1")});
    if (!diary)
        return 1;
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
    std::size_t expanded = 0;
    AppointmentInstanceQueue q;
    const double expand = bench::best(
        9, [] {},
        [&] {
            expanded = 0;
            for (const Range& r : ranges) {
                source.ExpandAppointments(q, 1, r.first, r.last, AppointmentSourceClass::Occurrences,
                                          [](AppointmentInstance&, const Appointment&) {});
                expanded += q.size();
            }
        });
    const int runs =
        qEnvironmentVariableIntValue("ZARN_BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("ZARN_BENCH_RUNS") : 9;
    const double reset = bench::best(
        runs, [] { QCoreApplication::processEvents(); }, [&] { diary->Reset(true); });
    const std::size_t blocks = diary->dayView().schedule()->blocks().size()
                               + diary->weekView().schedule()->blocks().size()
                               + diary->month2View().schedule()->blocks().size() + diary->monthView().dayTexts().size();
    std::printf("four views: %zu blocks and cell lines in %.5f s; expansion of the same ranges: %zu occurrences in "
                "%.5f s\n",
                blocks, reset, expanded, expand);
    bench::printRatio("diary views, busiest month", reset / expand, 2);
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
    return 0;
}
