// The template download against services on loopback: the list, the checks
// on every entry, and how each template is put in place.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "documents/editor/DownloadTemplates.h"
#include "documents/editor/TemplateDownload.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/framework/net/TestServers.h"

namespace zarn::test {
namespace {

// Returns the file's bytes, or <missing> when it cannot be opened, so a failed comparison shows
// that the file was absent.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates any parent folders first, so destinations under sub-folders can be written.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hex SHA-256 of the bytes, the same form the list's sha256 entries take.
QString sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// templateTarget maps a list destination to a path under the folder, or to nothing when it is
// refused. Plain relative paths with an allowed extension are accepted. Parent steps, absolute or
// drive paths, backslashes, empty or dot parts, other extensions, and a part that is a link out of
// the folder are all refused.
TEST(TemplateDownloadRules, DestinationsStayInsideTheTemplatesFolder)
{
    QTemporaryDir dir;
    // Expected targets are built on the canonical path, so they compare equal even if the
    // temporary folder is reached through a link.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QDir(root).mkpath(QStringLiteral("Real"));
    // Out is a symbolic link to /tmp, so Out/Letter.dot would leave the folder although its text
    // stays inside.
    ASSERT_TRUE(QFile::link(QStringLiteral("/tmp"), root + QStringLiteral("/Out")));
    struct Case {
        const char* destination;
        const char* target; // relative to the folder; nullptr: refused
    };
    const Case cases[] = {
        {"Letter.dot", "Letter.dot"}, {"Sub/Deeper/Form.XFDT", "Sub/Deeper/Form.XFDT"},
        {"../Letter.dot", nullptr},   {"Sub/../../Letter.dot", nullptr},
        {"/etc/Letter.dot", nullptr}, {"C:/Letter.dot", nullptr},
        {"Sub\\Letter.dot", nullptr}, {"Letter.exe", nullptr},
        {"Letter.dotm", nullptr},     {"Sub//Letter.dot", nullptr},
        {"./Letter.dot", nullptr},    {"", nullptr},
        {"Out/Letter.dot", nullptr},  {"Real/Letter.dot", "Real/Letter.dot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const std::optional<QString> target = templateTarget(dir.path(), QString::fromLatin1(c.destination));
        if (c.target) {
            EXPECT_EQ(target.value_or(QString()), root + u'/' + QString::fromLatin1(c.target));
        } else {
            // The streamed target-> is evaluated only when the expectation fails, that is, only
            // when a target exists.
            EXPECT_FALSE(target.has_value()) << target->toStdString();
        }
    }
}

// Checks the helpers on their own: which addresses a service allows, the list request's address,
// which list entries are accepted, size text, and the name a replaced file gets.
TEST(TemplateDownloadRules, AddressesListEntriesAndSizes)
{
    struct Address {
        const char* address;
        const char* service;
        bool allowed;
    };
    // From the cases: scheme and host must match, while host case and port are ignored. User info
    // is refused, and localhost counts as a different host from 127.0.0.1.
    const Address addresses[] = {
        {"https://t.example.com/a.dot", "https://t.example.com/", true},
        {"https://T.EXAMPLE.com:8443/a.dot", "https://t.example.com", true},
        {"http://t.example.com/a.dot", "https://t.example.com", false},
        {"https://other.example.com/a.dot", "https://t.example.com", false},
        {"https://user@t.example.com/a.dot", "https://t.example.com", false},
        {"ftp://t.example.com/a.dot", "https://t.example.com", false},
        {"http://127.0.0.1:81/a.dot", "http://127.0.0.1:80", true},
        {"http://localhost/a.dot", "http://127.0.0.1", false},
    };
    for (const Address& a : addresses) {
        SCOPED_TRACE(a.address);
        EXPECT_EQ(addressAllowed(QString::fromLatin1(a.address), QString::fromLatin1(a.service)), a.allowed);
    }

    // The firm name is trimmed and percent-encoded (& as %26, / as %2F) into the name query of the
    // service's page.
    EXPECT_EQ(templateListRequest(QStringLiteral("https://t.example.com/"), QStringLiteral("Smith & Jones/Chambers ")),
              u"https://t.example.com/downloads/templates/downloadtemplates.html?name=Smith%20%26%20Jones%2FChambers");

    const QString digest = QString(64, u'a');
    // entry builds a one-element JSON array from a valid row with the named fields overwritten, so
    // each case changes only what it lists.
    const auto entry = [&](const char* change) {
        QJsonObject o{{"id", 1},       {"group", "Letters"},     {"description", "A letter"},
                      {"origin", "x"}, {"destination", "a.dot"}, {"size", 10},
                      {"replace", 0},  {"version", "1"},         {"sha256", digest}};
        const QJsonObject changes = QJsonDocument::fromJson(change).object();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            o.insert(it.key(), it.value());
        return QJsonDocument(QJsonArray{o}).toJson();
    };
    struct Entry {
        const char* change;
        bool accepted;
    };
    // Refused cases: id zero or fractional, size negative or given as text, replace 2, a
    // 21-character group, and a sha256 that is short or null.
    const Entry entries[] = {
        {"{}", true},
        {R"({"replace": true})", true},
        {R"({"id": 0})", false},
        {R"({"id": 1.5})", false},
        {R"({"size": -1})", false},
        {R"({"size": "10"})", false},
        {R"({"replace": 2})", false},
        {R"({"group": "123456789012345678901"})", false},
        {R"({"sha256": "abc"})", false},
        {R"({"sha256": null})", false},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.change);
        QString why;
        EXPECT_EQ(parseTemplateList(entry(e.change), &why).size(), e.accepted ? 1u : 0u);
        // why is filled exactly when an entry is refused.
        EXPECT_EQ(why.isEmpty(), e.accepted) << why.toStdString();
    }
    QString why;
    // A list that is not a JSON array, or is cut off, gives no rows.
    EXPECT_TRUE(parseTemplateList("{\"id\": 1}", &why).empty());
    EXPECT_TRUE(parseTemplateList("[1, 2", &why).empty());
    // twice splices two copies of the same entry into one array. The repetition refuses the whole
    // list, with a reason that says so.
    const QByteArray twice = "[" + entry("{}").mid(1).chopped(2) + "," + entry("{}").mid(1);
    EXPECT_TRUE(parseTemplateList(twice, &why).empty());
    EXPECT_TRUE(why.contains(u"twice")) << why.toStdString();

    struct Size {
        qint64 bytes;
        const char* text;
    };
    // Sizes round to the nearest kilobyte: 511 bytes shows as 0 Kb, 512 as 1, and 1536 as 2.
    for (const Size& s : {Size{0, "0 Kb"}, Size{511, "0 Kb"}, Size{512, "1 Kb"}, Size{1536, "2 Kb"},
                          Size{10 * 1024 * 1024, "10240 Kb"}})
        EXPECT_EQ(templateSizeText(s.bytes), QString::fromLatin1(s.text));
    // The copy's name appends .replaced_on. and the time stamp as year, month and day, a dot, then
    // hour, minute and second.
    EXPECT_EQ(replacedName(QStringLiteral("/t/Letter.dot"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              u"/t/Letter.dot.replaced_on.20260304.050607");
}

// A service on loopback: the page answers the list's address, the list names
// templates of a third server; all three on 127.0.0.1.
class TemplateDownloadTest : public ::testing::Test {
protected:
    // Four templates already exist. The files server holds the new contents, the list names nine
    // rows against it, and the service page answers with the list's address followed by CRLF.
    void SetUp() override
    {
        folder = QFileInfo(templates.path()).canonicalFilePath();
        write(folder + QStringLiteral("/Letter.dot"), "old letter");
        write(folder + QStringLiteral("/Invoice.dot"), "old invoice");
        write(folder + QStringLiteral("/Keep.dot"), "old keep");
        write(folder + QStringLiteral("/Hash.dot"), "old hash");

        files = std::make_unique<HttpTestServer>(QHash<QString, HttpTestServer::Response>{
            {"/t/letter", {200, "new letter"}},
            {"/t/invoice", {200, "new invoice"}},
            {"/t/new", {200, "new in a sub-folder"}},
            {"/t/keep", {200, "new keep"}},
            {"/t/hash", {200, "new hash"}},
            {"/t/refused", {200, "never"}},
        });
        // row makes an entry whose size and sha256 default to those of body. Passing size or
        // digest makes them disagree with what is actually served.
        const auto row = [&](int id, const char* destination, const char* path, const QByteArray& body, int replace,
                             qint64 size = -1, const QString& digest = {}) {
            return QJsonObject{{"id", id},
                               {"group", "Letters"},
                               {"description", QString::fromLatin1(destination)},
                               {"origin", files->url(QString::fromLatin1(path))},
                               {"destination", QString::fromLatin1(destination)},
                               {"size", size < 0 ? body.size() : size},
                               {"replace", replace},
                               {"version", "2"},
                               {"sha256", digest.isEmpty() ? sha(body) : digest}};
        };
        // Rows 1 to 3 download. Row 4 claims 3 bytes and row 5 a wrong hash, so both arrive
        // corrupt. Rows 6 to 8 have refused destinations. Row 9, added below, gives its origin as
        // localhost, a host the service does not allow.
        QJsonArray list{
            row(1, "Letter.dot", "/t/letter", "new letter", 0),
            row(2, "Invoice.dot", "/t/invoice", "new invoice", 1),
            row(3, "Sub/Deep/New.dot", "/t/new", "new in a sub-folder", 0),
            row(4, "Keep.dot", "/t/keep", "new keep", 0, 3),
            row(5, "Hash.dot", "/t/hash", "new hash", 1, -1, sha("something else")),
            row(6, "../Out.dot", "/t/refused", "never", 1),
            row(7, "/tmp/Out.dot", "/t/refused", "never", 1),
            row(8, "Out.exe", "/t/refused", "never", 1),
        };
        QJsonObject foreign = row(9, "Foreign.dot", "/t/refused", "never", 1);
        foreign.insert("origin", files->url("/t/refused").replace("127.0.0.1", "localhost"));
        list.append(foreign);
        lists = std::make_unique<HttpTestServer>(
            QHash<QString, HttpTestServer::Response>{{"/Templates.lst", {200, QJsonDocument(list).toJson()}}});
        service = std::make_unique<HttpTestServer>(QHash<QString, HttpTestServer::Response>{
            {"/downloads/templates/downloadtemplates.html", {200, lists->url("/Templates.lst").toUtf8() + "\r\n"}}});
    }

    std::unique_ptr<TemplateDownloader> fetched()
    {
        // A fixed clock makes the name of a replaced template's copy predictable.
        auto d = std::make_unique<TemplateDownloader>(service->url("/"), folder);
        d->setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(6, 7, 8)); });
        EXPECT_EQ(d->fetchList(QStringLiteral("Smith & Jones")), Level::Done);
        return d;
    }

