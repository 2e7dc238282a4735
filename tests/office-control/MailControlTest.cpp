/*
 * Drives the mail control through its automation interface against a local IMAP server and an SMTP
 * test server. Messages reach the mailbox through curl's IMAP upload. A control that logs in with
 * the same account then lists, reads, saves, sends and deletes them. The checks cover the "-1"/"0"
 * answers, the prompts the recorder caught and the last error description. The server lives for
 * the whole suite, so messages one test appends remain for the tests after it, which is why
 * findSubject picks an e-mail by its subject.
 */
#include <curl/curl.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "platform/UserFiles.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/framework/net/TestServers.h"

using namespace zarn;
using namespace zarn::automation;
using zarn::test::DovecotServer;
using zarn::test::SmtpTestServer;

namespace {

const QString kMailControlUser = QStringLiteral("ann@chambers.test");
const QString kMailControlPassword = QStringLiteral("m4il-Secret");

// A message with an embedded picture that the HTML text shows by "cid:", and
// two attachments, the first named in the plain text.
const QByteArray kMessage = "From: Clerk <clerk@chambers.test>\r\n"
                            "To: ann@chambers.test\r\n"
                            "Subject: Brief in Smith\r\n"
                            "Date: Mon, 7 Dec 2026 09:30:00 +1000\r\n"
                            "Message-ID: <brief-1@chambers.test>\r\n"
                            "MIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
                            "\r\n"
                            "--outer\r\n"
                            "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
                            "\r\n"
                            "--alt\r\n"
                            "Content-Type: text/plain; charset=utf-8\r\n"
                            "\r\n"
                            "Please see report.pdf and logo.png.\r\n"
                            "--alt\r\n"
                            "Content-Type: multipart/related; boundary=\"rel\"\r\n"
                            "\r\n"
                            "--rel\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n"
                            "\r\n"
                            "<p>Please see report.pdf <img src=\"cid:logo@chambers\"></p>\r\n"
                            "--rel\r\n"
                            "Content-Type: image/png; name=\"logo.png\"\r\n"
                            "Content-ID: <logo@chambers>\r\n"
                            "Content-Disposition: inline; filename=\"logo.png\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n"
                            "\r\n"
                            "aW1hZ2U=\r\n"
                            "--rel--\r\n"
                            "--alt--\r\n"
                            "--outer\r\n"
                            "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
                            "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
                            "Content-Transfer-Encoding: base64\r\n"
                            "\r\n"
                            "JVBERi0xLjQgcmVwb3J0\r\n"
                            "--outer\r\n"
                            "Content-Type: text/plain; name=\"notes.txt\"\r\n"
                            "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
                            "\r\n"
                            "the notes\r\n"
                            "--outer--\r\n";

// A single-part message with no MIME headers. Appended after kMessage, it makes the Inbox count 2
// in the first test.
const QByteArray kPlain = "From: Court <registry@court.test>\r\n"
                          "To: ann@chambers.test\r\n"
                          "Subject: Listing\r\n"
                          "Date: Tue, 8 Dec 2026 10:00:00 +1000\r\n"
                          "Message-ID: <listing-1@court.test>\r\n"
                          "\r\n"
                          "Listed for mention.\r\n";

// Fills a mailbox as a mail program would: IMAP APPEND.
bool append(int port, const char* mailbox, const QByteArray& message)
{
    // Uploads through curl's IMAP support, where the URL path names the mailbox that receives the
    // message.
    CURL* c = curl_easy_init();
    const QByteArray url = "imap://127.0.0.1:" + QByteArray::number(port) + "/" + mailbox;
    const QByteArray user = kMailControlUser.toUtf8(), password = kMailControlPassword.toUtf8();
    // Tracks how far through message the read callback has got, and is handed to it through
    // READDATA.
    struct Source {
        const QByteArray* data;
        qsizetype pos = 0;
    } source{&message};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    // The size must be known before the upload, since the APPEND announces the message length
    // ahead of the bytes.
    curl_easy_setopt(c, CURLOPT_INFILESIZE, long(message.size()));
    curl_easy_setopt(
        c, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t count, void* user) {
            auto* s = static_cast<Source*>(user);
            // Copies at most what remains. Once pos reaches the end it returns 0, which curl takes
            // as the end of the data.
            const size_t n = std::min(size * count, size_t(s->data->size() - s->pos));
            memcpy(buffer, s->data->constData() + s->pos, n);
            s->pos += qsizetype(n);
            return n;
        });
    curl_easy_setopt(c, CURLOPT_READDATA, &source);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    return rc == CURLE_OK;
}

