/*
 * Drives SendEmail and EmailSenderClass against an in-process SMTP test server and checks what
 * arrives: the envelope, the headers, the body encoding and the attachment bytes. On failure it
 * checks the error text, prompts and monitor status instead. SetUp installs a factory so every
 * TransferMonitor the code creates records into m_shown, and TearDown removes that factory.
 * headersOf, attachmentOf and firstPartOf are small parsers over the raw DATA bytes the server
 * recorded, and they assume CRLF line ends. Each test builds its own server, so recorded mail,
 * commands and connection counts start empty.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "dictionary/ThreadContext.h"
#include "framework/net/EmailSendLog.h"
#include "framework/net/EmailSenderClass.h"
#include "framework/net/TransferMonitor.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/TempDataFile.h"
#include "tests/framework/net/TestServers.h"

namespace zarn {
namespace {

using test::SmtpTestServer;

// What the "Sending Email" window would have shown.
struct Shown {
    // Every setStatus text in call order, empty strings included, so a test can compare the whole
    // sequence.
    QStringList statuses;
    QStringList log;
};

// Appends status and log lines to a Shown that the caller owns, and drops progress; the Shown must
// outlive the monitor.
class RecordingMonitor final : public TransferMonitor {
public:
    explicit RecordingMonitor(Shown* shown) : m_shown(shown) {}
    void setStatus(const QString& text) override { m_shown->statuses << text; }
    void setProgress(int) override {}
    void appendLog(const QString& line) override { m_shown->log << line; }

private:
    Shown* m_shown;
};

// The headers of a received message, unfolded, by lower-case name.
QHash<QString, QString> headersOf(const QByteArray& data)
{
    QHash<QString, QString> out;
    const QByteArray head = data.left(data.indexOf("\r\n\r\n"));
    QByteArray unfolded = head;
    // Unfolds continuation lines: a CRLF followed by a space or tab joins the next line, so a To
    // or Subject split over lines reads as one value with a space where the fold was.
    unfolded.replace("\r\n ", " ").replace("\r\n\t", " ");
    // Splitting on LF leaves a CR at the end of each line; trimmed() on the value removes it.
    for (const QByteArray& line : unfolded.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no colon or a leading colon; a repeated header keeps its last
        // value, because insert replaces.
        if (colon > 0)
            out.insert(QString::fromUtf8(line.left(colon)).toLower(), QString::fromUtf8(line.mid(colon + 1)).trimmed());
    }
    return out;
}

// The decoded content of the part whose headers name the file.
QByteArray attachmentOf(const QByteArray& data, const QByteArray& fileName)
{
    // Finds the part by its filename parameter; when no part names the file the result is empty,
    // so a comparison with the expected bytes fails.
    const qsizetype named = data.indexOf(QByteArray("filename=\"" + fileName + '"'));
    if (named < 0)
        return {};
    // +4 skips the blank line after the part's headers; the body runs to the next CRLF followed by
    // "--", which is the boundary line.
    const qsizetype start = data.indexOf("\r\n\r\n", named) + 4;
    const qsizetype end = data.indexOf("\r\n--", start);
    // simplified() turns the base64 line breaks into single spaces and replace drops them, leaving
    // one base64 string to decode.
    return QByteArray::fromBase64(data.mid(start, end - start).simplified().replace(' ', ""));
}

// The body part's transfer encoding and content, raw.
struct BodyPart {
    QString type;
    QString encoding;
    QByteArray content;
};

// Returns the type, the encoding and the still-encoded body of the first MIME part. Example: with
// boundary="b1", the marker is --b1 CRLF, and the part body ends at CRLF--b1.
BodyPart firstPartOf(const QByteArray& data)
{
    // section(..., 1) keeps everything after "boundary=", and removing '"' strips the quotes
    // around a quoted value.
    const QString boundary = headersOf(data)
                                 .value(QStringLiteral("content-type"))
                                 .section(QStringLiteral("boundary="), 1)
                                 .remove(QLatin1Char('"'));
    const QByteArray marker = "--" + boundary.toUtf8() + "\r\n";
    const qsizetype partStart = data.indexOf(marker) + marker.size();
    const QByteArray rest = data.mid(partStart);
    const QHash<QString, QString> h = headersOf(rest);
    // +4 skips the blank line between the part's headers and its body.
    const qsizetype bodyStart = rest.indexOf("\r\n\r\n") + 4;
    return {h.value(QStringLiteral("content-type")), h.value(QStringLiteral("content-transfer-encoding")),
            rest.mid(bodyStart, rest.indexOf(QByteArray("\r\n--" + boundary.toUtf8())) - bodyStart)};
}

class EmailSenderTest : public testing::Test {
protected:
    // NO_PROXY=* keeps proxy environment settings from applying to connections to the local test
    // server.
    static void SetUpTestSuite() { qputenv("NO_PROXY", "*"); }

    void SetUp() override
    {
        // Every monitor the code under test asks for, whatever its kind or title, records into
        // this fixture's m_shown.
        installTransferMonitorFactory(
            [this](TransferKind, const QString&) { return std::make_unique<RecordingMonitor>(&m_shown); });
    }
    // Clears the factory, so a later test cannot get monitors that point into this destroyed
    // fixture.
    void TearDown() override { installTransferMonitorFactory({}); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Deleted with its contents when the fixture is destroyed, which takes the attachments written
    // by writeFile with it.
    QTemporaryDir m_dir;
    Shown m_shown;
};

TEST_F(EmailSenderTest, MessageWithAttachmentReachesServerWithItsHeaders)
{
    SmtpTestServer server;
    QByteArray content;
    // 3000 bytes cycling through 0..250, so the attachment holds NUL and other non-text bytes that
    // only arrive intact if the transfer encoding preserves them.
    for (int i = 0; i < 3000; ++i)
        content += char(i % 251);
    const QString attachment = writeFile(QStringLiteral("Smith v Jones.ZRN"), content);
    // Preset to non-empty, so the check below shows that SendEmail clears the error on success.
    QString error = QStringLiteral("stale");

    // Arguments in order: To, Cc, Bcc, From, Reply-To, subject, body, attachment, server, user,
    // password, HTML flag, port, silent flag (false here, so a failure would prompt) and the error
    // out-parameter.
    const Level l =
        SendEmail(QStringLiteral("Ann Lee <ann@example.com>"), QStringLiteral("bob@example.com"),
                  QStringLiteral("hidden.partner@example.com"), QStringLiteral("Counsel <counsel@example.com>"),
                  QStringLiteral("clerk@example.com"), QStringLiteral("Zarn Backup as at Monday"),
                  QStringLiteral("Backup send by Zarn\n.\nA line with a dot above"), attachment,
                  QStringLiteral("127.0.0.1"), QStringLiteral("counsel"), QStringLiteral("pass word  "), false,
                  server.port(), false, &error);

    ASSERT_EQ(l, Level::Done) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(test::prompts().messages().empty());
    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    const SmtpTestServer::Mail& m = mails.front();
    // The envelope sender is the bare address from the From argument; the display name appears
    // only in the From header.
    EXPECT_EQ(m.from, QStringLiteral("<counsel@example.com>"));
    // The Bcc address gets an RCPT, but the checks below require that it appear nowhere in the
    // message data.
    EXPECT_EQ(m.recipients, (QStringList{QStringLiteral("<ann@example.com>"), QStringLiteral("<bob@example.com>"),
                                         QStringLiteral("<hidden.partner@example.com>")}));
    EXPECT_EQ(m.user, QStringLiteral("counsel"));
    EXPECT_EQ(m.password, QStringLiteral("pass word")); // trailing blanks go

    const QHash<QString, QString> h = headersOf(m.data);
    // Display names come back quoted; an address given without a name, as for Cc, passes through
    // as given.
    EXPECT_EQ(h.value(QStringLiteral("from")), QStringLiteral("\"Counsel\" <counsel@example.com>"));
    EXPECT_EQ(h.value(QStringLiteral("to")), QStringLiteral("\"Ann Lee\" <ann@example.com>"));
    EXPECT_EQ(h.value(QStringLiteral("cc")), QStringLiteral("bob@example.com"));
    EXPECT_EQ(h.value(QStringLiteral("reply-to")), QStringLiteral("clerk@example.com"));
    EXPECT_EQ(h.value(QStringLiteral("subject")), QStringLiteral("Zarn Backup as at Monday"));
    EXPECT_EQ(h.value(QStringLiteral("organization")), QStringLiteral("Quorvane"));
    EXPECT_FALSE(h.contains(QStringLiteral("bcc")));
    EXPECT_FALSE(m.data.contains("hidden.partner"));

    EXPECT_EQ(attachmentOf(m.data, "Smith v Jones.ZRN"), content);
    const BodyPart body = firstPartOf(m.data);
    // The body's lone-dot line survives the SMTP dot-stuffing round trip, and its LF line ends
    // arrive as CRLF.
    EXPECT_EQ(body.content, QByteArray("Backup send by Zarn\r\n.\r\nA line with a dot above"));
}

// Each case checks the body part's Content-Type, its transfer encoding and its raw encoded
// content. It then checks the subject after decoding any B-encoded words.
TEST_F(EmailSenderTest, BodyIsEncodedSoEveryCharacterArrives)
{
    struct Case {
        const char* name;
        QString subject;
        QString body;
        bool html;
        QString type;
        QString encoding;
        QByteArray content;
    };
    const Case cases[] = {
        {"plain ASCII", QStringLiteral("Fees"), QStringLiteral("Fee note attached."), false,
         QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("7bit"), "Fee note attached."},
        {"plain UTF-8", QStringLiteral("Café déjà vu"), QStringLiteral("Café"), false,
         QStringLiteral("text/plain; charset=utf-8"), QStringLiteral("quoted-printable"), "Caf=C3=A9"},
        {"HTML", QStringLiteral("Invoice"), QStringLiteral("<p>Invoice</p>"), true,
         QStringLiteral("text/html; charset=utf-8"), QStringLiteral("quoted-printable"), "<p>Invoice</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server;
        // Silent, with no error pointer, and with a host name rather than an address as the
        // server.
        ASSERT_EQ(SendEmail(QStringLiteral("ann@example.com"), {}, {}, QStringLiteral("counsel@example.com"), {},
                            c.subject, c.body, {}, QStringLiteral("localhost"), {}, {}, c.html, server.port(), true),
                  Level::Done);
        const auto mails = server.mails();
        ASSERT_EQ(mails.size(), 1u);
        const BodyPart part = firstPartOf(mails.front().data);
        EXPECT_EQ(part.type, c.type);
        EXPECT_EQ(part.encoding, c.encoding);
        EXPECT_EQ(part.content, c.content);

        QString subject = headersOf(mails.front().data).value(QStringLiteral("subject"));
        // A non-ASCII subject comes as one or more =?UTF-8?B?...?= words. Each word's base64 sits
        // between the 10-character prefix and the 2-character ?= suffix: a 16-character word
        // yields mid(10, 4). The decoded pieces are joined without the spaces that separated the
        // words.
        if (subject.startsWith(QLatin1String("=?UTF-8?B?"))) {
            QString decoded;
            for (const QString& word : subject.split(QLatin1Char(' ')))
                decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12).toLatin1()));
            subject = decoded;
        }
        EXPECT_EQ(subject, c.subject);
    }
}

// The 550 comes only after the server has seen the Bcc address. Even so, the error, the prompt,
// the status and the monitor log must not reveal the Bcc address or the password.
TEST_F(EmailSenderTest, RefusedSendIsReportedAndLoggedWithoutBlindCopies)
{
    // rejectRecipient makes the server answer 550 to any RCPT whose address contains that text.
    SmtpTestServer server({.rejectRecipient = QStringLiteral("hidden")});
    QString error;

    const Level l =
        SendEmail(QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com"),
                  QStringLiteral("hidden@example.com"), QStringLiteral("counsel@example.com"), {},
                  QStringLiteral("Backup"), QStringLiteral("text"), {}, QStringLiteral("127.0.0.1"),
                  QStringLiteral("counsel"), QStringLiteral("s3cret-pass"), false, server.port(), false, &error);

    EXPECT_EQ(l, Level::Failed);
    // The server records a mail only when DATA ends, so an empty list shows that the send stopped
    // before that point.
    EXPECT_TRUE(server.mails().empty());
    EXPECT_TRUE(error.startsWith(QLatin1String("Error sending email : "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("550")));
    // The error ends with the To and Cc lists and never with a Bcc list.
    EXPECT_TRUE(error.endsWith(QLatin1String(" : To = ann@example.com : Cc = bob@example.com"))) << error.toStdString();
    for (const char* secret : {"hidden", "Bcc =", "s3cret-pass"})
        EXPECT_FALSE(error.contains(QLatin1String(secret))) << secret;

    const auto& shown = test::prompts().messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Sending failed"));
    EXPECT_EQ(shown[0].icon, Icon::Exclamation);
    EXPECT_TRUE(shown[0].text.startsWith(QLatin1String("Error sending email : ||")));
    EXPECT_FALSE(shown[0].text.contains(QLatin1String("hidden")));
    ASSERT_FALSE(m_shown.statuses.isEmpty());
    // The last status shown is the error, not a cleared line.
    EXPECT_TRUE(m_shown.statuses.last().startsWith(QLatin1String("Error: ")));
    EXPECT_FALSE(m_shown.log.join(QLatin1Char('\n')).contains(QLatin1String("s3cret-pass")));

    // startNew begins a fresh log, and append writes the error as one LF-terminated line, so the
    // file holds exactly that text.
    ASSERT_TRUE(EmailSendLog::startNew());
    ASSERT_TRUE(EmailSendLog::append(error));
    QFile log(EmailSendLog::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_EQ(logged, error.toUtf8() + '\n');
    EXPECT_FALSE(logged.contains("hidden"));
}

TEST_F(EmailSenderTest, SilentFailuresShowNothingAndNameOnlyTheToList)
{
    SmtpTestServer server({.rejectRecipient = QStringLiteral("nobody")});
    // The mail library would read it through a descriptor of its own, whose
    // close drops the process's locks on the file.
    const test::TempDataFile open = test::TempDataFile::schemaOnly();
    // Holding a connection to the data file makes it a file the program has open; the cases below
    // expect SendEmail to refuse it and its -wal file as attachments.
    ThreadContext holder(open.path());
    ASSERT_TRUE(holder.connection(nullptr));
    // 60 addresses of 21 or 22 characters each, separator included: 10*21 + 50*22 = 1310
    // characters, well over the 1000 the error is cut to.
    QString longList;
    for (int i = 0; i < 60; ++i)
        longList += QStringLiteral("nobody%1@example.com, ").arg(i);
    struct Case {
        const char* name;
        QString to;
        QString attachments;
        QString server;
        const char* expected;
        // Whether the server should see a new connection: only the refused recipient gets that
        // far, and every other case fails before connecting.
        bool connects;
    };
    const Case cases[] = {
        {"refused recipient", QStringLiteral("nobody@example.com"), {}, QStringLiteral("127.0.0.1"), "550", true},
        {"missing attachment", QStringLiteral("ann@example.com"), m_dir.filePath(QStringLiteral("gone.pdf")),
         QStringLiteral("127.0.0.1"), "Attachment not found", false},
        {"open data file", QStringLiteral("ann@example.com"), open.path(), QStringLiteral("127.0.0.1"),
         "belongs to a data file Zarn has open", false},
        {"its write-ahead file", QStringLiteral("ann@example.com"), open.path() + QStringLiteral("-wal"),
         QStringLiteral("127.0.0.1"), "belongs to a data file Zarn has open", false},
        {"no server", QStringLiteral("ann@example.com"), {}, QString(), "No mail server", false},
        {"server name that is not a host",
         QStringLiteral("ann@example.com"),
         {},
         QStringLiteral("evil.test/?x@127.0.0.1"),
         "not valid",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connections are compared before and after each case because one server serves them all.
        const int connectionsBefore = server.connections();
        QString error;
        EXPECT_EQ(SendEmail(c.to, {}, {}, QStringLiteral("counsel@example.com"), {}, QStringLiteral("s"),
                            QStringLiteral("b"), c.attachments, c.server, {}, {}, false, server.port(), true, &error),
                  Level::Failed);
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral(" : To = ") + c.to)) << error.toStdString();
        // Silent failures name only the To list; no Cc part appears, not even an empty one.
        EXPECT_FALSE(error.contains(QLatin1String(" : Cc = ")));
        EXPECT_EQ(server.connections() > connectionsBefore, c.connects);
    }
    // No case produced a prompt, because every call was silent.
    EXPECT_TRUE(test::prompts().messages().empty());
    EXPECT_TRUE(server.mails().empty());

    QString error;
    EXPECT_EQ(SendEmail(longList, {}, {}, QStringLiteral("counsel@example.com"), {}, QStringLiteral("s"),
                        QStringLiteral("b"), {}, QStringLiteral("127.0.0.1"), {}, {}, false, server.port(), true,
                        &error),
              Level::Failed);
    // The error is cut to exactly 1000 characters.
    EXPECT_EQ(error.size(), 1000);
}

// Two messages queued on one sender go out in a single SendMail. The status sequence the monitor
// saw must be one count line followed by an empty string that clears it.
TEST_F(EmailSenderTest, StatusLineCountsTheMessagesLeft)
{
    SmtpTestServer server;
    // Designated initialisers of the sender's settings; fields that are not named keep their
    // defaults.
    EmailSenderClass sender({.Server = QStringLiteral("127.0.0.1"), .Port = server.port()});
    RecordingMonitor monitor(&m_shown);
    ASSERT_EQ(sender.Init(), Level::Done);
    sender.setMonitor(&monitor);
    for (const char* subject : {"first", "second"})
        sender.queue({.ToList = QStringLiteral("ann@example.com"),
                      .From = QStringLiteral("counsel@example.com"),
                      .Subject = QString::fromLatin1(subject),
                      .Body = QStringLiteral("b")});
    sender.SendMail();

    EXPECT_TRUE(sender.SUCCESS);
    EXPECT_EQ(server.mails().size(), 2u);
    EXPECT_EQ(m_shown.statuses, (QStringList{QStringLiteral("Sending 1 email(s)"), QString()}));
}

TEST_F(EmailSenderTest, ServerOffTheMachineMustOfferTls)
{
    // A throwaway certificate for the name the test gives 127.0.0.1.
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    // ./test.sh installs openssl; without it the TLS checks would go untested.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) << "openssl is not installed";
    QProcess openssl;
    // A self-signed RSA certificate with an unencrypted key (-nodes), valid for two days, whose CN
    // and subjectAltName are the test host name, so the name check can pass once the certificate
    // is trusted.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=mail.zarn.test"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:mail.zarn.test")});
    // Waits up to 60 seconds, because generating an RSA key can be slow.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    struct Case {
        const char* name;
        bool serverOffersTls;
        bool trustCertificate;
        bool sent;
    };
    // Mail goes out only when the server offers STARTTLS and its certificate is trusted through
    // caFile. A server that offers no STARTTLS gets no mail at all.
    const Case cases[] = {
        {"no STARTTLS", false, true, false},
        {"STARTTLS, certificate not trusted", true, false, false},
        {"STARTTLS, certificate trusted", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.serverOffersTls ? SmtpTestServer::Options{.certFile = cert, .keyFile = key}
                                                : SmtpTestServer::Options{});
        EmailSenderClass sender({.Server = QStringLiteral("mail.zarn.test"),
                                 .Port = server.port(),
                                 .User = QStringLiteral("counsel"),
                                 .Password = QStringLiteral("s3cret-pass"),
                                 .caFile = c.trustCertificate ? cert : QString(),
                                 .resolve = {QStringLiteral("mail.zarn.test:%1:127.0.0.1").arg(server.port())}});
        // Silent, so a refused send fails without a prompt.
        sender.SILENTMODE = true;
        ASSERT_EQ(sender.Init(), Level::Done);
        sender.queue({.ToList = QStringLiteral("ann@example.com"),
                      .From = QStringLiteral("counsel@example.com"),
                      .Subject = QStringLiteral("s"),
                      .Body = QStringLiteral("b")});
        sender.SendMail();

        EXPECT_EQ(sender.SUCCESS, c.sent) << sender.EMAILERRORSTRING.toStdString();
        const auto mails = server.mails();
        ASSERT_EQ(mails.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // A sent mail must have ended DATA over TLS, with the password received inside it.
            EXPECT_TRUE(mails.front().overTls);
            EXPECT_EQ(mails.front().password, QStringLiteral("s3cret-pass"));
        }
        // Neither the login nor the mail goes out before TLS is up.
        const QStringList commands = server.commands();
        // tlsAt is -1 when no STARTTLS was sent, so any AUTH or MAIL in that case fails the check;
        // in the refused cases c.sent is false, so no AUTH or MAIL may appear at all.
        const qsizetype tlsAt = commands.indexOf(QStringLiteral("STARTTLS"));
        for (qsizetype i = 0; i < commands.size(); ++i)
            if (commands[i].startsWith(QLatin1String("AUTH")) || commands[i].startsWith(QLatin1String("MAIL"))) {
                EXPECT_TRUE(c.sent && tlsAt >= 0 && i > tlsAt) << commands[i].toStdString();
            }
    }
}

} // namespace
} // namespace zarn