    QTemporaryDir templates;
    QString folder;
    std::unique_ptr<HttpTestServer> files, lists, service;
};

// Each row is downloaded in list order. Good rows land at their destination, creating sub-folders
// as needed. A size or hash mismatch leaves the old file in place, and refused rows fail without
// any request.
TEST_F(TemplateDownloadTest, EachTemplateIsCheckedThenSwappedIn)
{
    auto d = fetched();
    ASSERT_EQ(d->rows().size(), 9u);
    // The list went into the FileList table of the private folder.
    const QString listFile = d->listFile();
    EXPECT_TRUE(QFile::exists(listFile));
    // The fifth row stores the list's SHA256, not the hash of the file actually served.
    EXPECT_EQ(d->rows()[4].SHA256, sha("something else"));

    struct Expect {
        const char* status;
        const char* file;
        QByteArray content;
    };
    const Expect expected[] = {
        {"Completed", "Letter.dot", "new letter"},
        {"Completed", "Invoice.dot", "new invoice"},
        {"Completed", "Sub/Deep/New.dot", "new in a sub-folder"},
        {"Corrupt", "Keep.dot", "old keep"},
        {"Corrupt", "Hash.dot", "old hash"},
        {"Failed", nullptr, {}},
        {"Failed", nullptr, {}},
        {"Failed", nullptr, {}},
        {"Failed", nullptr, {}},
    };
    for (std::size_t i = 0; i < d->rows().size(); ++i) {
        SCOPED_TRACE(d->rows()[i].Destination.toStdString());
        bool stop = false;
        // stop is passed by reference and must stay false throughout.
        EXPECT_EQ(d->download(d->rows()[i], stop), QString::fromLatin1(expected[i].status));
        EXPECT_FALSE(stop);
        if (expected[i].file) {
            EXPECT_EQ(readAll(folder + u'/' + QString::fromLatin1(expected[i].file)), expected[i].content);
        }
    }
    // Refused entries were never asked for: five downloads reached the files' server.
    EXPECT_EQ(files->userAgents().size(), 5);
    // ../Out.dot wrote nothing beside the templates folder.
    EXPECT_FALSE(QFile::exists(QFileInfo(folder).absolutePath() + QStringLiteral("/Out.dot")));

    // Only the template replaced without Replace keeps a dated copy.
    EXPECT_EQ(readAll(folder + QStringLiteral("/Letter.dot.replaced_on.20261213.060708")), "old letter");
    // Listing files only leaves out the Sub folder; no temporary download file may remain.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{"Hash.dot", "Invoice.dot", "Keep.dot", "Letter.dot",
                                 "Letter.dot.replaced_on.20261213.060708"}));

    // Destroying the downloader removes its private folder along with the list file.
    d.reset();
    EXPECT_FALSE(QFile::exists(listFile)) << "the private folder goes with the run";
}

