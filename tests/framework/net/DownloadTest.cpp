/*
 * Exercises Download, DownloadFile, FetchUrl and DownloadProgress against a local HTTP test server
 * with fixed resources, writing into a temporary folder. The cases send whole, empty, missing,
 * cut-short, stalled, slow and bursting responses, and then check the result level, the target
 * file's contents, whether any other file was left behind, and the messages recorded by the prompt
 * recorder. Some tests install the "Retrieving File" window and poll the top-level widgets with a
 * timer, either to read its figures or to press Cancel. Those tests reset the transfer monitor
 * factory afterwards, so later tests run without a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "framework/net/Download.h"
#include "framework/net/TransferWindows.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/net/TestServers.h"

namespace zarn {
namespace {

using test::HttpTestServer;

// Produces repeating a..z bytes, giving predictable content of any length to compare against.
QByteArray bytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char('a' + i % 26);
    return b;
}

// A file that cannot be opened reads as "<missing>", so a missing file never equals an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class DownloadTest : public testing::Test {
protected:
    // Bypasses any proxy set in the environment so requests reach the local server directly.
    static void SetUpTestSuite() { qputenv("NO_PROXY", "*"); }

    // /drop declares 10000 bytes but sends 3000. /stall sends 5000 of a declared 100000 and keeps
    // the connection open. /big sends 12000 bytes, and /empty sends an empty body.
    DownloadTest()
        : m_server({{QStringLiteral("/files/list.txt"), {.body = "template list"}},
                    {QStringLiteral("/get/report%20v2.pdf"), {.body = "%PDF"}},
                    {QStringLiteral("/empty"), {.body = {}}},
                    {QStringLiteral("/drop"), {.body = bytes(3000), .declaredLength = 10000}},
                    {QStringLiteral("/stall"), {.body = bytes(5000), .declaredLength = 100000, .holdOpen = true}},
                    {QStringLiteral("/big"), {.body = bytes(12000)}}})
    {}

    // The names in a folder, temporary files included.
    static QStringList namesIn(const QString& folder)
    {
        // Hidden and system entries are listed too, so a temporary partial file would show up.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    HttpTestServer m_server;
    QTemporaryDir m_dir;
};

TEST_F(DownloadTest, OnlyAWholeSuccessfulResourceReplacesTheTarget)
{
    struct Case {
        const char* path;
        Level level;
        QByteArray content;  // of the target afterwards
        const char* message; // null: none
    };
    const Case cases[] = {
        {"/files/list.txt", Level::Done, "template list", nullptr},
        {"/empty", Level::Done, "", nullptr},
        {"/missing", Level::Failed, "old", "Download failed : HTTP status 404"},
        {"/drop", Level::Failed, "old", "Download failed : "},
    };
    // Before each case the target is rewritten to "old", so a failed download is seen to leave it
    // as it was.
    const QString target = m_dir.filePath(QStringLiteral("Templates.lst"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::prompts().clear();
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        std::vector<int> bar;

        // The sink records every percent the download reports.
        EXPECT_EQ(DownloadFile(m_server.url(QString::fromLatin1(c.path)), target, 0, [&](int p) { bar.push_back(p); }),
                  c.level);
        EXPECT_EQ(readAll(target), c.content);
        // The target is the only file in the folder afterwards, with or without success.
        EXPECT_EQ(namesIn(m_dir.path()), QStringList{QStringLiteral("Templates.lst")});
        if (c.message) {
            ASSERT_EQ(test::prompts().messages().size(), 1u);
            EXPECT_TRUE(test::prompts().messages()[0].text.startsWith(QLatin1String(c.message)))
                << test::prompts().messages()[0].text.toStdString();
        } else {
            EXPECT_TRUE(test::prompts().messages().empty());
            // A whole download ends at 100 percent, and an empty body ends at 0.
            EXPECT_EQ(bar.back(), c.content.isEmpty() ? 0 : 100);
        }
    }
    // The server must have received the client's user agent header.
    EXPECT_TRUE(m_server.userAgents().contains(QStringLiteral("Zarn Agent")));
}

// With a blank target, the name comes from the URL path with its query and fragment dropped and
// its escapes decoded. A second download of list.txt gets "list (2).txt" instead of overwriting
// the first.
TEST_F(DownloadTest, BlankTargetTakesACleanNameAndNeverOverwrites)
{
    struct Case {
        const char* path;
        const char* saved;
    };
    const Case cases[] = {
        {"/files/list.txt", "list.txt"},
        {"/files/list.txt?session=7#top", "list (2).txt"},
        {"/get/report%20v2.pdf", "report v2.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Download d(m_server.url(QString::fromLatin1(c.path)), QString());
        d.setProgressSink([](int) {});
        ASSERT_EQ(d.run(), Level::Done);
        EXPECT_EQ(d.savedPath(), downloadFolder() + QString::fromUtf8(c.saved));
    }
    EXPECT_EQ(readAll(downloadFolder() + QStringLiteral("list.txt")), QByteArray("template list"));
    EXPECT_EQ(readAll(downloadFolder() + QStringLiteral("list (2).txt")), QByteArray("template list"));
}

TEST_F(DownloadTest, CancelLeavesNoFile)
{
    const QString target = m_dir.filePath(QStringLiteral("big.bin"));
    Download d(m_server.url(QStringLiteral("/stall")), target);
    // The stalled resource announces 100000 bytes, so the first bytes to arrive give a percent
    // above 0.
    d.setExpectedSize(100000);
    // Cancels on the first progress above 0, while the server is still holding the connection
    // open.
    d.setProgressSink([&](int percent) {
        if (percent > 0)
            d.cancel();
    });

    EXPECT_EQ(d.run(), Level::Failed);
    EXPECT_TRUE(namesIn(m_dir.path()).isEmpty());
    // Cancelling ends the download with Failed but shows no message.
    EXPECT_TRUE(test::prompts().messages().empty());
}

TEST_F(DownloadTest, CancelInTheRetrievingFileWindow)
{
    installTransferWindows();
    const QString target = m_dir.filePath(QStringLiteral("big.bin"));
    QString status;
    // Presses "Cancel" once part of the file has arrived.
    QTimer presser;
    // Polls every 20 ms and presses Cancel only after the window's "Downloading" label has been
    // seen, so the cancel comes from the window itself.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowTitle() != QLatin1String("Retrieving File"))
                continue;
            const auto labels = w->findChildren<QLabel*>();
            for (QLabel* l : labels)
                if (l->text() == QLatin1String("Downloading"))
                    status = l->text();
            if (!status.isEmpty())
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("Cancel"))
                        b->click();
        }
    });
    presser.start(20);

    const Level l = DownloadFile(m_server.url(QStringLiteral("/stall")), target, 100000);
    // Clears the window factory so that later tests run without windows.
    installTransferMonitorFactory({});

    EXPECT_EQ(l, Level::Failed);
    EXPECT_EQ(status, QStringLiteral("Downloading"));
    EXPECT_TRUE(namesIn(m_dir.path()).isEmpty());
}

TEST_F(DownloadTest, StalledDownloadEndsWithAMessageWithOrWithoutAWindow)
{
    const QString target = m_dir.filePath(QStringLiteral("big.bin"));
    for (const bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "window" : "no window");
        test::prompts().clear();
        if (withWindow)
            installTransferWindows();
        bool windowShown = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                windowShown |= w->isVisible() && w->windowTitle() == QLatin1String("Retrieving File");
        });
        watcher.start(20);

        // The server sends part of the file and then nothing more.
        Download d(m_server.url(QStringLiteral("/stall")), target);
        d.setExpectedSize(100000);
        // One second of too little data is enough to end the stalled download.
        d.setStallSeconds(1);
        const Level l = d.run();
        installTransferMonitorFactory({});

        EXPECT_EQ(l, Level::Failed);
        // The window appears only when windows are installed, and the same message shows in both
        // cases.
        EXPECT_EQ(windowShown, withWindow);
        ASSERT_EQ(test::prompts().messages().size(), 1u);
        EXPECT_EQ(test::prompts().messages()[0].text,
                  QStringLiteral("Download failed : less than 1 Kb a second arrived from the server for 1 second"));
        EXPECT_TRUE(namesIn(m_dir.path()).isEmpty());
    }
}

// The stall rule is on the average over the stall time: bursts between
// silences do not keep a download alive. A time bound ends one that keeps
// above the rule but is not whole in time.
TEST_F(DownloadTest, SlowOnAverageOrPastItsTimeBoundEndsWithAMessage)
{
    // /bursts sends 8000 bytes every 5000 ms, which leaves gaps longer than the 2-second stall
    // time. /steady sends 3 bytes every 2 ms, about 1500 bytes a second, which passes the stall
    // rule, but its 6000 bytes take about 4 seconds, past the 1-second bound.
    HttpTestServer slow({{QStringLiteral("/bursts"), {.body = bytes(40000), .trickleMs = 5000, .burstBytes = 8000}},
                         {QStringLiteral("/steady"), {.body = bytes(6000), .trickleMs = 2, .burstBytes = 3}}});
    struct Case {
        const char* path;
        int stallSeconds;
        int limitSeconds;
        const char* message;
    };
    const Case cases[] = {
        {"/bursts", 2, 0, "Download failed : less than 1 Kb a second arrived from the server for 2 seconds"},
        {"/steady", kDownloadStallSeconds, 1, "Download failed : it did not arrive whole within 1 second"},
    };
    const QString target = m_dir.filePath(QStringLiteral("slow.bin"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::prompts().clear();
        Download d(slow.url(QString::fromLatin1(c.path)), target);
        // An announced size far above the body keeps both downloads unfinished when they end.
        d.setExpectedSize(1000000);
        d.setStallSeconds(c.stallSeconds);
        d.setTimeLimitSeconds(c.limitSeconds);
        EXPECT_EQ(d.run(), Level::Failed);
        EXPECT_EQ(test::prompts().shown(), QStringList{u'|' + QString::fromLatin1(c.message)});
        EXPECT_TRUE(namesIn(m_dir.path()).isEmpty());
    }
}

TEST_F(DownloadTest, NoConnectionIsNotAvailable)
{
    // The port was free a moment ago and nothing listens on it now, so the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    struct Case {
        QString address;
        const char* message; // null: none
    };
    const Case cases[] = {
        {QString(), nullptr},
        {QStringLiteral("http://127.0.0.1:%1/list.txt").arg(port), "Unable to connect to file : 7"},
        {QStringLiteral("file:///etc/hostname"), "Unable to connect to file : 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        test::prompts().clear();
        // Every case gives NotAvailable and creates no file; an empty address shows no message.
        EXPECT_EQ(DownloadFile(c.address, m_dir.filePath(QStringLiteral("x")), 0, [](int) {}), Level::NotAvailable);
        if (c.message) {
            ASSERT_EQ(test::prompts().messages().size(), 1u);
            EXPECT_EQ(test::prompts().messages()[0].text, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(test::prompts().messages().empty());
        }
        EXPECT_TRUE(namesIn(m_dir.path()).isEmpty());
    }
}

// While a resource trickles in, "Retrieving File" never says it is done: a
// size the server announces gives the share that arrived; with none, only
// the bytes that arrived show, and the bar runs without a share.
TEST_F(DownloadTest, RetrievingFileSaysDoneOnlyOnceTheWholeResourceArrived)
{
    // 6144 bytes arrive in four bursts of 1536, one every 300 ms. /unsized sends no length header.
    HttpTestServer slow(
        {{QStringLiteral("/sized"), {.body = bytes(6144), .trickleMs = 300, .burstBytes = 1536}},
         {QStringLiteral("/unsized"), {.body = bytes(6144), .trickleMs = 300, .burstBytes = 1536, .noLength = true}}});
    struct Case {
        const char* path;
        const char* part; // "bytes|done|bar maximum" while part has arrived
    };
    const Case cases[] = {
        {"/sized", "^[1-5]/6 Kb\\|( 25| 50| 75)%\\|100$"},
        {"/unsized", "^[1-5] Kb\\|\\|0$"},
    };
    installTransferWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QStringList seen; // "bytes|done|bar maximum" as the window showed them
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->windowTitle() != QLatin1String("Retrieving File"))
                    continue;
                QString figures[2];
                for (QLabel* l : w->findChildren<QLabel*>()) {
                    // Each figure is read from the buddy of its caption label.
                    const auto* shown = qobject_cast<QLabel*>(l->buddy());
                    if (l->text() == QLatin1String("Received:") && shown)
                        figures[0] = shown->text();
                    else if (l->text() == QLatin1String("Done:") && shown)
                        figures[1] = shown->text();
                }
                const QProgressBar* bar = w->findChild<QProgressBar*>();
                const QString now = figures[0] + u'|' + figures[1] + u'|' + QString::number(bar ? bar->maximum() : -1);
                // A state is recorded only when it differs from the last one, so seen lists each
                // change once.
                if (seen.isEmpty() || seen.back() != now)
                    seen << now;
            }
        });
        watcher.start(10);
        const QString target = m_dir.filePath(QStringLiteral("Templates.lst"));
        EXPECT_EQ(DownloadFile(slow.url(QString::fromLatin1(c.path)), target), Level::Done);
        watcher.stop();
        EXPECT_EQ(readAll(target), bytes(6144));
        EXPECT_TRUE(seen.indexOf(QRegularExpression(QString::fromLatin1(c.part))) >= 0)
            << seen.join(u'\n').toStdString();
        for (const QString& s : seen) {
            // Any state that shows 100% must have all 6 of 6 Kb, so the window never reports done
            // early.
            if (s.section(u'|', 1, 1) == u"100%") {
                EXPECT_EQ(s, QStringLiteral("6/6 Kb|100%|100")) << seen.join(u'\n').toStdString();
            }
        }
    }
    installTransferMonitorFactory({});
}

TEST(DownloadProgressTest, FiguresNeverDivideByZero)
{
    struct Case {
        DownloadProgress p;
        int percent;
        const char* bytes;
        const char* speed;
        const char* percentText;
    };
    // The cases include an empty size and a zero elapsed time. When more arrives than expected,
    // the shown total rises to 20/20 Kb and the percent stops at 100. The percent text is padded
    // to three digits, as in " 50%".
    const Case cases[] = {
        {{.received = 0, .expected = 0, .elapsed = 0}, 0, "0 Kb", "0k/s", ""},
        // No size known: what arrived, never a share of it.
        {{.received = 25600, .expected = 0, .elapsed = 0}, 0, "25 Kb", "0k/s", ""},
        {{.received = 5120, .expected = 10240, .elapsed = 100}, 50, "5/10 Kb", "5k/s", " 50%"},
        {{.received = 20480, .expected = 10240, .elapsed = 50}, 100, "20/20 Kb", "41k/s", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.p.percent(), c.percent);
        EXPECT_EQ(c.p.bytesText(), QLatin1String(c.bytes));
        EXPECT_EQ(c.p.speedText(), QLatin1String(c.speed));
        EXPECT_EQ(c.p.percentText(), QLatin1String(c.percentText));
    }
}

TEST_F(DownloadTest, FetchUrlTakesOnlyAWholeShortResource)
{
    struct Case {
        QString address;
        Level level;
        QString text;
    };
    // An empty address is Done and leaves the text untouched. A 404, the 12000-byte /big and the
    // cut-short /drop all fail and also leave it untouched.
    const Case cases[] = {
        {m_server.url(QStringLiteral("/files/list.txt")), Level::Done, QStringLiteral("template list")},
        {QString(), Level::Done, QStringLiteral("unchanged")},
        {m_server.url(QStringLiteral("/missing")), Level::Failed, QStringLiteral("unchanged")},
        {m_server.url(QStringLiteral("/big")), Level::Failed, QStringLiteral("unchanged")},
        {m_server.url(QStringLiteral("/drop")), Level::Failed, QStringLiteral("unchanged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        QString text = QStringLiteral("unchanged");
        EXPECT_EQ(FetchUrl(c.address, text), c.level);
        EXPECT_EQ(text, c.text);
    }
    // FetchUrl reports its failures only through its result, never with a message.
    EXPECT_TRUE(test::prompts().messages().empty());
}

} // namespace
} // namespace zarn
