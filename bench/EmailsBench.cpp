// "Manage Emails" over an Inbox of 10,000 messages (100 at the tiny size,
// 30,000 at the large: ZARN_BENCH_SIZE) received in the last 85 days on an
// IMAP server on loopback: "Last 90 days" loaded through the open
// window, timed from its load call until the rows of the first screen are
// listed and until all are, beside a plain libetpan client listing the same
// period on its own connection: one UID SEARCH for the period's days and one
// UID FETCH of the items the window fetches (UID, INTERNALDATE, RFC822.SIZE
// and the header), in turns in the same run. Prints both ratios, and the
// FETCH alone for comparison.
//
//     zarn_bench_emails [messages]

#include <libetpan/libetpan.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QTableView>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "diary/emails/EditEmails.h"
#include "diary/emails/EmailRules.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "framework/net/StoreAccount.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "tests/common/LoopbackServers.h"

using namespace zarn;

namespace {

const QString kUser = QStringLiteral("bench@chambers.test"), kPassword = QStringLiteral("bench-pass");

mailimap* login(int port)
{
    mailimap* imap = mailimap_new(0, nullptr);
    if (mailimap_socket_connect(imap, "127.0.0.1", uint16_t(port)) != MAILIMAP_NO_ERROR_NON_AUTHENTICATED
        || mailimap_login(imap, kUser.toUtf8().constData(), kPassword.toUtf8().constData()) != MAILIMAP_NO_ERROR) {
        mailimap_free(imap);
        return nullptr;
    }
    return imap;
}

QByteArray message(int i)
{
    return "From: \"Sender " + QByteArray::number(i % 97) + "\" <s" + QByteArray::number(i % 97)
           + "@firm.test>\r\nTo: bench@chambers.test\r\nCc: clerk@chambers.test\r\nSubject: RE: Matter "
           + QByteArray::number(i) + " - listing and orders\r\nDate: Mon, 7 Dec 2026 09:30:00 +0000\r\nMessage-ID: <m"
           + QByteArray::number(i)
           + "@firm.test>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe orders for matter "
           + QByteArray::number(i) + " are attached in the court's portal.\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    const bench::OffscreenSettings offscreen;
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : bench::sized(10000);
    test::DovecotServer server({{kUser, kPassword}});
    if (!server.running()) {
        std::printf("the mail server did not start: %s\n", qPrintable(server.failure()));
        return 1;
    }
    mailimap* raw = login(server.port());
    if (!raw) {
        std::printf("no login to the mail server\n");
        return 1;
    }
    std::printf("delivering %d messages...\n", count);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < count; ++i) {
        const QDateTime at = now.addSecs(-qint64(85) * 86400 * (count - i) / count);
        const int offset = at.offsetFromUtc() / 60;
        mailimap_date_time* dt =
            mailimap_date_time_new(at.date().day(), at.date().month(), at.date().year(), at.time().hour(),
                                   at.time().minute(), at.time().second(), (offset / 60) * 100 + offset % 60);
        const QByteArray m = message(i);
        const int rc = mailimap_append(raw, "INBOX", nullptr, dt, m.constData(), size_t(m.size()));
        mailimap_date_time_free(dt);
        if (rc != MAILIMAP_NO_ERROR) {
            std::printf("APPEND failed\n");
            return 1;
        }
    }

    QTemporaryDir made;
    QString path = made.filePath(QStringLiteral("Emails.ZRN"));
    if (!bench::makePractice(path, PracticeSize::tiny()))
        return 1;
    SetTableNames(true, path);
    paths::ensureFolder(paths::dataFolder());
    SetTableLocation(FileHistory::table(), paths::dataFolder() + QStringLiteral("History.dat"));
    {
        ThreadContext c;
        FileHistory entry = c.file<FileHistory>().prime();
        entry.FILENAME = c.dataFile();
        entry.IMAPSERVER = QStringLiteral("127.0.0.1");
        entry.IMAPPORT = server.port();
        entry.IMAPUSER = kUser;
        if (!c.file<FileHistory>().insert(entry).isOk() || !setStoreMailPassword(c.dataFile(), kPassword)) {
            std::printf("the account could not be kept\n");
            return 1;
        }
    }
    bench::Desktop desktop;
    registerEmailWindows(desktop.tm);
    EditEmails* w = desktop.open<EditEmails>("EditEmails");
    if (!w)
        return 1;
    while (w->loading())
        QCoreApplication::processEvents();
    w->showWhat()->setCurrentIndex(3); // "Last 90 days"
    const int screen = w->view()->viewport()->height() / std::max(1, w->view()->rowHeight(0)) + 1;