// Checks the tags set by Init, the status text in the row's fifth column, and the question asked
// before replacing a file without Replace. No keeps Letter.dot; Yes lets Keep.dot download, but it
// arrives corrupt, so the old file stays.
TEST_F(TemplateDownloadTest, TheWindowTagsMissingAndReplacedRowsAndKeepsEachStatus)
{
    auto d = fetched();
    ScopedPromptRecorder recorder;
    ThreadContext ctx;
    ctx.GlobalRequest = Request::View;
    DownloadTemplates window(ctx, *d, folder);
    ASSERT_EQ(window.Init(), Level::Done);
    // Missing (3) or marked Replace (2, 5 and the refused 6 to 9) are tagged.
    for (int id = 1; id <= 9; ++id)
        EXPECT_EQ(window.isTagged(id), id != 1 && id != 4) << id;
    // Row 1's 10-byte size shows as 0 Kb.
    EXPECT_EQ(window.rowOf(1)->text(3), u"0 Kb");

    // Rows 1 and 4 are tagged by hand, on top of those Init tagged.
    window.rowOf(1)->setCheckState(0, Qt::Checked);
    window.rowOf(4)->setCheckState(0, Qt::Checked);
    // Answers are queued in the order the questions come, one for each existing file without
    // Replace.
    recorder->answer(Button::No);  // Letter.dot: not replaced
    recorder->answer(Button::Yes); // Keep.dot: replaced, but arrives corrupt
    window.downloadTagged();
    // No answer is left over, so exactly the two questions were asked.
    EXPECT_FALSE(recorder->unansweredLeft());
    const QStringList shown = recorder->shown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), u"Download Template|Are you sure you want to replace the template file Letter.dot?");
    EXPECT_EQ(shown.back(), u"Download Templates|Finsihed downloading tempaltes");

    // Row 1 was declined, so it has no status; every other row was downloaded.
    const char* const statuses[] = {"",       "Completed", "Completed", "Corrupt", "Corrupt",
                                    "Failed", "Failed",    "Failed",    "Failed"};
    for (int id = 1; id <= 9; ++id) {
        EXPECT_EQ(window.statusOf(id), QString::fromLatin1(statuses[id - 1])) << id;
        EXPECT_EQ(window.rowOf(id)->text(4), QString::fromLatin1(statuses[id - 1])) << id;
    }
    EXPECT_EQ(readAll(folder + QStringLiteral("/Letter.dot")), "old letter");
    EXPECT_EQ(readAll(folder + QStringLiteral("/Keep.dot")), "old keep");
    // Neither the declined row nor the corrupt download left a dated copy.
    EXPECT_EQ(QDir(folder).entryList({"*.replaced_on.*"}, QDir::Files).size(), 0);
}

