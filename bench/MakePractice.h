#pragma once

// A made practice for a benchmark to run over.

#include <cstdio>
#include <optional>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Account.h"
#include "dictionary/tables/Matter.h"
#include "tools/make-practice/PracticeMaker.h"

namespace zarn::bench {

// Makes a practice of `size` at `path`; false (said on stdout) when it could not.
inline bool makePractice(QString& path, const PracticeSize& size)
{
    PracticeMaker maker(size);
    maker.setToday(PracticeMaker::fixedToday());
    if (Status s = maker.build(path); !s) {
        std::printf("make-practice failed: %s\n", qPrintable(s.message));
        return false;
    }
    return true;
}

// The practice scripts/bench.sh made at the size it was asked for
// (ZARN_BENCH_PRACTICE); empty when none was named.
inline QString sharedPractice()
{
    return qEnvironmentVariable("ZARN_BENCH_PRACTICE");
}

// The busiest matter and the bank account of 50,000 unreconciled items of a
// practice made with the busy ledger (the large size); 0 where it has none.
struct BusyLedger {
    int32_t matter = 0;
    int32_t bank = 0;
};
inline BusyLedger busyLedgerOf(const QString& path)
{
    BusyLedger b;
    if (path.isEmpty())
        return b;
    ThreadContext ctx(path);
    std::optional<Matter> m;
    if (ctx.file<Matter>().fetch(m, Matter::ShortnameKey, {QStringLiteral("BUSIEST")}) && m)
        b.matter = m->JobCode;
    std::vector<Account> accounts;
    if (ctx.file<Account>().readAll(accounts))
        for (const Account& a : accounts)
            if (a.AccountName.trimmed() == QLatin1String("Operating Account"))
                b.bank = a.AccountCode;
    return b;
}

// A copy of `source` in `made`, for a benchmark that writes to its practice;
// empty when no practice was named or it could not be copied.
inline QString practiceCopy(const QString& source, const QTemporaryDir& made)
{
    const QString copy = made.filePath(QStringLiteral("Copy.ZRN"));
    if (source.isEmpty() || QFile::exists(copy))
        return QFile::exists(copy) ? copy : QString();
    return QFile::copy(source, copy) ? copy : QString();
}
inline QString sharedPracticeCopy(const QTemporaryDir& made)
{
    return practiceCopy(sharedPractice(), made);
}

// The data file named as the first argument, or else the shared practice, or
// else a standard practice made in `made`; empty when it could not be made.
// With `writes`, a named or shared practice is copied into `made` first, so
// a practice's own file is never changed by a benchmark.
inline QString practiceFile(int argc, char** argv, const QTemporaryDir& made, bool writes = false)
{
    if (argc > 1 && argv[1][0] != '-') {
        const QString named = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
        return writes ? practiceCopy(named, made) : named;
    }
    if (!sharedPractice().isEmpty())
        return writes ? sharedPracticeCopy(made) : sharedPractice();
    QString path = made.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a standard practice...\n");
    return makePractice(path, PracticeSize::standard()) ? path : QString();
}

} // namespace zarn::bench
