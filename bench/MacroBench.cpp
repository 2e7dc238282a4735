// The work-item texts of a made practice, a macro in every tenth, read through
// the table engine and expanded as a list load expands them, beside a plain
// SQL read of the same texts in the same run; and every work item read whole
// through the table engine by MatterDateKey, as a list reads its records,
// beside one plain SELECT into the same records. Prints the ratios.
//
//   zarn_bench_macros [matters work-items]   (default: a copy of the practice
//                                             ZARN_BENCH_PRACTICE names, else the standard practice)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/GlobalMacro.h"
#include "dictionary/tables/Macro.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/WorkItems.h"
#include "framework/macros/ExpandMacros.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;
using bench::seconds;

namespace {

// Two macros per matter, two for the practice, and one of the four codes
// (and one code that is no macro now and then) in every tenth text.
Status addMacros(ThreadContext& ctx)
{
    WriteTransaction tx(ctx);
    for (const auto& [code, text] : {std::pair{"SAL", "Madam"}, {"CRT", "the Supreme Court of New South Wales"}}) {
        GlobalMacro g{.MACROCODE = QString::fromLatin1(code), .TEXT = QString::fromLatin1(text)};
        if (Status s = ctx.file<GlobalMacro>().insert(g); !s)
            return s;
    }
    std::vector<Matter> matters;
    if (Status s = ctx.file<Matter>().read(matters, Matter::CodeKey); !s)
        return s;
    for (const Matter& m : matters) {
        for (const auto& [code, text] : {std::pair{"CL", "the client"}, {"JDG", "Her Honour"}}) {
            Macro mac{.JobCode = m.JobCode, .MACROCODE = QString::fromLatin1(code), .TEXT = QString::fromLatin1(text)};
            if (Status s = ctx.file<Macro>().insert(mac); !s)
                return s;
        }
    }
    Connection* c = ctx.connection(nullptr);
    if (!c
        || c->exec(R"(UPDATE "WorkItem" SET "AdditionalText" = "AdditionalText" ||
            CASE (rowid / 10) % 5 WHEN 0 THEN ' for {CL}' WHEN 1 THEN ' before { JDG }' WHEN 2 THEN ', {sal}'
                 WHEN 3 THEN ' in {CRT}' ELSE ' see {NOPE}' END
            WHERE rowid % 10 = 0)")
               != SQLITE_OK)
        return Status::fail(Status::Code::IoError, QStringLiteral("Macros"),
                            QStringLiteral("the texts could not be changed"));
    return tx.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PracticeSize size = PracticeSize::standard();
    if (argc > 2)
        size = {std::atoi(argv[1]), std::atoi(argv[1]) * 4, std::atoi(argv[2])};
    QTemporaryDir dir;
    // Without a size named, a copy of the practice scripts/bench.sh made at the
    // size it was asked for (the macros are added to the copy).
    QString path = argc > 2 ? QString() : bench::sharedPracticeCopy(dir);
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("Bench.ZRN"));
        std::printf("making a practice of %d matters and %d work items...\n", size.matters, size.workItems);
        if (!bench::makePractice(path, size))
            return 1;
    }
    {
        ThreadContext ctx(path);
        if (Status s = addMacros(ctx); !s) {
            std::printf("macros failed: %s\n", qPrintable(s.message));
            return 1;
        }
    }

    // The texts read with one plain SELECT, then the same SELECT with every
    // text expanded as a list load expands it: one expander for the load,
    // which reads each matter's macros once with a bound SELECT.
    const QByteArray select =
        R"(SELECT "JobCode", "AdditionalText" FROM "WorkItem" ORDER BY "JobCode", "ItemDate", "ItemTime")";
    ThreadContext ctx(path);
    Connection* c = ctx.connection(nullptr);
    const auto readAll = [&](const std::function<void(int32_t, const QString&)>& take) {
        Stmt st = c->prepare(select);
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            take(sqlite3_column_int(st.get(), 0),
                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)),
                                   sqlite3_column_bytes(st.get(), 1)));
    };
    // The best of three runs of each, taken in turns, so that a busy machine
    // weighs on both alike.
    int64_t plainRows = 0, plainCharacters = 0, rows = 0, characters = 0, missing = 0;
    double plain = 1e9, expanded = 1e9;
    for (int run = 0; run < 3; ++run) {
        plainRows = plainCharacters = rows = characters = missing = 0;
        const auto t1 = std::chrono::steady_clock::now();
        readAll([&](int32_t, const QString& text) {
            plainCharacters += text.size();
            ++plainRows;
        });
        plain = std::min(plain, seconds(std::chrono::steady_clock::now() - t1));

        const auto t0 = std::chrono::steady_clock::now();
        MacroExpander macros(ctx);
        readAll([&](int32_t job, const QString& text) {
            bool notFound = false;
            characters += macros.expand(job, text, &notFound).size();
            missing += notFound;
            ++rows;
        });
        expanded = std::min(expanded, seconds(std::chrono::steady_clock::now() - t0));
    }

    // The records a list with macros reads: every work item whole, by
    // MatterDateKey, through the table engine, beside one plain SELECT of the
    // same columns in the same order read into the same records, in turns.
    double records = 1e9, plainRecords = 1e9;
    std::size_t engineCount = 0, plainCount = 0;
    const QByteArray wholeSql = R"(SELECT rowid, "zRowVersion", "JobCode", "WORKITEMCODE", "ItemType", "ItemDate",
        "ItemTime", "FEEEARNER", "FEETYPE", "Quantity", "QuantityType", "Price", "GST", "PriceIncGST", "GSTCHARGED",
        "PRICECHARGED", "PRICEINCGSTCHARGED", "InvoiceCode", "INVOICEORDER", "AdditionalText", "Comment"
        FROM "WorkItem" ORDER BY "JobCode", "ItemDate", "ItemTime", rowid)";
    for (int run = 0; run < 3; ++run) {
        records = std::min(records, bench::timed([&] {
                               std::vector<WorkItems> items;
                               if (!ctx.file<WorkItems>().read(items, WorkItems::MatterDateKey))
                                   std::exit(1);
                               engineCount = items.size();
                           }));
        plainRecords =
            std::min(plainRecords, bench::timed([&] {
                         std::vector<WorkItems> items;
                         Stmt st = c->prepare(wholeSql);
                         sqlite3_stmt* q = st.get();
                         const auto text = [q](int i) {
                             return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, i)),
                                                      sqlite3_column_bytes(q, i));
                         };
                         const auto money = [q](int i) { return Decimal(sqlite3_column_int64(q, i), 2); };
                         while (sqlite3_step(q) == SQLITE_ROW) {
                             WorkItems& w = items.emplace_back();
                             w.zRow.id = sqlite3_column_int64(q, 0);
                             w.zRow.version = sqlite3_column_int64(q, 1);
                             w.JobCode = sqlite3_column_int(q, 2);
                             w.WORKITEMCODE = sqlite3_column_int(q, 3);
                             w.ItemType = uint8_t(sqlite3_column_int(q, 4));
                             w.ItemDate = sqlite3_column_int(q, 5);
                             w.ItemTime = sqlite3_column_int(q, 6);
                             w.FEEEARNER = text(7);
                             w.FEETYPE = text(8);
                             w.Quantity = money(9);
                             w.QuantityType = text(10);
                             w.Price = money(11);
                             w.GST = money(12);
                             w.PriceIncGST = money(13);
                             w.GSTCHARGED = money(14);
                             w.PRICECHARGED = money(15);
                             w.PRICEINCGSTCHARGED = money(16);
                             w.InvoiceCode = sqlite3_column_int(q, 17);
                             w.INVOICEORDER = sqlite3_column_int(q, 18);
                             w.AdditionalText = text(19);
                             w.Comment = text(20);
                         }
                         plainCount = items.size();
                     }));
    }

    std::printf("%lld texts (%lld characters expanded, %lld with a code that is no macro)\n", (long long)rows,
                (long long)characters, (long long)missing);
    std::printf("read and expanded %.3f s, plain SELECT %.3f s (%lld rows, %lld characters)\n", expanded, plain,
                (long long)plainRows, (long long)plainCharacters);
    bench::printRatio("macro texts read and expanded", {expanded, rows}, {plain, plainRows}, 2);
    std::printf(
        "%zu whole records through the table engine by MatterDateKey: %.3f s; %zu by one plain SELECT: %.3f s\n",
        engineCount, records, plainCount, plainRecords);
    bench::printRatio("work items read whole by the table engine", {records, static_cast<long long>(engineCount)},
                      {plainRecords, static_cast<long long>(plainCount)}, 2);
    return bench::exitCode();
}
