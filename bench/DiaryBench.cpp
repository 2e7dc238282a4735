// The diaries of five users (ten years of appointments, a few hundred series
// of every frequency and month option, and their exceptions): one year of each
// user's diary expanded from the process's lists, timed from the
// ExpandAppointments call until its queue is filled, beside one plain SELECT
// of the rows that expansion needs, in the same run; and a 42-day month view.
// Run by hand; prints the ratios.
//
//   zarn_bench_diary [file]   (default: a tiny practice with the diaries added)

#include <cstdio>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainSelect.h"
#include "diary/AppointmentQueues.h"
#include "diary/AppointmentSourceClass.h"
#include "dictionary/ThreadContext.h"
#include "platform/DateTime.h"
#include "tools/make-practice/DiaryMaker.h"

using namespace zarn;

namespace {

constexpr int kUsers = 5;

// The rows an expansion of one user's range reads: the once-only appointments
// in it, the series not ended before it, and the exceptions of its days.
int selectRange(sqlite3* db, int user, int32_t first, int32_t last)
{
    int rows = bench::plainSelect(db,
                                  "SELECT * FROM \"Appointment\" WHERE \"USERCODE\" = ?1 AND \"FREQUENCY\" <= 1 "
                                  "AND \"APPOINTMENTDATE\" BETWEEN ?2 AND ?3",
                                  {user, first, last});
    rows +=
        bench::plainSelect(db,
                           "SELECT * FROM \"Appointment\" WHERE \"USERCODE\" = ?1 AND \"FREQUENCY\" BETWEEN 2 AND 5 "
                           "AND \"APPOINTMENTDATE\" <= ?3 AND (\"RECURRINGUNTIL\" = 0 OR "
                           "\"RECURRINGUNTILDATE\" >= ?2)",
                           {user, first, last});
    rows += bench::plainSelect(
        db, "SELECT * FROM \"ApptCount\" WHERE \"USERCODE\" = ?1 AND \"ExceptionDate\" BETWEEN ?2 AND ?3",
        {user, first, last});
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir made;
    QString path;
    if (argc > 1) {
        path = QString::fromLocal8Bit(argv[1]);
    } else {
        path = made.filePath(QStringLiteral("Diary.ZRN"));
        std::printf("making a tiny practice with the diaries of %d users...\n", kUsers);
        if (!bench::makePractice(path, PracticeSize::tiny()))
            return 1;
        DiaryCounts n;
        DiarySize size;
        size.users = kUsers;
        if (Status s = makeDiaries(path, size, DateTime::today(), 7, &n); !s) {
            std::printf("diaries failed: %s\n", qPrintable(s.message));
            return 1;
        }
        std::printf("%lld appointments, %lld series, %lld exceptions\n", static_cast<long long>(n.appointments),
                    static_cast<long long>(n.series), static_cast<long long>(n.exceptions));
    }

    ThreadContext ctx(path);
    AppointmentQueues lists;
    const double load = bench::timed([&] { lists.RefreshAppointmentQueues(ctx); });
    {
        std::lock_guard lock(lists.AppointmentQueueLock);
        std::printf("lists loaded in %.4f s: %zu appointments, %zu exceptions\n", load, lists.appointmentCount(),
                    lists.exceptionCount());
    }
    AppointmentSourceClass source;
    source.BindAppointmentQueues(lists);
    bench::ReadOnlyDb db(path);

    const int32_t today = DateTime::today();
    struct Range {
        const char* name;
        int32_t first;
        int32_t last;
    };
    for (const Range& r : {Range{"one year", today - 182, today + 182}, Range{"42 days", today - 7, today + 34}}) {
        double expand = 1e9, select = 1e9;
        std::size_t occurrences = 0;
        int rows = 0;
        for (int round = 0; round < 7; ++round) {
            select = std::min(select, bench::timed([&] {
                                  rows = 0;
                                  for (int user = 1; user <= kUsers; ++user)
                                      rows += selectRange(db, user, r.first, r.last);
                              }));
            AppointmentInstanceQueue q;
            expand = std::min(expand, bench::timed([&] {
                                  occurrences = 0;
                                  for (int user = 1; user <= kUsers; ++user) {
                                      source.ExpandAppointments(q, user, r.first, r.last,
                                                                AppointmentSourceClass::Occurrences);
                                      occurrences += q.size();
                                  }
                              }));
        }
        std::printf("%s, %d users: expanded %zu occurrences in %.4f s; SELECT of %d rows %.4f s\n", r.name, kUsers,
                    occurrences, expand, rows, select);
        bench::printRatio((std::string("diary expansion, ") + r.name).c_str(), expand / select, 3);
    }
    return 0;
}
