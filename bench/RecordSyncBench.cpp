// A routine automatic run of the contacts and the tasks: a made practice
// (default size) whose active contacts and tasks are on a loopback server
// already, 10 contacts and 10 tasks changed in the data file and 10 of each
// changed by another program; the two runs timed from their start to their
// end, beside the requests they need made by a plain libcurl loop in the same
// run (per collection one sync-collection report, one multiget of the items
// changed elsewhere, and ten PUTs over the items the run wrote, with the
// bytes the run left: the server does the same work in the same collections,
// and the next run finds nothing new). Run by hand; prints the ratio.
//
//     build/bin/zarn_bench_record_sync [data-file [how-many]]
//
// how-many publishes only the first contacts and tasks (the server takes
// minutes to index 30,000 items); the others are not linked and not read.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "bench/PlainDav.h"
#include "bench/SyncBenchSetup.h"
#include "diary/sync/ContactSync.h"
#include "diary/sync/TaskSync.h"
#include "dictionary/WriteTransaction.h"
#include "dictionary/tables/TableLastChanged.h"
#include "office-control/outlook/ContactProperties.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/VCard.h"
#include "platform/DateTime.h"
#include "platform/automation/Automation.h"

using namespace zarn;
using automation::Value;
using bench::kSyncPassword;
using bench::kSyncUser;
using bench::syncReport;
using bench::tokenOf;
namespace outlook = zarn::office::outlook;