    // The plain side: the period's messages by one UID SEARCH of its days,
    // then the items the window fetches of each by one UID FETCH. The window
    // searches a day wider each side, as the server's days may be another
    // zone's, and holds each message to the period itself.
    const EmailPeriod period = emailPeriod(EmailPeriodChoice::Last90, DateTime::today(), 0, 0);
    mailimap_select(raw, "INBOX");
    std::vector<uint32_t> uids;
    auto plainSearch = [&] {
        mailimap_search_key* key = mailimap_search_key_new_multiple_empty();
        for (const auto& [day, since] : {std::pair(period.from, true), std::pair(period.before, false)}) {
            if (day <= 0)
                continue;
            const QDate d = DateTime::toQDate(day).addDays(since ? -1 : 1);
            mailimap_date* date = mailimap_date_new(d.day(), d.month(), d.year());
            mailimap_search_key_multiple_add(key, since ? mailimap_search_key_new_since(date)
                                                        : mailimap_search_key_new_before(date));
        }
        clist* found = nullptr;
        const int rc = mailimap_uid_search(raw, nullptr, key, &found);
        mailimap_search_key_free(key);
        uids.clear();
        if (rc == MAILIMAP_NO_ERROR)
            for (clistiter* it = clist_begin(found); it; it = clist_next(it))
                uids.push_back(*static_cast<uint32_t*>(clist_content(it)));
        if (found)
            mailimap_search_result_free(found);
    };
    std::size_t fetched = 0;
    auto plainFetch = [&] {
        // Runs of UIDs as ranges: one line however many messages (a set of
        // singles outgrows the server's line limit at 30,000).
        std::vector<uint32_t> sorted = uids;
        std::sort(sorted.begin(), sorted.end());
        mailimap_set* set = mailimap_set_new_empty();
        for (std::size_t i = 0; i < sorted.size();) {
            std::size_t j = i;
            while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
                ++j;
            mailimap_set_add_interval(set, sorted[i], sorted[j]);
            i = j + 1;
        }
        mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_rfc822_size());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_body_peek_section(
                                                             mailimap_section_new_header()));
        clist* rows = nullptr;
        const int rc = mailimap_uid_fetch(raw, set, type, &rows);
        fetched = rc == MAILIMAP_NO_ERROR && rows ? std::size_t(clist_count(rows)) : 0;
        if (rows)
            mailimap_fetch_list_free(rows);
        mailimap_fetch_type_free(type);
        mailimap_set_free(set);
    };
    // The FETCH alone, as the yardstick was before the search was counted.
    double fetchAlone = 1e9;
    auto plain = [&] {
        plainSearch();
        const auto t0 = std::chrono::steady_clock::now();
        plainFetch();
        fetchAlone = std::min(fetchAlone, bench::seconds(std::chrono::steady_clock::now() - t0));
    };

    int listed = 0, firstRows = 0;
    // Six rounds: the fastest of three full loads swung with the machine's load.
    const bench::ListLoad t = bench::timeListLoads(
        6, plain,
        [&] {
            w->LoadEmails(false);
            while (w->model().rowCount() < screen && w->loading())
                QCoreApplication::processEvents();
            firstRows = w->model().rowCount();
        },
        [&] {
            while (w->loading())
                QCoreApplication::processEvents();
            listed = int(w->model().emails().size());
        });
    mailimap_logout(raw);
    mailimap_free(raw);
    std::printf("%d messages listed, %zu searched and fetched plainly, %d lines a screen\n", listed, fetched, screen);
    if (listed != int(fetched)) {
        std::printf("the window and the plain client listed different messages\n");
        return 1;
    }
    std::printf("plain UID SEARCH and UID FETCH: %.4f s (the FETCH alone %.4f s)\n", t.select, fetchAlone);
    std::printf("full load beside the FETCH alone: %.3g\n", t.fullLoad / fetchAlone);
    bench::printListRatios("Manage Emails", t, static_cast<long long>(fetched), firstRows, listed, 0.1, 2);
    SetTableLocation(FileHistory::table(), QString());
    return bench::exitCode();
}