class MailControl : public ::testing::Test {
protected:
    // Created once per suite; every test shares this server and its mailbox.
    static void SetUpTestSuite()
    {
        server = new DovecotServer({{kMailControlUser, kMailControlPassword}});
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // With smtpPort 0 the SMTP host is left empty as well, so that control has no way to send. Any
    // other port points the control at the local host.
    std::unique_ptr<Object> control(int smtpPort = 0)
    {
        QString why;
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        if (!c)
            return c;
        EXPECT_EQ(c->call("SetMailAccount",
                          {Value("127.0.0.1"), Value::longValue(server->port()), Value(kMailControlUser),
                           Value(kMailControlPassword), Value(smtpPort ? "127.0.0.1" : ""), Value::longValue(smtpPort)})
                      .text(),
                  "-1");
        EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        return c;
    }

    static DovecotServer* server;
    QTemporaryDir m_dir;
};

DovecotServer* MailControl::server = nullptr;

// A missing or unreadable file reads as empty, so a byte comparison with it simply fails.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The count of 2 holds only while this test runs first in the suite, since later tests append to
// the same Inbox.
TEST_F(MailControl, InboxMessagesAreListedSavedNumberedAndMovedToTheTrash)
{
    ASSERT_TRUE(append(server->port(), "INBOX", kMessage));
    ASSERT_TRUE(append(server->port(), "INBOX", kPlain));
    std::unique_ptr<Object> c = control();
    ASSERT_TRUE(c);
    const Value email("Email");
    ASSERT_EQ(c->call("InitItems", {email, Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetItemCount", {email}).text(), "2");
    ASSERT_EQ(c->call("GetFirstItem", {email}).text(), "-1");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Subject")}).text(), "Brief in Smith");
    const QString id = c->call("GetEmailProperty", {Value("EntryID")}).text();
    // An EntryID takes the form mailbox, number, number, separated by "/".
    EXPECT_TRUE(QRegularExpression("^INBOX/[0-9]+/[0-9]+$").match(id).hasMatch()) << id.toStdString();

    // Only the picture the HTML shows is embedded; the file named in the text
    // is an attachment like any other.
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Attachments")}).text(), "report.pdf;notes.txt");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Attachment Count")}).text(), "2");
    const QString saved = m_dir.filePath("notes.txt");
    ASSERT_EQ(c->call("SaveEmailAttachment", {Value::integer(2), Value(saved)}).text(), "-1");
    EXPECT_EQ(readAll(saved), "the notes");
    // The saved file is the decoded content, not the base64 text of the part.
    ASSERT_EQ(c->call("SaveEmailAttachment", {Value::integer(1), Value(m_dir.filePath("r.pdf"))}).text(), "-1");
    EXPECT_EQ(readAll(m_dir.filePath("r.pdf")), "%PDF-1.4 report");
    test::prompts().clear();
    // A number past the last attachment gives "0" and writes nothing. No prompt is shown, since
    // the caller reports it, and the description names the number.
    EXPECT_EQ(c->call("SaveEmailAttachment", {Value::integer(3), Value(m_dir.filePath("none"))}).text(), "0");
    EXPECT_FALSE(QFile::exists(m_dir.filePath("none")));
    // Told by the caller, with the control's description of the failure.
    EXPECT_TRUE(test::prompts().messages().empty());
    EXPECT_EQ(c->call("GetLastErrorDescription", {}).text(), "The e-mail has no attachment number 3.");

    // The message as received, byte for byte; found again by its id elsewhere.
    const QString eml = m_dir.filePath("brief.eml");
    // The message is saved exactly as appended, with no headers added and no line endings changed.
    ASSERT_EQ(c->call("SaveItemToFile", {email, Value(eml)}).text(), "-1");
    EXPECT_EQ(readAll(eml), kMessage);
    std::unique_ptr<Object> other = control();
    // A second control, sharing no state with c, resolves the same id.
    ASSERT_EQ(other->call("GetItem", {email, Value(id)}).text(), "-1");
    EXPECT_EQ(other->call("GetEmailProperty", {Value("Subject")}).text(), "Brief in Smith");

