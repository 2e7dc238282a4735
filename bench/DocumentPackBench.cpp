// The "Fee Agreement" pack (its two documents saved by the naming rule and
// registered) for 100 matters of a made practice, timed from the start of the
// run until the last document is saved and registered, beside a plain load
// and save as .doc of the same two templates 100 times in the same office
// (started afresh between the two, so neither side pays for a restart).
// Run by hand from build/bin; prints documents per second, the ratio and the
// office's memory at the end.
//
//   zarn_bench_document_pack [matters]   (default 100)

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/WordControl.h"
#include "costing/pricing/PricingServices.h"
#include "dictionary/Services.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/Fields.h"
#include "dictionary/tables/Kit.h"
#include "dictionary/tables/System.h"
#include "documents/data/DefaultTemplates.h"
#include "documents/generator/DocumentDriver.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"
#include "tools/make-practice/PracticeMaker.h"

using namespace zarn;

namespace {

// The text of /proc/<pid>/status; empty when it is gone.
QString procStatus(const QString& pid)
{
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    return status.open(QIODevice::ReadOnly) ? QString::fromLatin1(status.readAll()) : QString();
}

// The number after `field` ("VmRSS:", "PPid:") in a status text; 0 without it.
long statusNumber(const QString& text, QLatin1String field)
{
    qsizetype at = text.indexOf(field);
    if (at < 0)
        return 0;
    at += field.size();
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    long n = 0;
    for (; at < text.size() && text.at(at).isDigit(); ++at)
        n = n * 10 + text.at(at).digitValue();
    return n;
}

// Whether the process `text` describes descends from this one.
bool startedHere(QString text)
{
    const long self = long(QCoreApplication::applicationPid());
    for (int depth = 0; depth < 64; ++depth) {
        const long parent = statusNumber(text, QLatin1String("PPid:"));
        if (parent == self)
            return true;
        if (parent <= 1)
            return false;
        text = procStatus(QString::number(parent));
    }
    return false;
}

// The resident memory of the office processes this run started (not every
// office on the machine), in MB.
long officeMegabytes()
{
    long kb = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString text = procStatus(pid);
        if (text.startsWith(QLatin1String("Name:\tsoffice")) && startedHere(text))
            kb += statusNumber(text, QLatin1String("VmRSS:"));
    }
    return kb / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("DISPLAY");
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 100;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Bench.ZRN"));
    if (!bench::makePractice(path, PracticeSize{std::max(wanted, 5), 20, 50}))
        return 1;
    installPricingServices(services());
    SetTableNames(true, path);
    SetTableLocation(Fields::table(), paths::databaseFolder() + QStringLiteral("Fields.dat"));
    const QString templates = dir.filePath(QStringLiteral("Templates/"));
    const QString documents = dir.filePath(QStringLiteral("Documents/"));
    QDir().mkpath(documents);
    AppUtility().setTemplatesFolder(templates);
    AppUtility().setDocumentsFolder(documents);
    int rc = 0;
    {
        ThreadContext ctx;
        std::vector<System> sys;
        if (!ctx.file<System>().readAll(sys) || sys.empty())
            return 1;
        sys.front().TRACKDOCUMENTS = 1;
        sys.front().DIRECTORYSAVESTRATEGY = 2;
        sys.front().DOCUMENTSAVESTRATEGY = 0;
        if (!ctx.file<System>().update(sys.front()) || !installDefaultTemplates(templates).isOk())
            return 1;
        std::vector<Matter> matters;
        if (!ctx.file<Matter>().readSome(matters, wanted, Matter::CodeKey))
            return 1;
        std::vector<int32_t> ids;
        for (const Matter& m : matters)
            ids.push_back(m.JobCode);

        auto word = bench::startWordControl();
        if (!word)
            return 1;
        const QStringList pack{templates + QStringLiteral("Fee Agreement.dot"),
                               templates + QStringLiteral("Envelope Best Address.dot")};
        long long saved = 0;
        const double plain = bench::timed([&] {
            for (std::size_t i = 0; i < ids.size(); ++i)
                for (const QString& t : pack) {
                    word->call(QStringLiteral("CreateDoc"), {t});
                    saved += word->call(QStringLiteral("SaveDoc"), {dir.filePath(QStringLiteral("plain.doc"))}).ok();
                    word->call(QStringLiteral("CloseDoc"));
                }
        });

        // The plain side's loads count towards the office's restart after some
        // hundreds of documents: the pack starts with a fresh office, as the
        // plain side did, so it is not charged a restart that side brought on.
        word->call(QStringLiteral("StopWord"), {automation::Value::boolean(true)});
        if (word->call(QStringLiteral("Start")).text() != u"1") {
            std::printf("the Word control did not start again\n");
            return 1;
        }
        DocumentDriver gen(ctx);
        gen.Prepare(templates, false, true, 1);
        gen.WPHANDLER->WORDCONTROL = std::move(word);
        std::vector<Kit> kits;
        if (!ctx.file<Kit>().read(kits, Kit::KitNameKey, {QStringLiteral("Fee Agreement")}) || kits.empty()) {
            for (const QString& t : pack)
                gen.AddPackTemplate(t, false, 0, 1);
        } else {
            gen.LoadPack(kits.front().KITCODE, true); // printing off below: copies come from the pack
            for (PackLetter& p : gen.PACKLETTERS)
                p.printCopies = 0;
        }
        std::vector<Documents> before;
        (void)ctx.file<Documents>().readAll(before);
        const double merged = bench::timed([&] {
            if (gen.GeneratePacks(QStringLiteral("Matter"), true, ids, SaveFlags::ByRule) != 0)
                rc = 1;
        });
        std::vector<Documents> registered;
        (void)ctx.file<Documents>().readAll(registered);
        const long memory = officeMegabytes();
        word = std::move(gen.WPHANDLER->WORDCONTROL);
        gen.Kill();
        word->call(QStringLiteral("StopWord"));
        word.reset();
        const double docs = double(ids.size() * std::size_t(gen.PackItemCount()));
        // A pack that failed did less work: no ratio for it.
        if (rc != 0 || double(registered.size() - before.size()) != docs) {
            std::printf("the pack failed: %zu of %.0f documents registered\n", registered.size() - before.size(), docs);
            rc = 1;
        } else {
            std::printf(
                "pack for %zu matters: %zu documents registered, %.1f documents/s (%.2f s); plain load and save "
                "%.1f documents/s (%.2f s); ratio %.1fx; office memory at the end %ld MB\n",
                ids.size(), registered.size() - before.size(), merged > 0 ? docs / merged : 0.0, merged,
                plain > 0 ? docs / plain : 0.0, plain, plain > 0 ? merged / plain : 0.0, memory);
            bench::printRatio("document pack, 100 matters",
                              {merged, static_cast<long long>(registered.size() - before.size())}, {plain, saved}, 4);
        }
    }
    automation::unloadUnused();
    return rc != 0 ? rc : bench::exitCode();
}
