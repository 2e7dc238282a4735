// The diaries of five users (ten years of appointments, a few hundred series
// of every frequency and month option, and their exceptions): one year of each
// user's diary expanded from the process's lists, timed from the
// ExpandAppointments call until its queue is filled, beside writing the same
// occurrences into a queue from the same lists without choosing their dates,
// in turns in the same run; and a 42-day month view. Prints the ratios.
//
//   zarn_bench_diary [file]   (default: the diaries, as many as ZARN_BENCH_SIZE asks
//                              for, added to a copy of the practice ZARN_BENCH_PRACTICE
//                              names, else to a tiny one)

#include <cstdio>
#include <optional>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/DiaryPractice.h"
#include "diary/AppointmentQueues.h"
#include "diary/AppointmentSourceClass.h"
#include "dictionary/ThreadContext.h"
#include "platform/DateTime.h"

using namespace zarn;

namespace {

constexpr int kUsers = 5;

// The occurrences an expansion gave, made again without the engine: each
// appointment looked up in the same lists and its occurrence written into the
// same kind of queue, with the dates and reminders the expansion chose. The
// least work that gives the same queue; what the expansion takes beyond it is
// its choosing of the dates.
struct Picked {
    int32_t id, originalDate, date, time;
    uint8_t reminder;
};

void copyOccurrences(AppointmentQueues& lists, const std::vector<Picked>& picked, AppointmentInstanceQueue& q)
{
    std::lock_guard lock(lists.AppointmentQueueLock);
    for (const Picked& p : picked) {
        const Appointment* a = lists.find(p.id);
        if (!a)
            continue;
        AppointmentInstance& e = q.emplace_back();
        e.APPOINTMENTID = a->AppointmentId;
        e.ORIGINALDATE = p.originalDate;
        e.DATE = p.date;
        e.TIME = p.time;
        e.DURATION = a->DURATION;
        e.ALLDAYEVENT = a->ALLDAYEVENT;
        e.REMINDER = p.reminder;
        e.APPOINTMENTTYPE = a->APPOINTMENTTYPE;
        e.SUBJECT = a->SUBJECT;
        e.LOCATION = a->LOCATION;
        e.DESCRIPTION = a->Note.size() > 1000 ? a->Note.left(1000) : a->Note;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir made;
    QString path;
    if (argc > 1) {
        path = QString::fromLocal8Bit(argv[1]);
    } else if (path = bench::practiceWithDiaries(made, kUsers); path.isEmpty()) {
        return 1;
    }

    ThreadContext ctx(path);
    AppointmentQueues lists;
    // Opening the Diary: both lists loaded whole, beside one plain SELECT of
    // each table read into the same records, in turns.
    double load = 1e9, plainLoad = 1e9;
    std::size_t plainRows = 0;
    for (int round = 0; round < 3; ++round) {
        lists.ResetAppointmentQueueStamps();
        load = std::min(load, bench::timed([&] { lists.RefreshAppointmentQueues(ctx); }));
        plainLoad = std::min(plainLoad, bench::timed([&] { plainRows = bench::readDiaryTables(ctx); }));
    }
    // The rows the lists hold.
    const auto listed = [&lists] {
        std::lock_guard lock(lists.AppointmentQueueLock);
        return static_cast<long long>(lists.appointmentCount() + lists.exceptionCount());
    };
    {
        std::lock_guard lock(lists.AppointmentQueueLock);
        std::printf("lists loaded in %.4f s: %zu appointments, %zu exceptions; the %zu rows by plain SELECTs %.4f s\n",
                    load, lists.appointmentCount(), lists.exceptionCount(), plainRows, plainLoad);
    }
    bench::printRatio("diary lists, first load", {load, listed()}, {plainLoad, static_cast<long long>(plainRows)}, 2);

    // Another station changes one appointment: the next refresh reads what
    // moved, beside the same plain SELECTs of both tables.
    double refresh = 1e9;
    {
        ThreadContext other(path);
        std::optional<Appointment> some;
        for (int round = 0; round < 3; ++round) {
            if (!other.file<Appointment>().readFirst(some, Appointment::AppointmentKey) || !some) {
                std::printf("no appointment to change\n");
                return 1;
            }
            some->SUBJECT = QStringLiteral("Changed elsewhere %1").arg(round);
            if (!other.file<Appointment>().update(*some)) {
                std::printf("the appointment could not be changed\n");
                return 1;
            }
            refresh = std::min(refresh, bench::timed([&] { lists.RefreshAppointmentQueues(ctx); }));
        }
    }
    std::printf("refresh after another station's change: %.4f s\n", refresh);
    // The refresh reads what moved; what it leaves is every row, as the SELECTs read them.
    bench::printRatio("diary lists, refresh after a change elsewhere", {refresh, listed()},
                      {plainLoad, static_cast<long long>(plainRows)}, 1);
    AppointmentSourceClass source;
    source.BindAppointmentQueues(lists);

    const int32_t today = DateTime::today();
    struct Range {
        const char* name;
        int32_t first;
        int32_t last;
    };
    for (const Range& r : {Range{"one year", today - 182, today + 182}, Range{"42 days", today - 7, today + 34}}) {
        std::vector<Picked> picked;
        {
            AppointmentInstanceQueue q;
            for (int user = 1; user <= kUsers; ++user) {
                source.ExpandAppointments(q, user, r.first, r.last, AppointmentSourceClass::Occurrences);
                for (const AppointmentInstance& e : q)
                    picked.push_back({e.APPOINTMENTID, e.ORIGINALDATE, e.DATE, e.TIME, e.REMINDER});
            }
        }
        double expand = 1e9, copy = 1e9;
        std::size_t occurrences = 0, copied = 0;
        for (int round = 0; round < 7; ++round) {
            AppointmentInstanceQueue q;
            expand = std::min(expand, bench::timed([&] {
                                  occurrences = 0;
                                  for (int user = 1; user <= kUsers; ++user) {
                                      source.ExpandAppointments(q, user, r.first, r.last,
                                                                AppointmentSourceClass::Occurrences);
                                      occurrences += q.size();
                                  }
                              }));
            AppointmentInstanceQueue plain;
            copy = std::min(copy, bench::timed([&] {
                                plain.clear();
                                copyOccurrences(lists, picked, plain);
                                copied = plain.size();
                            }));
        }
        std::printf("%s, %d users: expanded %zu occurrences in %.4f s; the same %zu copied from the lists %.4f s\n",
                    r.name, kUsers, occurrences, expand, copied, copy);
        bench::printRatio((std::string("diary expansion, ") + r.name).c_str(),
                          {expand, static_cast<long long>(occurrences)}, {copy, static_cast<long long>(copied)}, 3);
    }
    return bench::exitCode();
}