    // DeleteItem moves the message to the trash. The Inbox count drops from 2 to 1, the "Deleted
    // Email" folder shows it with its subject, and the old Inbox id no longer resolves.
    ASSERT_EQ(c->call("DeleteItem", {email}).text(), "-1");
    ASSERT_EQ(c->call("InitItems", {email, Value("")}).text(), "-1");
    EXPECT_EQ(c->call("GetItemCount", {email}).text(), "1");
    ASSERT_EQ(c->call("InitItems", {Value("Deleted Email"), Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetFirstItem", {email}).text(), "-1");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Subject")}).text(), "Brief in Smith");
    EXPECT_EQ(other->call("GetItem", {email, Value(id)}).text(), "0");
    EXPECT_EQ(c->call("StopOutlook").text(), "-1");
}

TEST_F(MailControl, AutoSendGoesOutByTheAccountsServerAndIsKeptInSentUnlessAStepFails)
{
    // A fresh SMTP server for each test, so mails() holds only what this test sent.
    SmtpTestServer smtp;
    std::unique_ptr<Object> c = control(smtp.port());
    ASSERT_TRUE(c);
    QFile brief(m_dir.filePath("brief.pdf"));
    ASSERT_TRUE(brief.open(QIODevice::WriteOnly));
    brief.write("%PDF-1.4 brief");
    brief.close();
    // The NewEmail arguments are an empty first value, To, Cc, Bcc, subject, body, two flags, and
    // files separated by ";". Setting the second flag sends at once, as the "sent at once" and "to
    // the mail program" cases below show.
    auto send = [&](const QString& attachments) {
        return c->call("NewEmail", {Value(""), Value("sol@firm.test"), Value("cc@firm.test"), Value("bcc@firm.test"),
                                    Value("Fee note"), Value("<p>Attached.</p>"), Value::boolean(true),
                                    Value::boolean(true), Value(attachments)});
    };
    // An attachment that cannot be read stops the mail before it is sent.
    test::prompts().clear();
    // One unreadable file of two stops the whole mail: nothing reaches the server and exactly one
    // prompt is shown.
    EXPECT_EQ(send(brief.fileName() + "; " + m_dir.filePath("missing.pdf")).text(), "0");
    EXPECT_TRUE(smtp.mails().empty());
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_TRUE(test::prompts().messages()[0].text.startsWith("New Email "));

    // Blanks around a name and the empty entry after a trailing ";" are ignored, leaving one
    // attachment.
    EXPECT_EQ(send(" " + brief.fileName() + " ;").text(), "-1")
        << c->call("GetLastErrorDescription").text().toStdString();
    ASSERT_EQ(smtp.mails().size(), 1u);
    const SmtpTestServer::Mail m = smtp.mails()[0];
    // The envelope carries the Bcc address, but the sent bytes never contain it.
    EXPECT_EQ(m.recipients, QStringList({"<sol@firm.test>", "<cc@firm.test>", "<bcc@firm.test>"}));
    EXPECT_EQ(m.user, kMailControlUser);
    EXPECT_FALSE(m.data.contains("bcc@firm.test"));
    // Both forms of the file name parameter are accepted.
    EXPECT_TRUE(m.data.contains("filename=brief.pdf") || m.data.contains("filename=\"brief.pdf\""));

    // The copy kept in Sent Items is the only item there at this point, which is why GetNextItem
    // returns "0".
    ASSERT_EQ(c->call("InitItems", {Value("Sent Items"), Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetFirstItem", {Value("Email")}).text(), "-1");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Subject")}).text(), "Fee note");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Attachments")}).text(), "brief.pdf");
    EXPECT_EQ(c->call("GetNextItem", {Value("Email")}).text(), "0");
}