// A template's download may be sent on only within the service's host: a
// redirect elsewhere fails it before the other host is asked.
TEST_F(TemplateDownloadTest, RedirectsAreFollowedOnlyWithinTheServicesHost)
{
    auto d = fetched();
    // /away redirects to the files server under localhost, /stay to its own address. The files
    // server's recorded paths show whether it was reached.
    HttpTestServer hops({
        {"/away", {.status = 302, .location = files->url("/t/letter").replace("127.0.0.1", "localhost").toUtf8()}},
        {"/stay", {.status = 302, .location = files->url("/t/letter").toUtf8()}},
    });
    FileList row = d->rows()[0]; // Letter.dot
    // Replace is set so the download runs without a question.
    row.REPLACE = 1;
    ScopedPromptRecorder recorder;
    bool stop = false;
    row.FILEORIGIN = hops.url("/away");
    EXPECT_EQ(d->download(row, stop), DownloadStatus::Failed);
    // The download failed before the files server saw any request, and the old letter remains.
    EXPECT_TRUE(files->paths().isEmpty());
    EXPECT_EQ(readAll(folder + QStringLiteral("/Letter.dot")), "old letter");

    row.FILEORIGIN = hops.url("/stay");
    EXPECT_EQ(d->download(row, stop), DownloadStatus::Completed);
    EXPECT_EQ(files->paths(), QStringList{QStringLiteral("/t/letter")});
    EXPECT_EQ(readAll(folder + QStringLiteral("/Letter.dot")), "new letter");
}

