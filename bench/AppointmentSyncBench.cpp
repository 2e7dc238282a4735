// The first synchronisation of a diary of 1,000 appointments (series with
// removed and replaced occurrences among them) into an empty calendar on a
// CalDAV server on loopback, timed from Synchronise until it returns, beside
// the raw requests for the same items made by a plain libcurl loop: a PUT
// with "If-None-Match: *" for each, one sync-collection report and one
// multiget. Then a routine run after ten changes on each side. Run by hand;
// prints the ratio.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainDav.h"
#include "bench/StoreControl.h"
#include "bench/SyncBenchSetup.h"
#include "diary/AppointmentSourceClass.h"
#include "diary/sync/AppointmentSync.h"
#include "dictionary/Filter.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Appointment.h"
#include "dictionary/tables/AptmntExc.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tools/make-practice/DiaryMaker.h"

using namespace zarn;
using automation::Value;
using bench::storeCall;

namespace {

const QString& kUser = bench::kSyncUser;
const QString& kPassword = bench::kSyncPassword;
const QString kPlainUser = QStringLiteral("plain");

void usage()
{
    std::printf("usage: zarn_bench_appointment_sync [--appointments N]\n"
                "  N appointments of user 1 (1,000 by default) go to an empty calendar.\n"
                "  The 10,000-appointment first sync is run by hand only (the server's creates slow as\n"
                "  the calendar grows; it takes tens of minutes):\n"
                "    zarn_bench_appointment_sync --appointments 10000\n");
}

// The entry ids of the calendar's items as a station reads them.
QStringList itemIds(automation::Object& c)
{
    QStringList ids;
    if (storeCall(c, "InitItems", {"Appointment", ""}) != u"-1")
        return ids;
    for (bool more = storeCall(c, "GetFirstItem", {"Appointment"}) == u"-1"; more;
         more = storeCall(c, "GetNextItem", {"Appointment"}) == u"-1")
        ids << storeCall(c, "GetAppointmentProperty", {"EntryID"});
    return ids;
}

// The plain side: PUTs of `bodies` into the plain user's calendar, then the
// sync-collection report and a multiget of what was put.
// The loop's time and the items its multiget brought back.
bench::Side plainLoop(bench::PlainDav& plain, const QString& server, const std::vector<QByteArray>& bodies, bool create)
{
    const QByteArray collection = (server + kPlainUser + QStringLiteral("/appointment/")).toUtf8();
    static std::vector<QByteArray> hrefs;
    if (create)
        hrefs.clear();
    const double t = bench::timed([&] {
        for (size_t i = 0; i < bodies.size(); ++i) {
            if (create)
                hrefs.push_back(collection + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + ".ics");
            std::vector<const char*> headers{"Content-Type: text/calendar; charset=utf-8"};
            if (create)
                headers.push_back("If-None-Match: *");
            const long status = plain.request("PUT", hrefs[i], bodies[i], headers);
            if (status / 100 != 2)
                std::printf("plain PUT answered %ld\n", status);
        }
        plain.request("REPORT", collection,
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:sync-collection xmlns:D=\"DAV:\">"
                      "<D:sync-token></D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/>"
                      "</D:prop></D:sync-collection>",
                      {"Content-Type: application/xml; charset=utf-8", "Depth: 0"});
        QByteArray multiget = "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-multiget xmlns:D=\"DAV:\" "
                              "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/>"
                              "</D:prop>";
        const QByteArray root = server.toUtf8();
        for (size_t i = 0; i < bodies.size(); ++i)
            multiget += "<D:href>/" + hrefs[i].mid(root.size()) + "</D:href>";
        multiget += "</C:calendar-multiget>";
        plain.request("REPORT", collection, multiget, {"Content-Type: application/xml; charset=utf-8", "Depth: 1"});
    });
    return {t, plain.body().count("BEGIN:VCALENDAR")};
}

// One run of the program's synchroniser, timed from Synchronise until it returns.
double timedRun(ThreadContext& ctx, automation::Object& control, bool* complete)
{
    AppointmentSyncClass sync(ctx, control, 1);
    if (!sync.Init()) {
        *complete = false;
        return 0;
    }
    double t = bench::timed([&] { sync.Synchronise(true); });
    *complete = sync.failures() == 0;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--appointments") == 0 && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else {
            usage();
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (count < 100) {
        usage();
        return 2;
    }

    // A small practice, then user 1's diary of about `count` appointments:
    // series of every pattern with removed and replaced occurrences, and once-only ones.
    QTemporaryDir made;
    QString path = made.filePath(QStringLiteral("Bench.ZRN"));
    std::printf("making a practice with a diary of about %d appointments...\n", count);
    if (!bench::makePractice(path, PracticeSize::tiny()))
        return 1;
    DiarySize size;
    size.users = 1;
    size.years = 1;
    size.seriesPerUser = std::max(8, count * 6 / 100);
    size.oneOffsPerYear = std::max(1, count - size.seriesPerUser * 34 / 10 - 15);
    DiaryCounts diary;
    if (Status s = makeDiaries(path, size, PracticeMaker::fixedToday(), 7, &diary); !s) {
        std::printf("the diary could not be made: %s\n", qPrintable(s.message));
        return 1;
    }
    ThreadContext ctx(path);
    std::vector<Appointment> records;
    std::vector<AptmntExc> exceptions;
    if (!ctx.file<Appointment>().readAll(records, Filter::eq(QStringLiteral("USERCODE"), 1))
        || !ctx.file<AptmntExc>().readAll(exceptions)) {
        std::printf("the diary could not be read\n");
        return 1;
    }
    // A replacement goes as a change of its series' item; one on a day its
    // series does not fall on is an item of its own.
    std::map<int32_t, const Appointment*> byId;
    int series = 0;
    for (const Appointment& a : records) {
        byId[a.AppointmentId] = &a;
        series += a.FREQUENCY >= 2 && a.FREQUENCY <= 5;
    }
    std::set<int32_t> replacements;
    for (const AptmntExc& x : exceptions)
        if (x.EXCEPTIONAPPOINTMENTID && byId.count(x.APPOINTMENTID)
            && patternOccursOn(*byId[x.APPOINTMENTID], x.ExceptionDate))
            replacements.insert(x.EXCEPTIONAPPOINTMENTID);
    std::printf("user 1: %zu appointments (%d series, %zu replacements, %zu exception rows)\n", records.size(), series,
                replacements.size(), exceptions.size());

    test::RadicaleServer server({{kUser, kPassword}, {kPlainUser, kPassword}});
    if (!server.running()) {
        std::printf("the calendar server did not start: %s\n", qPrintable(server.failure()));
        return 1;
    }
    auto control = bench::startStoreControl(server.url(), kUser, kPassword, made.filePath(QStringLiteral("mirror")));
    auto other = bench::startStoreControl(server.url(), kUser, kPassword, made.filePath(QStringLiteral("other")));
    auto plainSetup =
        bench::startStoreControl(server.url(), kPlainUser, kPassword, made.filePath(QStringLiteral("plain")));
    if (!control || !other || !plainSetup)
        return 1;

    auto answers = std::make_unique<bench::AnsweringPrompt>();
    bench::AnsweringPrompt& answered = *answers;
    std::unique_ptr<Prompt> previous = installPrompt(std::move(answers));

    bool complete = false;
    std::printf("first synchronisation...\n");
    const double first = timedRun(ctx, *control, &complete);
    const QStringList ids = itemIds(*other);
    const size_t expected = records.size() - replacements.size();
    if (!complete || size_t(ids.size()) != expected) {
        std::printf("the first run did not complete: %lld items for %zu appointments\n",
                    static_cast<long long>(ids.size()), expected);
        return 1;
    }
    for (const auto& [title, n] : answered.byTitle)
        std::printf("  %d message(s) \"%s\"\n", n, qPrintable(title));

    // The same items, as the server holds them, put by the plain loop into a calendar of its own.
    std::vector<QByteArray> bodies;
    const QString itemFile = made.filePath(QStringLiteral("item.ics"));
    for (const QString& id : ids) {
        storeCall(*other, "GetItem", {"Appointment", id});
        storeCall(*other, "SaveItemToFile", {"Appointment", itemFile});
        QFile f(itemFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::printf("item %s could not be read\n", qPrintable(id));
            return 1;
        }
        bodies.push_back(f.readAll());
    }
    bench::PlainDav plain(kPlainUser, kPassword);
    std::printf("the plain loop...\n");
    const bench::Side loop = plainLoop(plain, server.url(), bodies, true);
    std::printf("first synchronisation of %zu appointments (%lld items): %.2f s; PUT, sync-collection and multiget "
                "of the same items by plain libcurl: %.2f s\n",
                records.size(), static_cast<long long>(ids.size()), first, loop.seconds);
    bench::printRatio("appointment synchronisation, first run of 1,000", {first, ids.size()}, loop, 1.2);

    // A routine run: ten appointments changed here, ten others there.
    for (int i = 0; i < 10; ++i) {
        Appointment a = records[size_t(i) * records.size() / 10];
        std::optional<Appointment> now;
        if (!ctx.file<Appointment>().fetch(now, Appointment::AppointmentKey, {a.AppointmentId}) || !now)
            continue;
        now->LOCATION = QStringLiteral("Court %1").arg(20 + i);
        if (Status s = ctx.file<Appointment>().update(*now); !s)
            std::printf("appointment %d could not be changed: %s\n", now->AppointmentId, qPrintable(s.message));
    }
    std::vector<QByteArray> changed;
    for (int i = 0; i < 10; ++i) {
        const QString id = ids[(i * ids.size()) / 10 + 1];
        storeCall(*other, "GetItem", {"Appointment", id});
        storeCall(*other, "SetAppointmentProperty", {"Location", QStringLiteral("Room %1").arg(i)});
        storeCall(*other, "SaveItem", {"Appointment"});
        changed.push_back(bodies[size_t(i)]);
    }
    answered.byTitle.clear();
    const double routine = timedRun(ctx, *control, &complete);
    const double routineLoop = plainLoop(plain, server.url(), changed, false).seconds;
    std::printf("routine run after 10 changes on each side: %.3f s%s; 10 PUTs, sync-collection and a multiget of "
                "10 by plain libcurl: %.3f s\n",
                routine, complete ? "" : " (incomplete)", routineLoop);
    for (const auto& [title, n] : answered.byTitle)
        std::printf("  %d message(s) \"%s\"\n", n, qPrintable(title));
    installPrompt(std::move(previous));
    return bench::exitCode();
}