namespace {

// Bytes no text conversion leaves alone: every byte value, then a tag.
QByteArray binary(const char* tag)
{
    // Each byte value 0 to 255 in order, followed by the tag. The tag gives each attachment
    // different content.
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b + tag;
}

// Makes an e-mail of the folder ("Email" for the Inbox) with that subject current.
bool findSubject(Object& c, const QString& subject, const char* folder = "Email")
{
    // Walks the folder from its first e-mail and stops on the first subject match, leaving that
    // e-mail current. It is false when the folder cannot be opened or nothing matches.
    if (c.call("InitItems", {Value(folder), Value("")}).text() != "-1")
        return false;
    for (QString r = c.call("GetFirstItem", {Value("Email")}).text(); r == "-1";
         r = c.call("GetNextItem", {Value("Email")}).text())
        if (c.call("GetEmailProperty", {Value("Subject")}).text() == subject)
            return true;
    return false;
}

bool isHeld(const QString& path)
{
    // Matches the data file and its "-wal" side file by how the path ends, wherever the directory
    // is.
    return path.endsWith(QLatin1String("/Practice.ZRN")) || path.endsWith(QLatin1String("/Practice.ZRN-wal"));
}

} // namespace

// Names travel one at a time: a ";" or "," in a name never splits it, and
// each attachment keeps its bytes under its own number.
TEST_F(MailControl, AttachmentNamesAndFilesTravelWholeWhateverTheyHold)
{
    // The first name arrives RFC 2231 percent-encoded with ";" and non-ASCII characters. The third
    // arrives quoted with "," and ";". Each must come back whole.
    const struct {
        QByteArray disposition; // as a mail program writes the name
        QString name;
        QByteArray bytes;
    } parts[] = {
        {"attachment; filename*=utf-8''Bericht%3B%20M%C3%BCller%20%E2%80%93%20%CE%A9mega.pdf",
         QStringLiteral("Bericht; M\u00fcller \u2013 \u03a9mega.pdf"), binary("first")},
        {"attachment; filename=\"second.bin\"", QStringLiteral("second.bin"), binary("second")},
        {"attachment; filename=\"a, b; c.txt\"", QStringLiteral("a, b; c.txt"), "third"},
    };
    QByteArray raw = "From: Clerk <clerk@chambers.test>\r\nTo: ann@chambers.test\r\nSubject: Separators\r\n"
                     "Date: Wed, 9 Dec 2026 11:00:00 +1000\r\nMessage-ID: <sep-1@chambers.test>\r\n"
                     "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                     "--b\r\nContent-Type: text/plain\r\n\r\nThree files.\r\n";
    // Every part is base64, so all 256 byte values reach the server unchanged.
    for (const auto& p : parts)
        raw += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + p.disposition
               + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + p.bytes.toBase64() + "\r\n";
    raw += "--b--\r\n";
    ASSERT_TRUE(append(server->port(), "INBOX", raw));
    SmtpTestServer smtp;
    std::unique_ptr<Object> c = control(smtp.port());
    ASSERT_TRUE(c);
    ASSERT_TRUE(findSubject(*c, QStringLiteral("Separators")));

    ASSERT_EQ(c->call("GetEmailProperty", {Value("Attachment Count")}).text(), "3");
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const auto& p = parts[n - 1];
        EXPECT_EQ(c->call("GetEmailAttachment", {Value::integer(n)}).text(), p.name);
        // Each file is saved under its own decoded name, so the path itself contains the
        // separators.
        const QString path = m_dir.filePath(p.name);
        ASSERT_EQ(c->call("SaveEmailAttachment", {Value::integer(n), Value(path)}).text(), "-1");
        EXPECT_EQ(readAll(path), p.bytes);
    }
    test::prompts().clear();
    // Unlike SaveEmailAttachment, a bad number here is reported by a prompt from the member
    // itself.
    EXPECT_EQ(c->call("GetEmailAttachment", {Value::integer(4)}).text(), "");
    ASSERT_EQ(test::prompts().messages().size(), 1u);
    EXPECT_TRUE(test::prompts().messages()[0].text.startsWith("Couldn't read Attachment "));

    // Out: each file named by a call of its own, each address split only
    // where a list separates addresses.
    const QStringList files{m_dir.filePath(parts[0].name), m_dir.filePath(parts[2].name)};
    // Files are queued one per call, so a separator inside a name never splits it. NewEmail sends
    // them even though its own file argument is empty.
    for (const QString& f : files)
        ASSERT_EQ(c->call("AddEmailAttachment", {Value(f)}).text(), "-1");
    // The comma inside the quoted name does not split it, while ";" separates the two addresses.
    ASSERT_EQ(c->call("NewEmail",
                      {Value(""), Value("\"Lee, Ann\" <ann@firm.test>; bo@firm.test"), Value(""), Value(""),
                       Value("Files"), Value("Attached."), Value::boolean(false), Value::boolean(true), Value("")})
                  .text(),
              "-1")
        << c->call("GetLastErrorDescription").text().toStdString();
    ASSERT_EQ(smtp.mails().size(), 1u);
    EXPECT_EQ(smtp.mails()[0].recipients, QStringList({"<ann@firm.test>", "<bo@firm.test>"}));
    const QByteArray sent = smtp.mails()[0].data;
    EXPECT_EQ(sent.count("Content-Disposition: attachment"), 2) << sent.toStdString();
    ASSERT_TRUE(findSubject(*c, QStringLiteral("Files"), "Sent Items"));
    // The To header is read back exactly as it was written, with the quoted name intact.
    EXPECT_EQ(c->call("GetEmailProperty", {Value("To")}).text(), "\"Lee, Ann\" <ann@firm.test>; bo@firm.test");
    ASSERT_EQ(c->call("GetEmailProperty", {Value("Attachment Count")}).text(), "2");
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(c->call("GetEmailAttachment", {Value::integer(n)}).text(), QFileInfo(files[n - 1]).fileName());
        // The same "back" path is overwritten on each round, so each comparison sees only that
        // attachment's bytes.
        ASSERT_EQ(c->call("SaveEmailAttachment", {Value::integer(n), Value(m_dir.filePath("back"))}).text(), "-1");
        EXPECT_EQ(readAll(m_dir.filePath("back")), readAll(files[n - 1]));
    }
}

