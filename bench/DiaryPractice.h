#pragma once

// The practice the diary benchmarks run over, and the plain reading of its
// diary tables they time the lists' load beside.

#include <cstdio>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "platform/DateTime.h"
#include "tools/make-practice/DiaryMaker.h"

namespace zarn::bench {

// The diaries of `users` users (ten years to today of appointments, series
// and exceptions, as many as the size asked for holds: ZARN_BENCH_SIZE) added
// to a copy of the practice scripts/bench.sh made, else to a tiny practice
// made in `made`; empty (said on stdout) when they could not be made.
inline QString practiceWithDiaries(const QTemporaryDir& made, int users)
{
    QString path = sharedPracticeCopy(made);
    if (path.isEmpty()) {
        path = made.filePath(QStringLiteral("Diary.ZRN"));
        std::printf("making a tiny practice with the diaries of %d users...\n", users);
        if (!makePractice(path, PracticeSize::tiny()))
            return {};
    }
    DiarySize size;
    size.users = users;
    size.oneOffsPerYear = sized(size.oneOffsPerYear);
    size.seriesPerUser = sized(size.seriesPerUser);
    DiaryCounts n;
    if (Status s = makeDiaries(path, size, DateTime::today(), 7, &n); !s) {
        std::printf("diaries failed: %s\n", qPrintable(s.message));
        return {};
    }
    std::printf("%lld appointments, %lld series, %lld exceptions\n", static_cast<long long>(n.appointments),
                static_cast<long long>(n.series), static_cast<long long>(n.exceptions));
    return path;
}

// Every row of `table` by one plain SELECT, read into records of its type.
template <class R>
void readWhole(ThreadContext& ctx, const TableDef& table, std::vector<R>& out)
{
    Connection* c = ctx.connection(nullptr);
    Stmt st = c->prepare("SELECT " + c->statements(table.main()).selectColumns + " FROM "
                         + sql::quoted(table.main().stored()));
    while (sqlite3_step(st.get()) == SQLITE_ROW)
        sql::readRow(st.get(), table, &out.emplace_back());
}

// Both diary tables read whole by plain SELECTs; the number of rows.
inline std::size_t readDiaryTables(ThreadContext& ctx)
{
    std::vector<Appointment> appointments;
    std::vector<AptmntExc> exceptions;
    readWhole(ctx, Appointment::table(), appointments);
    readWhole(ctx, AptmntExc::table(), exceptions);
    return appointments.size() + exceptions.size();
}

} // namespace zarn::bench