// Rows download in the order they were tagged, and the list keeps the rows
// of one status together.
TEST_F(TemplateDownloadTest, TaggedRowsDownloadInTagOrderAndTheListGroupsByStatus)
{
    auto d = fetched();
    ScopedPromptRecorder recorder;
    ThreadContext ctx;
    ctx.GlobalRequest = Request::View;
    DownloadTemplates window(ctx, *d, folder);
    ASSERT_EQ(window.Init(), Level::Done);
    // Init's tags are cleared, then rows 3, 2 and 5 are tagged in that order.
    window.tagAll(false);
    for (const int id : {3, 2, 5})
        window.rowOf(id)->setCheckState(0, Qt::Checked);
    window.downloadTagged();
    // Files are requested in tag order, not list order.
    EXPECT_EQ(files->paths(), (QStringList{"/t/new", "/t/invoice", "/t/hash"}));
    QStringList shown;
    for (int i = 0; i < window.list()->topLevelItemCount(); ++i)
        shown << window.list()->topLevelItem(i)->text(1) + u'=' + window.list()->topLevelItem(i)->text(4);
    // Rows without a status keep their list order and come first; the downloaded rows follow in
    // list order, here grouped as Completed then Corrupt.
    EXPECT_EQ(shown,
              (QStringList{"Letter.dot=", "Keep.dot=", "../Out.dot=", "/tmp/Out.dot=", "Out.exe=", "Foreign.dot=",
                           "Invoice.dot=Completed", "Sub/Deep/New.dot=Completed", "Hash.dot=Corrupt"}));
}