namespace {

constexpr int kChanged = 10;

const char* const kXml = "Content-Type: application/xml; charset=utf-8";

QString folderOf(const QString& storage, const QString& tail)
{
    QDirIterator it(storage, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(tail))
            return f;
    }
    return {};
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray card(const Contact& c, const QString& uid)
{
    QList<QByteArray> lines = outlook::vcard::unfold(outlook::Item::blank(outlook::Kind::Contact, uid));
    outlook::setContactProperty(lines, QStringLiteral("FullName"), c.ContactName);
    outlook::setContactProperty(lines, QStringLiteral("BusinessAddressStreet"), c.Address1);
    outlook::setContactProperty(lines, QStringLiteral("BusinessAddressCity"), c.Suburb);
    outlook::setContactProperty(lines, QStringLiteral("BusinessTelephoneNumber"), c.Phone);
    outlook::setContactProperty(lines, QStringLiteral("Email1Address"), c.Email);
    return outlook::vcard::fold(lines);
}

QByteArray todo(const QString& text, const QString& uid)
{
    QString summary = text.left(40);
    summary.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    summary.replace(QLatin1Char(','), QStringLiteral("\\,")).replace(QLatin1Char(';'), QStringLiteral("\\;"));
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VTODO\r\nUID:" + uid.toUtf8()
           + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:General Task : " + summary.toUtf8()
           + "\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// Links records to their items, dated before the stamp, in one transaction.
template <class R>
bool link(ThreadContext& ctx, std::vector<R>& rows, const QList<QPair<int32_t, QString>>& ids)
{
    WriteTransaction tx(ctx);
    ctx.SuppressStamps = true;
    Status s = tx.status();
    for (size_t i = 0; s && i < rows.size(); ++i) {
        rows[i].OutlookEntryId = ids[qsizetype(i)].second;
        rows[i].ModifiedDate = DateTime::today() - 1;
        rows[i].ModifiedTime = 1;
        s = ctx.file<R>().update(rows[i]);
    }
    ctx.SuppressStamps = false;
    if (s)
        s = tx.commit();
    if (!s)
        std::printf("%s\n", qPrintable(s.message));
    return s.isOk();
}

void propfind(const QString& url)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-u"),
                kSyncUser + QLatin1Char(':') + kSyncPassword, QStringLiteral("-X"), QStringLiteral("PROPFIND"),
                QStringLiteral("-H"), QStringLiteral("Depth: 1"), url});
    curl.waitForFinished(-1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir made;
    const QString dataFile = bench::practiceFile(argc, argv, made, true);
    if (dataFile.isEmpty())
        return 1;
    QTemporaryDir dir;
    bench::SyncBenchServer server(dir.path());
    if (!server.ready())
        return 1;
    automation::Object* program = server.program.get();
    automation::Object* other = server.other.get();
    // Collections are made on first use.
    for (const char* kind : {"Contact", "Task"})
        program->call(QStringLiteral("InitItems"), {Value(kind), Value("")});
    const QString book = folderOf(server.server.storageFolder(), QStringLiteral("/bench/contact"));
    const QString list = folderOf(server.server.storageFolder(), QStringLiteral("/bench/task"));
    if (book.isEmpty() || list.isEmpty()) {
        std::printf("the collections' folders were not found under %s\n", qPrintable(server.server.storageFolder()));
        return 1;
    }

    // The practice's active contacts and its tasks, written into the server's
    // folders (one PUT each would take longer than the measurement) and linked.
    ThreadContext ctx(dataFile);
    std::vector<Contact> contacts;
    std::vector<Tasks> tasks;
    if (!ctx.file<Contact>().read(contacts, Contact::CodeKey, {},
                                  Filter::eq(QStringLiteral("Active"), 1)
                                      && Filter::le(QStringLiteral("ContactType"), 1))
        || !ctx.file<Tasks>().read(tasks, Tasks::TaskKey)) {
        std::printf("the practice could not be read\n");
        return 1;
    }
    if (argc > 2) {
        const size_t most = size_t(std::max(kChanged * 4, std::atoi(argv[2])));
        contacts.resize(std::min(contacts.size(), most));
        tasks.resize(std::min(tasks.size(), most));
        // The rest take no part: not active, and done.
        WriteTransaction tx(ctx);
        std::vector<Contact> rest;
        Status s = ctx.file<Contact>().read(rest, Contact::CodeKey, {},
                                            Filter::gt(QStringLiteral("ContactCode"), contacts.back().ContactCode));
        for (Contact& c : rest)
            if (s) {
                c.Active = 0;
                s = ctx.file<Contact>().update(c);
            }
        std::vector<Tasks> done;
        if (s)
            s = ctx.file<Tasks>().read(done, Tasks::TaskKey, {},
                                       Filter::gt(QStringLiteral("TaskCode"), tasks.back().TaskCode));
        for (Tasks& t : done)
            if (s)
                s = ctx.file<Tasks>().remove(t);
        if (s)
            s = tx.commit();
        if (!s) {
            std::printf("%s\n", qPrintable(s.message));
            return 1;
        }
    }
    QList<QPair<int32_t, QString>> contactIds, taskIds;
    for (const Contact& c : contacts) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!writeFile(book + QLatin1Char('/') + uid + QStringLiteral(".vcf"), card(c, uid)))
            return 1;
        contactIds.push_back({c.ContactCode, QStringLiteral("/bench/contact/%1.vcf").arg(uid)});
    }
    for (const Tasks& t : tasks) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!writeFile(list + QLatin1Char('/') + uid + QStringLiteral(".ics"), todo(t.Description, uid)))
            return 1;
        taskIds.push_back({t.TaskCode, QStringLiteral("/bench/task/%1.ics").arg(uid)});
    }
    if (!link(ctx, contacts, contactIds) || !link(ctx, tasks, taskIds)) {
        std::printf("the records could not be linked\n");
        return 1;
    }
    std::printf("%lld contacts and %lld tasks on the server; indexing and mirroring them...\n",
                static_cast<long long>(contactIds.size()), static_cast<long long>(taskIds.size()));
    propfind(server.url() + QStringLiteral("bench/contact/"));
    propfind(server.url() + QStringLiteral("bench/task/"));
    for (auto* station : {program, other})
        for (const char* kind : {"Contact", "Task"})
            station->call(QStringLiteral("InitItems"), {Value(kind), Value("")});
    // The last run ended now: what follows is the routine run's work.
    for (const char* stamp : {"Contact Sync", "Task Sync"})
        if (!SetTableLastChanged(ctx, QString::fromLatin1(stamp), DateTime::today(), false, DateTime::clockNow(),
                                 false)) {
            std::printf("the stamps could not be written\n");
            return 1;
        }
    QThread::msleep(20);

    // The plain loop's own view of the collections.
    bench::PlainDav plain(kSyncUser, kSyncPassword);
    const QByteArray base = server.url().toUtf8();
    QByteArray tokens[2];
    for (int k = 0; k < 2; ++k) {
        const QByteArray collection = base + (k == 0 ? "bench/contact/" : "bench/task/");
        plain.request("REPORT", collection, syncReport({}), {kXml, "Depth: 0"});
        tokens[k] = tokenOf(plain.body());
    }

    const int runs = 3;
    double control = 1e9, loop = 1e9;
    long long wrote = 0, plainPut = 0;
    int offset = 0;
    for (int run = 0; run < runs; ++run) {
        // Ten of each changed here, ten others changed by another program.
        QStringList theirs[2];
        for (int i = 0; i < kChanged; ++i, ++offset) {
            Contact c = contacts[size_t(offset) % contacts.size()];
            std::optional<Contact> now;
            if (ctx.file<Contact>().fetch(now, Contact::CodeKey, {c.ContactCode}) && now) {
                now->Phone = QStringLiteral("02 9555 %1").arg(offset, 4, 10, QLatin1Char('0'));
                (void)ctx.file<Contact>().update(*now);
            }
            std::optional<Tasks> t;
            if (ctx.file<Tasks>().fetch(t, Tasks::TaskKey, {tasks[size_t(offset) % tasks.size()].TaskCode}) && t) {
                t->PercentComplete = uint8_t(offset % 100);
                (void)ctx.file<Tasks>().update(*t);
            }
            const QString contactId = contactIds[(offset + contactIds.size() / 2) % contactIds.size()].second;
            const QString taskId = taskIds[(offset + taskIds.size() / 2) % taskIds.size()].second;
            other->call(QStringLiteral("GetItem"), {Value("Contact"), Value(contactId)});
            other->call(QStringLiteral("SetContactProperty"),
                        {Value("JobTitle"), Value(QStringLiteral("Run %1").arg(run))});
            other->call(QStringLiteral("SaveItem"), {Value("Contact")});
            other->call(QStringLiteral("GetItem"), {Value("Task"), Value(taskId)});
            other->call(QStringLiteral("SetTaskProperty"), {Value("PercentComplete"), Value(QString::number(run + 1))});
            other->call(QStringLiteral("SaveItem"), {Value("Task")});
            theirs[0] << contactId;
            theirs[1] << taskId;
        }
        // The items changed here as the server keeps them before the run.
        const auto serverCopy = [&](int k, int i) {
            const auto& ids = k == 0 ? contactIds : taskIds;
            const QString href = ids[i % ids.size()].second;
            QFile f((k == 0 ? book : list) + href.mid(href.lastIndexOf(QLatin1Char('/'))));
            return std::pair{href, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()};
        };
        std::vector<QByteArray> before[2];
        for (int i = offset - kChanged; i < offset; ++i)
            for (int k = 0; k < 2; ++k)
                before[k].push_back(serverCopy(k, i).second);
        // Where the time goes: each pass's share, printed after the run.
        QStringList passes;
        auto t0 = std::chrono::steady_clock::now();
        auto lines = [&](int line, const QString& text) {
            if (line != 1)
                return;
            const auto now = std::chrono::steady_clock::now();
            passes << QStringLiteral("%1 s |").arg(bench::seconds(now - t0), 0, 'f', 3) << text;
            t0 = now;
        };
        const double took = bench::timed([&] {
            ContactSyncClass c(ctx, *program);
            c.setStatusLine(lines);
            (void)c.Init();
            c.Synchronise(true);
            TaskSyncClass t(ctx, *program);
            t.setStatusLine(lines);
            (void)t.Init();
            t.Synchronise(true);
        });
        control = std::min(control, took);
        std::printf("run %d, %.3f s: %s\n", run + 1, took, qPrintable(passes.join(QLatin1Char(' '))));
        QThread::msleep(20);

        // The items the run wrote, as the server keeps them.
        std::vector<std::pair<QByteArray, QByteArray>> written[2];
        for (int i = offset - kChanged; i < offset; ++i)
            for (int k = 0; k < 2; ++k) {
                const auto [href, body] = serverCopy(k, i);
                if (body.isEmpty()) {
                    std::printf("%s is not on the server\n", qPrintable(href));
                    return 1;
                }
                wrote += body != before[k][written[k].size()];
                written[k].push_back({href.toUtf8().mid(1), body});
            }
        loop = std::min(
            loop, bench::timed([&] {
                for (int k = 0; k < 2; ++k) {
                    const QByteArray collection = base + (k == 0 ? "bench/contact/" : "bench/task/");
                    plain.request("REPORT", collection, syncReport(tokens[k]), {kXml, "Depth: 0"});
                    tokens[k] = tokenOf(plain.body());
                    plain.request("REPORT", collection, bench::multiget(k == 0, theirs[k]), {kXml, "Depth: 1"});
                    for (const auto& [href, body] : written[k])
                        plainPut += plain.request("PUT", base + href, body,
                                                  {k == 0 ? "Content-Type: text/vcard" : "Content-Type: text/calendar"})
                                        / 100
                                    == 2;
                }
            }));
    }
    // The runs did what they were for: the other program's changes are here.
    std::optional<Contact> back;
    const int32_t code = contactIds[(offset - 1 + contactIds.size() / 2) % contactIds.size()].first;
    if (!ctx.file<Contact>().fetch(back, Contact::CodeKey, {code}) || !back
        || back->Title != QStringLiteral("Run %1").arg(runs - 1)) {
        std::printf("the last run did not bring the other program's change\n");
        return 1;
    }
    std::printf("a routine run of contacts and tasks (%d changed on each side of each kind): %.3f s; the same "
                "requests by plain libcurl: %.3f s\n",
                kChanged, control, loop);
    // Each side's writes of the changed items, summed over the runs.
    bench::printRatio("synchronisation of contacts and tasks, routine run", {control, wrote}, {loop, plainPut}, 1.5);
    return bench::exitCode();
}
