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

#include <curl/curl.h>

#include <cstdio>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/StoreControl.h"
#include "diary/sync/MatterSync.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/TableLastChanged.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"

using namespace zarn;
using automation::Value;

namespace {

const QString kUser = QStringLiteral("bench"), kPassword = QStringLiteral("bench-pass");
constexpr int kChanged = 10;

struct Plain {
    CURL* curl = curl_easy_init();
    QByteArray body;
    ~Plain() { curl_easy_cleanup(curl); }
    long request(const char* method, const QByteArray& url, const QByteArray& data, const char* type,
                 const char* depth = nullptr)
    {
        curl_easy_reset(curl);
        body.clear();
        const QByteArray auth = (kUser + ":" + kPassword).toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_USERPWD, auth.constData());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
        if (!data.isNull()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.constData());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(data.size()));
        }
        curl_slist* h = curl_slist_append(nullptr, "Expect:");
        if (type)
            h = curl_slist_append(h, type);
        if (depth)
            h = curl_slist_append(h, depth);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, h);
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
                static_cast<QByteArray*>(out)->append(d, qsizetype(s * n));
                return s * n;
            });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK)
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(h);
        return status;
    }
};

const char* const kXml = "Content-Type: application/xml; charset=utf-8";
const char* const kCalendar = "Content-Type: text/calendar; charset=utf-8";

QByteArray syncReport(const QByteArray& token)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + token
           + "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
}

QByteArray tokenOf(const QByteArray& multistatus)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<[A-Za-z0-9]*:?sync-token>([^<]*)<")).match(QString::fromUtf8(multistatus));
    return m.captured(1).toUtf8();
}

QStringList hrefsOf(const QByteArray& multistatus)
{
    QStringList out;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<[A-Za-z0-9]*:?href>([^<]*)<")).globalMatch(QString::fromUtf8(multistatus));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QString call(automation::Object& c, const char* member, const QStringList& args = {})
{
    QList<Value> v;
    for (const QString& a : args)
        v << Value(a);
    return c.call(QString::fromLatin1(member), v).text();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString dataFile = argc > 1 ? QString::fromLocal8Bit(argv[1]) : bench::sharedPractice();
    if (dataFile.isEmpty()) {
        dataFile = dir.filePath(QStringLiteral("Practice.ZRN"));
        std::printf("making a default-size practice...\n");
        if (!bench::makePractice(dataFile, PracticeSize::standard()))
            return 1;
    } else {
        // The runs write links and stamps: a copy of the file, never the file itself.
        const QString copy = dir.filePath(QStringLiteral("Practice.ZRN"));
        if (!QFile::copy(dataFile, copy)) {
            std::printf("%s could not be copied\n", qPrintable(dataFile));
            return 1;
        }
        dataFile = copy;
    }
    test::RadicaleServer server({{kUser, kPassword}});
    if (!server.running()) {
        std::printf("the calendar server did not start: %s\n", qPrintable(server.failure()));
        return 1;
    }
    ThreadContext ctx(dataFile);
    auto program = bench::startStoreControl(server.url(), kUser, kPassword, dir.filePath(QStringLiteral("program")));
    auto other = bench::startStoreControl(server.url(), kUser, kPassword, dir.filePath(QStringLiteral("other")));
    if (!program || !other)
        return 1;

    // Every active matter's note on the server: a first run (no question: a
    // run before is on file).
    const auto publish = [&] {
        MatterSyncClass sync(ctx, *program);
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

    Plain plain;
    // The collection's address and its token as the loop would have kept them.
    call(*other, "InitItems", {"Note", ""});
    call(*other, "GetFirstItem", {"Note"});
    const QString someNote = call(*other, "GetNoteProperty", {"EntryID"});
    const QByteArray noteCollection = (server.url() + someNote.section(QLatin1Char('/'), 1, -2) + "/").toUtf8();

    const int rounds = 5;
    double zarnBest = 1e9, loopBest = 1e9;
    for (int round = 0; round < rounds; ++round) {
        // The loop's token before the changes, as the control's mirror holds its own.
        if (plain.request("REPORT", noteCollection, syncReport(QByteArray()), kXml, "Depth: 0") / 100 != 2) {
            std::printf("the sync report failed (%s)\n", noteCollection.constData());
            return 1;
        }
        const QByteArray token = tokenOf(plain.body);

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
            call(*other, "GetItem", {"Note", theirs->OutlookEntryId});
            call(*other, "SetNoteProperty", {"Categories", QStringLiteral("Round %1").arg(round)});
            call(*other, "SaveItem", {"Note"});
        }

        // The requests the run needs, made plainly: the report from the
        // token, a multiget of what it names, and a PUT of each changed note
        // (their texts made beforehand, as the loop has nothing to work out).
        QList<QPair<QByteArray, QByteArray>> puts;
        for (const Matter& m : mine) {
            const QByteArray url = (server.url() + m.OutlookEntryId.mid(1)).toUtf8();
            if (plain.request("GET", url, QByteArray(), nullptr) / 100 != 2)
                return 1;
            puts.push_back({url, plain.body});
        }
        const double loop = bench::timed([&] {
            plain.request("REPORT", noteCollection, syncReport(token), kXml, "Depth: 0");
            QByteArray multiget = "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-multiget xmlns:D=\"DAV:\" "
                                  "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/>"
                                  "</D:prop>";
            for (const QString& h : hrefsOf(plain.body))
                if (h.endsWith(QLatin1String(".ics")))
                    multiget += "<D:href>" + h.toUtf8() + "</D:href>";
            multiget += "</C:calendar-multiget>";
            plain.request("REPORT", noteCollection, multiget, kXml, "Depth: 1");
            for (const auto& [url, ics] : puts)
                plain.request("PUT", url, ics, kCalendar);
        });

        // The automatic run of the matters, as the worker makes it.
        int result = 5;
        const double zarn = bench::timed([&] {
            std::unique_ptr<automation::Object> control =
                automation::Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"));
            if (!control)
                return;
            control->call(QStringLiteral("SetDavAccount"), {Value(server.url()), Value(kUser), Value(kPassword),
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
        zarnBest = std::min(zarnBest, zarn);
        loopBest = std::min(loopBest, loop);
    }
    std::printf("a routine run of %d matter notes (%d changed here, %d elsewhere): %.3f s; the same requests by "
                "plain libcurl: %.3f s\n",
                int(active.size()), kChanged, kChanged, zarnBest, loopBest);
    bench::printRatio("matter notes, routine run", zarnBest / loopBest, 1.5);
    return 0;
}
