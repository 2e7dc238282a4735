// One invoice of 200 time entries generated from the shipped "Invoice.dot" to
// a .doc, timed from Prepare until the saved document is closed, beside
// opening the same template and saving it unmerged as a .doc in the same
// office and run. The merge is timed twice: as the program does it (the body,
// headers and footers read in one call, the rows filled a run of cells at a
// time) and call by call (each part read on its own, each row's values put in
// one by one), so both ratios come from one run. Run by hand from build/bin
// (the templates, the catalogue and the office library are beside it).
//
//   zarn_bench_documents [time-entries]   (default 200)

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/WordControl.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/Fields.h"
#include "documents/data/DefaultTemplates.h"
#include "documents/data/DocumentGeneratorClass.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// An invoice of `entries` time entries on the practice's first matter.
int32_t invoiceOf(ThreadContext& ctx, int entries)
{
    std::optional<Matter> first;
    if (!ctx.file<Matter>().readFirst(first, Matter::CodeKey) || !first)
        return 0;
    const Matter m = *first;
    WriteTransaction tx(ctx);
    Invoice inv = ctx.file<Invoice>().prime();
    inv.JobCode = m.JobCode;
    inv.InvoiceDate = 80000;
    if (!ctx.file<Invoice>().insert(inv))
        return 0;
    for (int i = 1; i <= entries; ++i) {
        WorkItems w = ctx.file<WorkItems>().prime();
        w.JobCode = m.JobCode;
        w.ItemType = 1;
        w.ItemDate = 80000 + i / 3;
        w.QuantityType = QStringLiteral("H");
        w.Quantity = Decimal(50 + i % 7 * 25, 2);
        w.PRICECHARGED = Decimal(10000 + i, 2);
        w.GSTCHARGED = Decimal(1000, 2);
        w.PRICEINCGSTCHARGED = Decimal(11000 + i, 2);
        w.AdditionalText = QStringLiteral("Perusing and considering brief, item %1").arg(i);
        w.InvoiceCode = inv.InvoiceCode;
        w.INVOICEORDER = i;
        if (!ctx.file<WorkItems>().insert(w))
            return 0;
    }
    return tx.commit() ? inv.InvoiceCode : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("DISPLAY");
    const int entries = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    if (!bench::makePractice(path, PracticeSize::tiny()))
        return 1;
    installPricingServices(services());
    SetTableNames(true, path);
    SetTableLocation(Fields::table(), paths::databaseFolder() + QStringLiteral("Fields.dat"));
    const QString templates = dir.filePath(QStringLiteral("Templates/"));
    const QString invoiceTemplate = templates + QStringLiteral("Invoice.dot");
    int rc = 0;
    {
        ThreadContext ctx;
        const int32_t invoice = invoiceOf(ctx, entries);
        if (!invoice || !installDefaultTemplates(templates).isOk() || !QFile::exists(invoiceTemplate)) {
            std::printf("no invoice or no templates (run from build/bin)\n");
            return 1;
        }
        auto word = bench::startWordControl();
        if (!word)
            return 1;
        // A side that wrote no document did less work than it says: each run
        // must leave its file anew.
        const auto written = [](const QString& file) { return QFileInfo(file).size() > 0; };
        const QString plainFile = dir.filePath(QStringLiteral("plain.doc"));
        const QString mergedFile = dir.filePath(QStringLiteral("merged.doc"));
        bool plainSaved = true;
        long long plainDocs = 0, mergedDocs = 0;
        // The office's own cost: the template opened and saved as it is.
        const double plain = bench::best(
            3, [&] { QFile::remove(plainFile); },
            [&] {
                const bool created = word->call(QStringLiteral("CreateDoc"), {invoiceTemplate}).text() == u"1";
                word->call(QStringLiteral("SaveDoc"), {plainFile});
                word->call(QStringLiteral("CloseDoc"));
                plainSaved = plainSaved && created && written(plainFile);
                plainDocs += created && written(plainFile);
            });
        const auto mergeTime = [&](bool callByCall, long long& docs) {
            if (callByCall)
                qputenv("ZARN_OFFICE_CALL_BY_CALL", "1");
            else
                qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
            std::unique_ptr<DocumentGeneratorClass> gen;
            const double seconds = bench::best(
                3, [&] { QFile::remove(mergedFile); },
                [&] {
                    gen = std::make_unique<DocumentGeneratorClass>(ctx);
                    gen->Prepare(templates, false, true, 1);
                    gen->WPHANDLER->WORDCONTROL = std::move(word);
                    if (gen->GenerateDocument(invoiceTemplate, QStringLiteral("Invoice"), invoice, mergedFile)
                            != Level::Done
                        || !written(mergedFile))
                        rc = 1;
                    else
                        ++docs;
                    word = std::move(gen->WPHANDLER->WORDCONTROL);
                });
            qunsetenv("ZARN_OFFICE_CALL_BY_CALL");
            return seconds;
        };
        // The merge as the program does it first, right after the template's
        // own runs, and call by call last: the office stays slower after the
        // call-by-call merges, and the ratio's two sides run on an office that
        // has done nothing else.
        const double merged = mergeTime(false, mergedDocs);
        long long callByCallDocs = 0;
        const double callByCall = mergeTime(true, callByCallDocs);
        word->call(QStringLiteral("StopWord"));
        word.reset();
        std::printf("invoice of %d time entries: template saved unmerged %.2f s; merged %.2f s, ratio %.1fx "
                    "(call by call %.2f s, ratio %.1fx)\n",
                    entries, plain, merged, plain > 0 ? merged / plain : 0.0, callByCall,
                    plain > 0 ? callByCall / plain : 0.0);
        // A merge that failed made no document: it has no ratio.
        if (rc == 0 && (!plainSaved || plain <= 0))
            rc = 2;
        if (rc != 0)
            std::printf("invoice document, 200 time entries: failed (%s)\n",
                        rc == 1 ? "the merge did not finish or wrote no document" : "the template was not saved");
        else
            bench::printRatio("invoice document, 200 time entries", {merged, mergedDocs}, {plain, plainDocs}, 4);
    }
    automation::unloadUnused();
    return rc != 0 ? rc : bench::exitCode();
}