// A file larger than its row says, or one that only trickles, is stopped
// and told; "Cancel" in the window stops one that runs. Nothing of a stopped
// file is left, in the templates folder or the private one.
TEST_F(TemplateDownloadTest, AFileTooLargeOrTooSlowIsStoppedAndACancelWorks)
{
    // /big serves 1 MiB for a row claiming 10 bytes. /trickle sends its 4000 bytes slowly, with 20
    // ms between pieces.
    HttpTestServer odd({
        {"/big", {200, QByteArray(1 << 20, 'b')}},
        {"/trickle", {.body = QByteArray(4000, 't'), .trickleMs = 20}},
    });
    auto d = fetched();
    // Snapshots of both folders, compared after the failures to show that nothing was left behind.
    const QString privateFolder = QFileInfo(d->listFile()).absolutePath();
    const QStringList privateBefore = QDir(privateFolder).entryList(QDir::Files | QDir::Hidden);
    const QStringList templatesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FileList row = d->rows()[1]; // Invoice.dot, replaced without a question
    row.SIZE = 10;
    ScopedPromptRecorder recorder;
    bool stop = false;
    row.FILEORIGIN = odd.url("/big");
    // More bytes than SIZE stops the download as Corrupt, with a message naming the expected size.
    EXPECT_EQ(d->download(row, stop), DownloadStatus::Corrupt);
    row.FILEORIGIN = odd.url("/trickle");
    row.SIZE = 4000;
    // Under a one-second stall bound, a trickle of less than 1 Kb a second fails.
    d->setStallSeconds(1);
    EXPECT_EQ(d->download(row, stop), DownloadStatus::Failed);
    EXPECT_FALSE(stop);
    // These failure messages have an empty title, the part before the |.
    EXPECT_EQ(recorder->shown(),
              (QStringList{"|Download failed : the server sent more than the 10 bytes expected",
                           "|Download failed : less than 1 Kb a second arrived from the server for 1 second"}));
    EXPECT_EQ(readAll(folder + QStringLiteral("/Invoice.dot")), "old invoice");
    EXPECT_EQ(QDir(privateFolder).entryList(QDir::Files | QDir::Hidden), privateBefore);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), templatesBefore);

    // A list whose one row trickles, cancelled from the window part-way.
    QJsonObject entry{{"id", 1},
                      {"group", "Letters"},
                      {"description", "Slow"},
                      {"origin", odd.url("/trickle")},
                      {"destination", "Invoice.dot"},
                      {"size", 4000},
                      {"replace", 1},
                      {"version", "2"},
                      {"sha256", sha(QByteArray(4000, 't'))}};
    // A list of that single trickling row, which Init tags because it has Replace.
    HttpTestServer slowList({{"/Templates.lst", {200, QJsonDocument(QJsonArray{entry}).toJson()}}});
    HttpTestServer slowService(
        {{"/downloads/templates/downloadtemplates.html", {200, slowList.url("/Templates.lst").toUtf8() + "\r\n"}}});
    TemplateDownloader slow(slowService.url("/"), folder);
    ASSERT_EQ(slow.fetchList(QStringLiteral("x")), Level::Done);
    recorder->clear();
    ThreadContext ctx;
    ctx.GlobalRequest = Request::View;
    DownloadTemplates window(ctx, slow, folder);
    ASSERT_EQ(window.Init(), Level::Done);
    ASSERT_TRUE(window.isTagged(1));
    bool pressed = false;
    QTimer presser;
    // The timer polls every 20 ms while downloadTagged runs. odd has already served /big and
    // /trickle, so more than two paths means this download's request has arrived; Cancel is
    // clicked once, while the row is Downloading.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!pressed && window.cancelButton()->isEnabled() && odd.paths().size() > 2
            && window.statusOf(1) == DownloadStatus::Downloading) {
            pressed = true;
            // While a download runs, the Download button is disabled.
            EXPECT_FALSE(window.downloadButton()->isEnabled());
            window.cancelButton()->click();
        }
    });
    presser.start(20);
    window.downloadTagged();
    EXPECT_TRUE(pressed);
    // Cancel fails the row, enables Download again and shows one cancellation message. The old
    // invoice stays, and no file matching the filter is left in the private folder.
    EXPECT_EQ(window.statusOf(1), DownloadStatus::Failed);
    EXPECT_TRUE(window.downloadButton()->isEnabled());
    ASSERT_EQ(recorder->shown().size(), 1);
    EXPECT_TRUE(recorder->shown()[0].startsWith(u"Download Templates|The download was cancelled."))
        << recorder->shown()[0].toStdString();
    EXPECT_EQ(readAll(folder + QStringLiteral("/Invoice.dot")), "old invoice");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), templatesBefore);
    EXPECT_EQ(QDir(QFileInfo(slow.listFile()).absolutePath())
                  .entryList(QDir::Files | QDir::Hidden)
                  .filter(QStringLiteral("ZARNTemplate")),
              QStringList{});
}

