#pragma once

// What the synchronisation benchmarks share: the server's account, a
// server on loopback with the program's station and another program's on it,
// and the plain loop's sync-collection report.

#include <cstdio>
#include <map>
#include <memory>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include "bench/StoreControl.h"
#include "platform/Prompt.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"

namespace zarn::bench {

inline const QString kSyncUser = QStringLiteral("bench");
inline const QString kSyncPassword = QStringLiteral("bench-pass");

// What a store control's member answers, as text.
inline QString storeCall(automation::Object& c, const char* member, const QStringList& args = {})
{
    QList<automation::Value> v;
    for (const QString& a : args)
        v << automation::Value(a);
    return c.call(QString::fromLatin1(member), v).text();
}

// The sync-collection report from `token` (empty: the whole collection).
inline QByteArray syncReport(const QByteArray& token)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" + token
           + "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>";
}

// The token a sync-collection answer carries.
inline QByteArray tokenOf(const QByteArray& reply)
{
    static const QRegularExpression re(QStringLiteral("sync-token>([^<]+)<"));
    return re.match(QString::fromUtf8(reply)).captured(1).toUtf8();
}

// A multiget of `hrefs` from an address book (`card`) or a calendar, asking
// for each item's etag and data.
inline QByteArray multiget(bool card, const QStringList& hrefs)
{
    QByteArray body = card ? "<?xml version=\"1.0\" encoding=\"utf-8\"?><A:addressbook-multiget xmlns:D=\"DAV:\" "
                             "xmlns:A=\"urn:ietf:params:xml:ns:carddav\"><D:prop><D:getetag/><A:address-data/>"
                             "</D:prop>"
                           : "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-multiget xmlns:D=\"DAV:\" "
                             "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/>"
                             "</D:prop>";
    for (const QString& h : hrefs)
        body += "<D:href>" + h.toUtf8() + "</D:href>";
    return body + (card ? "</A:addressbook-multiget>" : "</C:calendar-multiget>");
}

// Answers a first run's questions Yes and lets every message pass, counting them.
class AnsweringPrompt final : public Prompt {
public:
    int message(const PromptMessage& m) override
    {
        ++byTitle[m.title];
        if (!m.customButtons.isEmpty())
            return 2; // "Skip"
        return (m.buttons & Button::Yes) ? Button::Yes : Button::Ok;
    }
    QString chooseFile(const FileChoice&) override { return {}; }
    std::map<QString, int> byTitle;
};

// A server on the benchmark's account with two stations started on it, the
// program's and another program's, their mirrors in `folder`; ready() is
// false (and why is printed) when any of it would not start.
struct SyncBenchServer {
    explicit SyncBenchServer(const QString& folder)
    {
        if (!server.running()) {
            std::printf("the calendar server did not start: %s\n", qPrintable(server.failure()));
            return;
        }
        program = startStoreControl(server.url(), kSyncUser, kSyncPassword, folder + QStringLiteral("/program"));
        other = startStoreControl(server.url(), kSyncUser, kSyncPassword, folder + QStringLiteral("/other"));
    }
    bool ready() const { return program && other; }
    QString url() const { return server.url(); }

    test::RadicaleServer server{{{kSyncUser, kSyncPassword}}};
    std::unique_ptr<automation::Object> program;
    std::unique_ptr<automation::Object> other;
};

} // namespace zarn::bench