// The program's check reaches the library: a file the program holds open is
// neither read, written nor handed to the mail program, and the caller is told.
TEST_F(MailControl, FilesTheHostHoldsOpenAreRefusedWithItsReason)
{
    ASSERT_TRUE(append(server->port(), "INBOX", kMessage));
    SmtpTestServer smtp;
    std::unique_ptr<Object> c = control(smtp.port());
    ASSERT_TRUE(c);
    // The held file gets content, so the final check can show it was never written.
    const QString held = m_dir.filePath("Practice.ZRN");
    QFile f(held);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("held");
    f.close();
    // The predicate is installed for the whole process. The guard clears it when the test leaves,
    // including early exits caused by a failed ASSERT.
    setOpenDataFileTest(&isHeld);
    const auto unset = qScopeGuard([] { setOpenDataFileTest(nullptr); });

    ASSERT_TRUE(findSubject(*c, QStringLiteral("Brief in Smith")));
    // told counts the prompts a member shows itself. The two save members leave telling to their
    // caller, so their count is 0.
    const struct {
        const char* name;
        QList<Value> args;
        QString member;
        std::size_t told; // messages the member shows itself (a failed save is told by its caller)
    } cases[] = {
        {"sent at once",
         {Value(""), Value("sol@firm.test"), Value(""), Value(""), Value("s"), Value("b"), Value::boolean(false),
          Value::boolean(true), Value(held)},
         "NewEmail",
         1},
        {"its side file",
         {Value(""), Value("sol@firm.test"), Value(""), Value(""), Value("s"), Value("b"), Value::boolean(false),
          Value::boolean(true), Value(held + "-wal")},
         "NewEmail",
         1},
        {"to the mail program",
         {Value(""), Value("sol@firm.test"), Value(""), Value(""), Value("s"), Value("b"), Value::boolean(false),
          Value::boolean(false), Value(held)},
         "NewEmail",
         1},
        {"an attachment saved over it", {Value::integer(1), Value(held)}, "SaveEmailAttachment", 0},
        {"the e-mail saved over it", {Value("Email"), Value(held)}, "SaveItemToFile", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::prompts().clear();
        // Each refusal gives "0" and a description that names the held data file as the reason.
        EXPECT_EQ(c->call(k.member, k.args).text(), "0");
        EXPECT_TRUE(c->call("GetLastErrorDescription").text().contains("belongs to a data file Zarn has open"))
            << c->call("GetLastErrorDescription").text().toStdString();
        EXPECT_EQ(test::prompts().messages().size(), k.told);
    }
    // Neither sending nor handing over to the mail program got through, and the held file still
    // holds its original bytes.
    EXPECT_TRUE(smtp.mails().empty());
    EXPECT_EQ(readAll(held), "held");
}