// A list that trickles in above the stall rule is still not waited for past
// the list's bound: told, and nothing of it kept.
TEST_F(TemplateDownloadTest, ATricklingListStopsAtItsTimeBound)
{
    // An empty array padded with 6000 spaces, sent 3 bytes every 2 ms. That is fast enough for the
    // stall rule, but the whole list would take about 4 seconds, beyond the one-second bound.
    const QByteArray list = QJsonDocument(QJsonArray{}).toJson() + QByteArray(6000, ' ');
    HttpTestServer slowList({{"/Templates.lst", {.body = list, .trickleMs = 2, .burstBytes = 3}}});
    HttpTestServer slowService(
        {{"/downloads/templates/downloadtemplates.html", {200, slowList.url("/Templates.lst").toUtf8() + "\r\n"}}});
    ScopedPromptRecorder recorder;
    TemplateDownloader slow(slowService.url("/"), folder);
    slow.setListSeconds(1);
    EXPECT_EQ(slow.fetchList(QStringLiteral("x")), Level::Failed);
    // Two messages in order: the time-bound failure, then that the list could not be downloaded.
    EXPECT_EQ(recorder->shown(),
              (QStringList{"|Download failed : it did not arrive whole within 1 second",
                           "Download Template List|ZARN was unable to download the template list file. Make sure "
                           "you are connected to the internet or try again later."}));
    EXPECT_TRUE(slow.rows().empty());
    // No rows are kept and nothing is left in the private folder.
    EXPECT_EQ(QDir(QFileInfo(slow.listFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

// Three failures before any window opens: an empty ServiceURL refuses the run, a port with no
// listener fails the fetch, and a list address on localhost is not followed.
TEST_F(TemplateDownloadTest, AServiceThatCannotBeReachedOrConfiguredOpensNoWindow)
{
    ScopedPromptRecorder recorder;
    ThreadContext ctx;
    IniFile(paths::iniFile()).setValue(QStringLiteral("Templates"), QStringLiteral("ServiceURL"), QString());
    EXPECT_EQ(RunDownloadTemplates(ctx, folder), StartResult::Refused);

    TemplateDownloader gone(QStringLiteral("http://127.0.0.1:1"), folder);
    EXPECT_EQ(gone.fetchList(QStringLiteral("x")), Level::Failed);

    // A list address on another host is not followed.
    HttpTestServer elsewhere({{"/downloads/templates/downloadtemplates.html",
                               {200, lists->url("/Templates.lst").replace("127.0.0.1", "localhost").toUtf8()}}});
    TemplateDownloader redirected(elsewhere.url("/"), folder);
    EXPECT_EQ(redirected.fetchList(QStringLiteral("x")), Level::Failed);
    // One message per failure, in the order the failures happened.
    EXPECT_EQ(recorder->shown(),
              (QStringList{"Download Templates|No template service has been configured",
                           "Download Templates|ZARN was unable to retrieve the template list.||Make sure you are "
                           "connected to the internet!",
                           "Download Template List|ZARN was unable to download the template list file. Make sure "
                           "you are connected to the internet or try again later."}));
}

} // namespace
} // namespace zarn::test
