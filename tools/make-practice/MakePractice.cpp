/*
 * Command-line builder of a sample practice data file. It settles the sizes from a preset plus any
 * count options. In export mode it writes the other program's export files into a folder and
 * stops. Otherwise it builds the data file under a reserved partial name with PracticeMaker, may
 * add diaries, and only then renames the file to the name asked for. It prints what was made and
 * how long it took; exit code 2 means a bad command line, 1 a failure to build or place the file.
 */
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "costing/pricing/PricingServices.h"
#include "datafile/SideFiles.h"
#include "dictionary/Services.h"
#include "platform/DateTime.h"
#include "tools/make-practice/BrevinDeskExport.h"
#include "tools/make-practice/DiaryMaker.h"
#include "tools/make-practice/PracticeMaker.h"

// make-practice [--size tiny|default|large] [--busy-ledger] [--matters N] [--contacts N] [--work-items N] [--documents N]
//               [--close-years] [--diaries N] [--today YYYY-MM-DD] [--tasks N] FILE
// make-practice --brevin-desk-export FOLDER [--matters N] [--work-items N]
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("make-practice"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds a data file holding a realistic practice."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("size"), QStringLiteral("tiny, default or large."), QStringLiteral("size"),
         QStringLiteral("default")},
        {QStringLiteral("matters"), QStringLiteral("Number of matters."), QStringLiteral("n")},
        {QStringLiteral("contacts"), QStringLiteral("Number of contacts."), QStringLiteral("n")},
        {QStringLiteral("work-items"), QStringLiteral("Number of work items."), QStringLiteral("n")},
        {QStringLiteral("documents"), QStringLiteral("Number of document register entries."), QStringLiteral("n")},
        {QStringLiteral("close-years"), QStringLiteral("Close each past financial year (to 30 June).")},
        {QStringLiteral("diaries"),
         QStringLiteral("Add the diaries of n users: ten years to today of appointments, series and exceptions."),
         QStringLiteral("n")},
        {QStringLiteral("today"), QStringLiteral("The practice's last day (default: the day it is made)."),
         QStringLiteral("yyyy-mm-dd")},
        {QStringLiteral("tasks"), QStringLiteral("Number of tasks (default: two a matter)."), QStringLiteral("n")},
        {QStringLiteral("brevin-desk-export"),
         QStringLiteral("Write the ten export files of the other practice program into the folder instead of a "
                        "data file: --matters matters, four transactions each, and --work-items work and invoice "
                        "lines."),
         QStringLiteral("folder")},
        {QStringLiteral("busy-ledger"),
         QStringLiteral("Add the busiest matter (5,000 work items, 1,000 invoices and receipts) and a bank account of "
                        "50,000 unreconciled items; the large size has them.")},
    });
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The data file to make (must not exist)."));
    parser.process(app);

    // The size option defaults to "default", so without it the standard preset is used.
    const QString sizeName = parser.value(QStringLiteral("size"));
    zarn::PracticeSize size;
    if (sizeName == QLatin1String("tiny"))
        size = zarn::PracticeSize::tiny();
    else if (sizeName == QLatin1String("default"))
        size = zarn::PracticeSize::standard();
    else if (sizeName == QLatin1String("large"))
        size = zarn::PracticeSize::large();
    else {
        std::fprintf(stderr, "make-practice: unknown size %s\n", qPrintable(sizeName));
        return 2;
    }
    // Each count option that is given overrides the preset field it points at; 0 is accepted,
    // while negatives and non-numbers exit with 2.
    const struct {
        const char* option;
        int* target;
    } counts[] = {{"matters", &size.matters},
                  {"contacts", &size.contacts},
                  {"work-items", &size.workItems},
                  {"documents", &size.documents},
                  {"tasks", &size.tasks}};
    for (const auto& c : counts) {
        if (!parser.isSet(QString::fromLatin1(c.option)))
            continue;
        bool ok = false;
        const int n = parser.value(QString::fromLatin1(c.option)).toInt(&ok);
        if (!ok || n < 0) {
            std::fprintf(stderr, "make-practice: --%s needs a number of 0 or more\n", c.option);
            return 2;
        }
        *c.target = n;
    }
    // The flag can only turn the busy ledger on; a preset that already has it keeps it.
    if (parser.isSet(QStringLiteral("busy-ledger")))
        size.busyLedger = true;
    // 0 stands for no --today: setToday receives 0, and the diaries fall back to the current date.
    int32_t today = 0;
    if (parser.isSet(QStringLiteral("today"))) {
        today = zarn::DateTime::fromQDate(QDate::fromString(parser.value(QStringLiteral("today")), Qt::ISODate));
        if (today == zarn::DateTime::kNoDate) {
            std::fprintf(stderr, "make-practice: --today needs a date as yyyy-mm-dd\n");
            return 2;
        }
    }
    // Export mode needs no FILE and returns before any data file is checked or made. It uses four
    // transactions per matter, the work-item count as lines, and the export's default seed;
    // --matters 100 gives 400 transactions.
    if (parser.isSet(QStringLiteral("brevin-desk-export"))) {
        const zarn::BrevinDeskExportSize exportSize{.matters = size.matters,
                                                    .transactions = size.matters * 4,
                                                    .lines = size.workItems};
        if (const zarn::Status s =
                zarn::writeBrevinDeskExport(parser.value(QStringLiteral("brevin-desk-export")), exportSize);
            !s) {
            std::fprintf(stderr, "make-practice: %s\n", qPrintable(s.message));
            return 1;
        }
        return 0;
    }
    // showHelp prints the help and exits with code 2 when FILE is missing or given twice.
    if (parser.positionalArguments().size() != 1) {
        parser.showHelp(2);
    }
    // Matters need two contacts, so with --matters 0 any contact count is accepted.
    if (size.matters > 0 && size.contacts < 2) {
        std::fprintf(stderr, "make-practice: matters need at least 2 contacts\n");
        return 2;
    }

    zarn::installPricingServices(zarn::services());
    QString target = QFileInfo(parser.positionalArguments().front()).absoluteFilePath();
    // .ZRN is added unless the name already ends in it, in any case: "practice" becomes
    // practice.ZRN, while practice.zrn is kept as it is.
    if (target.right(4).toUpper() != QLatin1String(".ZRN"))
        target += QStringLiteral(".ZRN");
    // The run is refused if the target or a side file beside it exists, so nothing already there
    // is overwritten.
    if (QFileInfo::exists(target) || !zarn::sideFileBeside(target).isEmpty()) {
        std::fprintf(stderr, "make-practice: %s or its -wal or -shm exists already\n", qPrintable(target));
        return 1;
    }

    // The practice is built under a partial name and renamed at the end, so a
    // run that is killed never leaves a half-made file under the name asked
    // for; the next run removes what a killed one left.
    zarn::removeStalePartialFiles(QFileInfo(target).absolutePath(), target);
    QString path;
    {
        // The temporary file only reserves a unique name: it is closed and removed when `reserve`
        // leaves scope, and the practice is built at that name plus .ZRN.
        QTemporaryFile reserve(zarn::partialFileTemplate(target));
        if (!reserve.open()) {
            std::fprintf(stderr, "make-practice: %s: %s\n", qPrintable(target), qPrintable(reserve.errorString()));
            return 1;
        }
        path = reserve.fileName() + QStringLiteral(".ZRN");
    }
    QElapsedTimer timer;
    timer.start();
    zarn::PracticeMaker maker(size);
    maker.setCloseYears(parser.isSet(QStringLiteral("close-years")));
    maker.setToday(today);
    const zarn::Status s = maker.build(path);
    if (!s) {
        std::fprintf(stderr, "make-practice: %s: %s\n", qPrintable(s.title), qPrintable(s.message));
        return 1;
    }
    // Diaries are added to the partial file before the rename. A failure there removes the partial
    // file with its side files, so the target never appears.
    zarn::DiaryCounts diaries;
    if (parser.isSet(QStringLiteral("diaries"))) {
        zarn::DiarySize diarySize;
        // The user count is not checked: text that is not a number gives 0 users and no diaries.
        diarySize.users = parser.value(QStringLiteral("diaries")).toInt();
        // The diaries share the practice's last day, or today when none was given, and use
        // PracticeMaker's default seed.
        if (const zarn::Status d = zarn::makeDiaries(path, diarySize, today ? today : zarn::DateTime::today(),
                                                     zarn::PracticeMaker::kDefaultSeed, &diaries);
            !d) {
            zarn::removeWithSideFiles(path);
            std::fprintf(stderr, "make-practice: %s: %s\n", qPrintable(d.title), qPrintable(d.message));
            return 1;
        }
        std::printf("diaries: %lld appointments, %lld series, %lld exceptions\n",
                    static_cast<long long>(diaries.appointments), static_cast<long long>(diaries.series),
                    static_cast<long long>(diaries.exceptions));
    }
    // The rename moves only the main file, so it is refused while a side file remains beside the
    // partial one. On refusal or failure the partial file is removed.
    if (!zarn::sideFileBeside(path).isEmpty() || !QFile::rename(path, target)) {
        zarn::removeWithSideFiles(path);
        std::fprintf(stderr, "make-practice: %s could not be moved into place\n", qPrintable(target));
        return 1;
    }
    path = target;
    // The counts printed here are PracticeMaker's; the diaries' counts were printed above.
    const zarn::PracticeCounts& n = maker.counts();
    std::printf("%s: %lld matters, %lld contacts, %lld work items, %lld appointments, %lld tasks, %lld documents, "
                "%lld journal entries, %lld payments, %lld invoices, %lld receipts, %lld years closed in %.1f s\n",
                qPrintable(path), static_cast<long long>(n.matters), static_cast<long long>(n.contacts),
                static_cast<long long>(n.workItems), static_cast<long long>(n.appointments),
                static_cast<long long>(n.tasks), static_cast<long long>(n.documents),
                static_cast<long long>(n.journals), static_cast<long long>(n.payments),
                static_cast<long long>(n.invoices), static_cast<long long>(n.receipts),
                static_cast<long long>(n.closes), timer.elapsed() / 1000.0);
    return 0;
}
