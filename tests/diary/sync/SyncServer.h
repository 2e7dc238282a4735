#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"

namespace zarn {
class ThreadContext;
}

namespace zarn::test {

class TempDataFile;

// The account every synchronisation test signs on to the server with. The
// password is the test process's own (handed to the processes it starts), so
// a server another test process started never takes this one's requests.
inline QString syncPassword()
{
    static const QString password = [] {
        static const char name[] = "ZARN_TEST_SYNC_PASSWORD";
        QString p = qEnvironmentVariable(name);
        if (p.isEmpty()) {
            p = QStringLiteral("0ther-Pa55-") + QString::number(QRandomGenerator::system()->generate64(), 36);
            qputenv(name, p.toUtf8());
        }
        return p;
    }();
    return password;
}
inline const QString kSyncUser = QStringLiteral("ann");
inline const QString kSyncPassword = syncPassword();

// What a store control's member answers, as text.
QString storeCall(automation::Object& control, const QString& member, const QStringList& args = {});

// A store control (a station: the program's, or another calendar program's)
// signed on to `url`, its mirror kept at `mirrorPath`.
std::unique_ptr<automation::Object> storeStation(const QString& url, const QString& mirrorPath);

// A server of its own that can go away in the middle of a run and come back.
class RestartableRadicale : public RadicaleServer {
public:
    RestartableRadicale() : RadicaleServer({{kSyncUser, kSyncPassword}}) {}
    bool restart() { return start(); }
};

// A run asks whether to try the server again until it is told no: asked
// unexpectedly, the question still fails the test, and the run ends.
inline void answerTryAgain()
{
    prompts().answerUnexpected(QStringLiteral("initiate Outlook"), Button::No);
}

// One server for a whole suite (started before its first test), and
// stations on it whose mirrors live in the test's own folder.
class SyncServerSuite : public ::testing::Test {
protected:
    SyncServerSuite() { answerTryAgain(); }
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    std::unique_ptr<automation::Object> station(const QString& mirror) { return station(server->url(), mirror); }
    std::unique_ptr<automation::Object> station(const QString& url, const QString& mirror)
    {
        return storeStation(url, m_dir.filePath(mirror));
    }
    // Points a station at another server, its store kept, and starts it.
    void repoint(automation::Object& control, const QString& url, const QString& mirror);
    static QString call(automation::Object& control, const QString& member, const QStringList& args = {})
    {
        return storeCall(control, member, args);
    }

    static RadicaleServer* server;
    QTemporaryDir m_dir;
};

// Sets texts of a stored row in plain SQL, as an older program left them
// (with trailing blanks, which the engine no longer writes): `sql` is an
// UPDATE taking `texts` as ?1, ?2 ... and the row's key after them.
void writeAsOlderProgram(const QString& dataFile, const char* sql, const QStringList& texts, int64_t key);

// The data file's account on the server as "Configure File" keeps it (its
// row in the file history and its password), so the program's own runs
// reach `url`; the file history's location is restored when it goes.
class SyncAccount {
public:
    SyncAccount(const TempDataFile& file, ThreadContext& ctx, const QString& url);
    ~SyncAccount();
    SyncAccount(const SyncAccount&) = delete;
    SyncAccount& operator=(const SyncAccount&) = delete;
};

} // namespace zarn::test
