// The first publish of a practice's contacts, tasks and matter notes into
// empty collections on a CalDAV/CardDAV server on loopback: 1,000 of each at
// the default size (the rest left out of the synchronisation on the
// benchmark's copy), each kind's first run timed from Init until Synchronise
// returns, beside a plain libcurl loop on one connection making the requests
// a client needs for the same items: a PUT with "If-None-Match: *" of each (the
// bytes the runs left on the server), then per collection one sync-collection
// report and one multiget of what was put, into collections of another user.
// Prints the ratio.
//
//     build/bin/zarn_bench_first_publish [data-file [how-many]]

#include <cstdio>
#include <cstdlib>
#include <map>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>

#include "dictionary/Connection.h"
#include "dictionary/ThreadContext.h"

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainDav.h"
#include "bench/StoreControl.h"
#include "bench/SyncBenchSetup.h"
#include "diary/sync/ContactSync.h"
#include "diary/sync/MatterSync.h"
#include "diary/sync/TaskSync.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"

using namespace zarn;
using automation::Value;
using bench::kSyncPassword;
using bench::kSyncUser;

namespace {

const QString kPlainUser = QStringLiteral("plain");
const char* const kXml = "Content-Type: application/xml; charset=utf-8";

// Leaves only the first `most` contacts, tasks and matters of the copy in
// the synchronisation (the others inactive, or gone for tasks).
bool keepFirst(ThreadContext& ctx, int most)
{
    Connection* c = ctx.connection(nullptr);
    const QByteArray n = QByteArray::number(most);
    const QByteArray statements[] = {
        R"(UPDATE "Firm" SET "Active" = 0 WHERE "ContactCode" NOT IN (SELECT "ContactCode" FROM "Firm"
               WHERE "Active" = 1 AND "ContactType" <= 1 ORDER BY "ContactCode" LIMIT )"
            + n + ")",
        R"(DELETE FROM "Tasks" WHERE "TaskCode" NOT IN (SELECT "TaskCode" FROM "Tasks" ORDER BY "TaskCode" LIMIT )" + n
            + ")",
        R"(UPDATE "Matter" SET "Active" = 0 WHERE "JobCode" NOT IN (SELECT "JobCode" FROM "Matter"
               WHERE "Active" = 1 ORDER BY "JobCode" LIMIT )"
            + n + ")"};
    bool ok = c != nullptr;
    for (const QByteArray& sql : statements)
        ok = ok && c->exec(sql) == SQLITE_OK;
    if (ok)
        return true;
    std::printf("the copy could not be cut down: %s\n", c ? qPrintable(c->lastErrorText()) : "no connection");
    return false;
}

// The items of the collections whose folder ends in `tail` (with the slash),
// as the server stores them.
std::vector<QByteArray> storedItems(const QString& storage, const QString& tail)
{
    std::vector<QByteArray> out;
    QDirIterator it(storage, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.contains(tail) || f.contains(QLatin1String("/.Radicale")))
            continue;
        if (f.mid(f.lastIndexOf(tail) + tail.size()).contains(QLatin1Char('/')))
            continue;
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            out.push_back(file.readAll());
    }
    return out;
}

struct Kind {
    const char* name; // the collection under the user
    const char* type; // Content-Type of its items
    const char* ext;  // of their names
    bool card;        // CardDAV
    std::vector<QByteArray> bodies;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir made;
    // The runs write links and stamps: a copy of a named or shared practice.
    const QString dataFile = bench::practiceFile(argc, argv, made, true);
    const int most = argc > 2 ? std::atoi(argv[2]) : bench::sized(1000);
    if (dataFile.isEmpty() || most < 1)
        return 1;
    ThreadContext ctx(dataFile);
    if (!keepFirst(ctx, most))
        return 1;
    QTemporaryDir dir;
    test::RadicaleServer radicale({{kSyncUser, kSyncPassword}, {kPlainUser, kSyncPassword}});
    if (!radicale.running()) {
        std::printf("the calendar server did not start: %s\n", qPrintable(radicale.failure()));
        return 1;
    }
    const QString url = radicale.url();
    auto station = bench::startStoreControl(url, kSyncUser, kSyncPassword, dir.filePath(QStringLiteral("program")));
    // The plain loop's own collections, made by a station of its user.
    auto plainSetup = bench::startStoreControl(url, kPlainUser, kSyncPassword, dir.filePath(QStringLiteral("plain")));
    if (!station || !plainSetup)
        return 1;

