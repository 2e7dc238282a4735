// "Manage Emails" over an Inbox of 10,000 messages received in the last 85
// days on an IMAP server on loopback: "Last 90 days" loaded through the open
// window, timed from its load call until the rows of the first screen are
// listed and until all are, beside one plain libetpan UID FETCH of the same
// headers, in turns in the same run. Run by hand; prints both ratios.
//
//     zarn_bench_emails [messages]

#include <libetpan/libetpan.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QTableView>
#include <QTemporaryDir>

#include "bench/BenchDesktop.h"
#include "bench/BenchTiming.h"
#include "bench/MakePractice.h"
#include "diary/emails/EditEmails.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/FileHistory.h"
#include "framework/net/StoreAccount.h"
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
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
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

    // The plain side: the same headers by one UID FETCH (the UIDs searched untimed).
    mailimap_select(raw, "INBOX");
    mailimap_search_key* key = mailimap_search_key_new_all();
    clist* found = nullptr;
    mailimap_uid_search(raw, nullptr, key, &found);
    mailimap_search_key_free(key);
    std::vector<uint32_t> uids;
    for (clistiter* it = clist_begin(found); it; it = clist_next(it))
        uids.push_back(*static_cast<uint32_t*>(clist_content(it)));
    mailimap_search_result_free(found);
    auto plainFetch = [&] {
        mailimap_set* set = mailimap_set_new_empty();
        for (const uint32_t u : uids)
            mailimap_set_add_single(set, u);
        mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_body_peek_section(
                                                             mailimap_section_new_header()));
        clist* rows = nullptr;
        mailimap_uid_fetch(raw, set, type, &rows);
        if (rows)
            mailimap_fetch_list_free(rows);
        mailimap_fetch_type_free(type);
        mailimap_set_free(set);
    };

    int listed = 0;
    const bench::ListLoad t = bench::timeListLoads(
        3, plainFetch,
        [&] {
            w->LoadEmails(false);
            while (w->model().rowCount() < screen && w->loading())
                QCoreApplication::processEvents();
        },
        [&] {
            while (w->loading())
                QCoreApplication::processEvents();
            listed = int(w->model().emails().size());
        });
    mailimap_logout(raw);
    mailimap_free(raw);
    std::printf("%d messages listed, %zu fetched plainly, %d lines a screen\n", listed, uids.size(), screen);
    std::printf("plain UID FETCH: %.4f s\n", t.select);
    std::printf("first screen: %.4f s; full load: %.4f s\n", t.firstScreen, t.fullLoad);
    bench::printRatio("Manage Emails, first screen", t.firstScreen / t.select, 0.1);
    bench::printRatio("Manage Emails, full load", t.fullLoad / t.select, 2);
    SetTableLocation(FileHistory::table(), QString());
    return 0;
}
