// A routine automatic run of the matter notes: a store on a CalDAV server on
// loopback holding the note of every active matter of a made practice (5,000
// matters at the default size), 10 matters changed in Zarn and 10 of their
// notes changed by another program since the last run. The run is timed from
// its start (the control connecting) until it ends, beside the requests it
// needs made by a plain libcurl loop in the same run: one sync-collection
// report of the "Note" collection from the last token, one multiget of what
// it names, and the 10 PUTs. Run by hand; prints the ratio.
//
//     build/bin/zarn_bench_matter_sync [data-file]

#include <cstdio>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainDav.h"
#include "bench/SyncBenchSetup.h"
#include "diary/sync/MatterSync.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"

using namespace zarn;
using automation::Value;
using bench::kSyncPassword;
using bench::kSyncUser;
using bench::storeCall;
using bench::syncReport;
using bench::tokenOf;

namespace {

constexpr int kChanged = 10;

const char* const kXml = "Content-Type: application/xml; charset=utf-8";
const char* const kCalendar = "Content-Type: text/calendar; charset=utf-8";

QStringList hrefsOf(const QByteArray& multistatus)
{
    QStringList out;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<[A-Za-z0-9]*:?href>([^<]*)<")).globalMatch(QString::fromUtf8(multistatus));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The runs write links and stamps: a copy of a named or shared practice.
    const QString dataFile = bench::practiceFile(argc, argv, dir, true);
    if (dataFile.isEmpty())
        return 1;
    bench::SyncBenchServer server(dir.path());
    if (!server.ready())
        return 1;
    automation::Object& program = *server.program;
    automation::Object& other = *server.other;
    ThreadContext ctx(dataFile);

    // Every active matter's note on the server: a first run (no question: a
    // run before is on file).
    const auto publish = [&] {
        MatterSyncClass sync(ctx, program);
        if (!sync.Init())
            return 5;
        return sync.Synchronise(true);
    };
    if (!SetTableLastChanged(ctx, QStringLiteral("Matter Sync"), DateTime::fromYmd(2000, 1, 1), false,
                             DateTime::fromHms(9, 0), false)) {
        std::printf("the last run's stamp could not be written\n");
        return 1;
    }
    std::vector<Matter> active;
    if (!ctx.file<Matter>().read(active, Matter::CodeKey, {}, Filter::eq(QStringLiteral("Active"), 1))
        || int(active.size()) < 2 * kChanged) {
        std::printf("the practice has too few active matters\n");
        return 1;
    }
    std::printf("publishing %d active matters...\n", int(active.size()));
    const double first = bench::timed([&] { publish(); });
    std::printf("the first run: %.3f s\n", first);

    bench::PlainDav plain(kSyncUser, kSyncPassword);
    // The collection's address and its token as the loop would have kept them.
    storeCall(other, "InitItems", {"Note", ""});
    storeCall(other, "GetFirstItem", {"Note"});
    const QString someNote = storeCall(other, "GetNoteProperty", {"EntryID"});
    const QByteArray noteCollection = (server.url() + someNote.section(QLatin1Char('/'), 1, -2) + "/").toUtf8();

    const int rounds = 5;
    double zarnBest = 1e9, loopBest = 1e9;
    long long pushed = 0, plainPut = 0;
    for (int round = 0; round < rounds; ++round) {
        // The loop's token before the changes, as the control's mirror holds its own.
        if (plain.request("REPORT", noteCollection, syncReport(QByteArray()), {kXml, "Depth: 0"}) / 100 != 2) {
            std::printf("the sync report failed (%s)\n", noteCollection.constData());
            return 1;
        }
        const QByteArray token = tokenOf(plain.body());

        // 10 matters changed here, 10 other notes changed by another program.
        std::vector<Matter> mine(active.begin(), active.begin() + kChanged);
        for (Matter& m : mine) {
            std::optional<Matter> now;
            if (!ctx.file<Matter>().fetch(now, Matter::CodeKey, {m.JobCode}) || !now)
                return 1;
            now->Notes = QStringLiteral("Round %1: listed for mention.").arg(round);
            if (!ctx.file<Matter>().update(*now))
                return 1;
            m = *now;
        }
        for (int i = kChanged; i < 2 * kChanged; ++i) {
            std::optional<Matter> theirs;
            if (!ctx.file<Matter>().fetch(theirs, Matter::CodeKey, {active[size_t(i)].JobCode}) || !theirs)
                return 1;
            storeCall(other, "GetItem", {"Note", theirs->OutlookEntryId});
            storeCall(other, "SetNoteProperty", {"Categories", QStringLiteral("Round %1").arg(round)});
            storeCall(other, "SaveItem", {"Note"});
        }

        // The requests the run needs, made plainly: the report from the
        // token, a multiget of what it names, and a PUT of each changed note
        // (their texts made beforehand, as the loop has nothing to work out).
        QList<QPair<QByteArray, QByteArray>> puts;
        for (const Matter& m : mine) {
            const QByteArray url = (server.url() + m.OutlookEntryId.mid(1)).toUtf8();
            if (plain.request("GET", url, QByteArray(), {}) / 100 != 2)
                return 1;
            puts.push_back({url, plain.body()});
        }
        const double loop = bench::timed([&] {
            plain.request("REPORT", noteCollection, syncReport(token), {kXml, "Depth: 0"});
            QByteArray multiget = "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-multiget xmlns:D=\"DAV:\" "
                                  "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/>"
                                  "</D:prop>";
            for (const QString& h : hrefsOf(plain.body()))
                if (h.endsWith(QLatin1String(".ics")))
                    multiget += "<D:href>" + h.toUtf8() + "</D:href>";
            multiget += "</C:calendar-multiget>";
            plain.request("REPORT", noteCollection, multiget, {kXml, "Depth: 1"});
            for (const auto& [url, ics] : puts)
                plainPut += plain.request("PUT", url, ics, {kCalendar}) / 100 == 2;
        });

        // The automatic run of the matters, as the worker makes it.
        int result = 5;
        const double zarn = bench::timed([&] {
            std::unique_ptr<automation::Object> control =
                automation::Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"));
            if (!control)
                return;
            control->call(QStringLiteral("SetDavAccount"), {Value(server.url()), Value(kSyncUser), Value(kSyncPassword),
                                                            Value(dir.filePath(QStringLiteral("program")))});
            MatterSyncClass sync(ctx, *control);
            if (!sync.Init())
                return;
            result = sync.Synchronise(true);
        });
        if (result != 0) {
            std::printf("the run failed\n");
            return 1;
        }
        // The notes changed here that reached the server with this round's text.
        for (const auto& put : puts)
            pushed += plain.request("GET", put.first, QByteArray(), {}) / 100 == 2
                      && plain.body().contains(QStringLiteral("Round %1: listed for mention.").arg(round).toUtf8());
        zarnBest = std::min(zarnBest, zarn);
        loopBest = std::min(loopBest, loop);
    }
    std::printf("a routine run of %d matter notes (%d changed here, %d elsewhere): %.3f s; the same requests by "
                "plain libcurl: %.3f s\n",
                int(active.size()), kChanged, kChanged, zarnBest, loopBest);
    bench::printRatio("matter notes, routine run", {zarnBest, pushed}, {loopBest, plainPut}, 1.5);
    return bench::exitCode();
}