    auto answers = std::make_unique<bench::AnsweringPrompt>();
    bench::AnsweringPrompt& answered = *answers;
    std::unique_ptr<Prompt> previous = installPrompt(std::move(answers));
    automation::Object& program = *station;
    double runs = 0;
    const auto firstRun = [&](auto&& sync, const char* what) {
        const double t = bench::timed([&] {
            if (sync.Init())
                sync.Synchronise(true);
        });
        std::printf("%s: first run %.2f s\n", what, t);
        runs += t;
    };
    {
        ContactSyncClass contacts(ctx, program);
        firstRun(contacts, "contacts");
    }
    {
        TaskSyncClass tasks(ctx, program);
        firstRun(tasks, "tasks");
    }
    {
        MatterSyncClass notes(ctx, program);
        firstRun(notes, "matter notes");
    }
    installPrompt(std::move(previous));
    for (const auto& [title, n] : answered.byTitle)
        std::printf("  %d message(s) \"%s\"\n", n, qPrintable(title));

    Kind kinds[] = {{"contact", "Content-Type: text/vcard; charset=utf-8", ".vcf", true, {}},
                    {"task", "Content-Type: text/calendar; charset=utf-8", ".ics", false, {}},
                    {"note", "Content-Type: text/calendar; charset=utf-8", ".ics", false, {}}};
    std::size_t items = 0;
    for (Kind& k : kinds) {
        k.bodies = storedItems(radicale.storageFolder(), QLatin1Char('/') + kSyncUser + QLatin1Char('/')
                                                             + QLatin1String(k.name) + QLatin1Char('/'));
        std::printf("%zu %s items on the server\n", k.bodies.size(), k.name);
        items += k.bodies.size();
        if (k.bodies.size() < std::size_t(most) / 2) {
            std::printf("the first runs did not publish the %ss\n", k.name);
            return 1;
        }
    }

    // The plain side into the plain user's collections: its station made
    // them on first use.
    for (const char* kind : {"Contact", "Task", "Note"})
        plainSetup->call(QStringLiteral("InitItems"), {Value(kind), Value("")});
    bench::PlainDav plain(kPlainUser, kSyncPassword);
    const QByteArray root = url.toUtf8();
    bool failed = false;
    const double loop = bench::timed([&] {
        for (const Kind& k : kinds) {
            const QByteArray collection = root + kPlainUser.toUtf8() + "/" + k.name + "/";
            QStringList hrefs;
            for (const QByteArray& body : k.bodies) {
                const QByteArray href =
                    collection + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + k.ext;
                if (plain.request("PUT", href, body, {k.type, "If-None-Match: *"}) / 100 != 2)
                    failed = true;
                hrefs << QString::fromUtf8("/" + href.mid(root.size()));
            }
            plain.request("REPORT", collection, bench::syncReport({}), {kXml, "Depth: 0"});
            plain.request("REPORT", collection, bench::multiget(k.card, hrefs), {kXml, "Depth: 1"});
        }
    });
    if (failed) {
        std::printf("the plain loop's PUTs failed\n");
        return 1;
    }
    std::size_t plainItems = 0;
    for (const Kind& k : kinds)
        plainItems += storedItems(radicale.storageFolder(), QLatin1Char('/') + kPlainUser + QLatin1Char('/')
                                                                + QLatin1String(k.name) + QLatin1Char('/'))
                          .size();
    std::printf("first publish of %zu contacts, tasks and matter notes: %.2f s; the same PUTs, reports and multigets "
                "by plain libcurl: %.2f s\n",
                items, runs, loop);
    bench::printRatio("first publish of contacts, tasks and matter notes", {runs, static_cast<long long>(items)},
                      {loop, static_cast<long long>(plainItems)}, 1.2);
    return bench::exitCode();
}
