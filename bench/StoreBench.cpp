// The store control over a calendar of 1,000 appointments on a CalDAV server
// on loopback: InitItems on an empty mirror (one sync report and one multiget)
// and a walk of every item with GetFirstItem/GetNextItem, beside the same two
// requests made by a plain libcurl loop. Run by hand; prints the ratio.

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include "bench/BenchTiming.h"
#include "bench/PlainDav.h"
#include "bench/StoreControl.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"

using namespace zarn;
using automation::Value;

namespace {

// One account is given to the loopback server, and both the store control and the plain client use
// it.
const QString kUser = QStringLiteral("bench"), kPassword = QStringLiteral("bench-pass");
// Header sent with every PUT and REPORT below.
const char* const kXml = "Content-Type: application/xml; charset=utf-8";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first argument overrides the appointment count.
    const int count = argc > 1 ? std::atoi(argv[1]) : bench::sized(1000);
    test::RadicaleServer server({{kUser, kPassword}});
    if (!server.running()) {
        std::printf("the calendar server did not start: %s\n", qPrintable(server.failure()));
        return 1;
    }
    QTemporaryDir dir;
    // Starts one control to confirm it runs at all; each timed run below replaces it with a new
    // one.
    auto store = bench::startStoreControl(server.url(), kUser, kPassword, dir.filePath(QStringLiteral("setup")));
    if (!store)
        return 1;
    // The appointments, as another program would have put them there.
    bench::PlainDav plain(kUser, kPassword);
    std::printf("putting %d appointments...\n", count);
    QStringList hrefs;
    for (int i = 0; i < count; ++i) {
        // A fresh UUID per appointment keeps every href and UID unique.
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The start date's MMDD is 101 + (i % 11) * 100 + i % 28, padded to four digits: i = 13
        // gives 314, so "0314". The month stays in 1 to 11 and the day in 1 to 28.
        const QByteArray ics =
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8()
            + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:2026"
            + QByteArray::number(101 + (i % 11) * 100 + i % 28).rightJustified(4, '0') + "T090000\r\nDTEND:2026"
            + QByteArray::number(101 + (i % 11) * 100 + i % 28).rightJustified(4, '0') + "T100000\r\nSUMMARY:Mention "
            + QByteArray::number(i) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const QString href = QStringLiteral("/bench/appointment/%1.ics").arg(uid);
        // The href's leading slash is dropped before joining it to the server URL. Any status
        // outside 2xx aborts the run.
        if (plain.request("PUT", (server.url() + href.mid(1)).toUtf8(), ics, {kXml}) / 100 != 2) {
            std::printf("PUT failed\n");
            return 1;
        }
        hrefs << href;
    }

    const QByteArray collection = (server.url() + QStringLiteral("bench/appointment/")).toUtf8();
    // An empty sync-token asks for the whole collection, and the report asks only for etags.
    const QByteArray report = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:sync-collection xmlns:D=\"DAV:\">"
                              "<D:sync-token></D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/>"
                              "</D:prop></D:sync-collection>";
    // The multiget names every href that was put, so one request fetches all appointments.
    QByteArray multiget = "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-multiget xmlns:D=\"DAV:\" "
                          "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/></D:prop>";
    for (const QString& h : hrefs)
        multiget += "<D:href>" + h.toUtf8() + "</D:href>";
    multiget += "</C:calendar-multiget>";

    int mirror = 0;
    int walked = 0;
    const int runs = 5;
    const double control = bench::best(
        runs,
        [&] {
            // A new mirror each run, so every item comes from the server.
            store = automation::Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"));
            // ++mirror gives each run its own folder (mirror1, mirror2, ...), so nothing is reused
            // from an earlier run.
            store->call(QStringLiteral("SetDavAccount"),
                        {Value(server.url()), Value(kUser), Value(kPassword),
                         Value(dir.filePath(QStringLiteral("mirror%1").arg(++mirror)))});
            store->call(QStringLiteral("StartOutlook"));
        },
        [&] {
            store->call(QStringLiteral("InitItems"), {Value("Appointment"), Value("")});
            walked = 0;
            // The walk goes on while GetFirstItem or GetNextItem answers "-1". walked counts those
            // answers, so an empty calendar leaves it at 0.
            for (bool more = store->call(QStringLiteral("GetFirstItem"), {Value("Appointment")}).text() == u"-1"; more;
                 more = store->call(QStringLiteral("GetNextItem"), {Value("Appointment")}).text() == u"-1")
                ++walked;
        });
    qsizetype bytes = 0;
    const double loop = bench::best(
        runs, [] {},
        [&] {
            plain.request("REPORT", collection, report, {kXml, "Depth: 0"});
            plain.request("REPORT", collection, multiget, {kXml, "Depth: 1"});
            // Only the last multiget's body is kept, so bytes reflects a single run.
            bytes = plain.body().size();
        });
    // The appointments the last multiget brought.
    const long long fetched = plain.body().count("BEGIN:VCALENDAR");
    // The ratio is printed only when the walk met every appointment that was put.
    if (walked != count) {
        std::printf("the walk met %d of %d appointments\n", walked, count);
        return 1;
    }
    std::printf("InitItems and a walk of %d appointments: %.3f s; the same requests by plain libcurl: %.3f s "
                "(%lld bytes)\n",
                count, control, loop, static_cast<long long>(bytes));
    // Pairs the control's time with the items it walked and the loop's time with the items it
    // fetched, with 1.5 as the bound passed to printRatio.
    bench::printRatio("store control, 1,000 appointments", {control, walked}, {loop, fetched}, 1.5);
    return bench::exitCode();
}
