// GetEmailProperty on messages built with GMime and put into a real IMAP
// server, as another mail program would have received them.

#include <gmime/gmime.h>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"

using namespace zarn;
using namespace zarn::automation;
using zarn::test::DovecotServer;

namespace {

// The one account the test IMAP server is created with; append() and control() both log in with
// these credentials, and its address is also the unnamed To recipient that headed() writes, so it
// appears bare in the expected To list.
const QString kEmailPropertiesUser = QStringLiteral("clerk@chambers.test");
const QString kEmailPropertiesPassword = QStringLiteral("pr0p-Secret");

// Builds a leaf part that carries bytes under a file name and a disposition, written out base64
// whatever the bytes are. The stream and wrapper references taken here are released once they have
// been handed to the part. The caller owns the returned part and drops it after adding it to a
// multipart, as brief() does.
GMimePart* filePart(const char* type, const char* subtype, const char* name, const QByteArray& bytes,
                    const char* disposition)
{
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    g_mime_part_set_filename(part, name);
    g_mime_object_set_disposition(GMIME_OBJECT(part), disposition);
    GMimeStream* s = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeDataWrapper* w = g_mime_data_wrapper_new_with_stream(s, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, w);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_object_unref(w);
    g_object_unref(s);
    return part;
}

// The text goes in as UTF-8 converted from the Qt string, so non-ASCII text such as the brief's
// greeting survives; the caller owns the returned part.
GMimeTextPart* textPart(const char* subtype, const QString& text)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
    g_mime_text_part_set_text(part, text.toUtf8().constData());
    return part;
}

// Serializes the message and consumes it: the message reference is dropped here, so the caller
// must not touch m afterwards.
QByteArray bytesOf(GMimeMessage* m)
{
    char* out = g_mime_object_to_string(GMIME_OBJECT(m), nullptr);
    QByteArray raw(out);
    g_free(out);
    g_object_unref(m);
    // Normalizes line ends in two steps so that each line ends in exactly one CRLF, whatever GMime
    // wrote: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc". The appended bytes, and so the
    // Size the first test expects, are the result.
    raw.replace("\r\n", "\n").replace("\n", "\r\n");
    return raw;
}

// Builds the headers both messages share: a sender whose display name is non-ASCII, two To
// recipients (the second with no name, so it is listed as a bare address), one Cc and no Bcc,
// which is why BCC is expected empty. g_mime_init runs here because every builder starts with
// headed(), so the library is set up before the first GMime object is made.
GMimeMessage* headed(const char* subject)
{
    g_mime_init();
    GMimeMessage* m = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_FROM, "Jürgen Müller", "jm@firm.test");
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_TO, "Ann Counsel", "ann@chambers.test");
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_TO, nullptr, "clerk@chambers.test");
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_CC, "Registry", "registry@court.test");
    g_mime_message_set_subject(m, subject, "utf-8");
    return m;
}

// A brief: a UTF-8 text and an HTML text showing a picture by "cid:", a file
// whose name needs RFC 2231 and one named "../etc".
QByteArray brief()
{
    GMimeMessage* m = headed("Schriftsatz für Müller ./. Smith – Frist");
    // These two headers are the only source of the "Importance" and "Sensitivity" values the first
    // test expects from this message.
    g_mime_object_set_header(GMIME_OBJECT(m), "Importance", "High", nullptr);
    g_mime_object_set_header(GMIME_OBJECT(m), "Sensitivity", "Private", nullptr);

    // The nesting is alternative{plain, related{html, logo}}. Each local reference is dropped as
    // soon as its child has been added.
    GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
    GMimeTextPart* text =
        textPart("plain", QStringLiteral("Grüße aus Köln,\nsee Übersicht.pdf and logo.png.\n— Jürgen\n"));
    g_mime_multipart_add(alternative, GMIME_OBJECT(text));
    g_object_unref(text);
    GMimeMultipart* related = g_mime_multipart_new_with_subtype("related");
    GMimeTextPart* html = textPart("html", QStringLiteral("<p>Grüße <img src=\"cid:logo@firm\"></p>"));
    g_mime_multipart_add(related, GMIME_OBJECT(html));
    g_object_unref(html);
    GMimePart* logo = filePart("image", "png", "logo.png", "\x89PNG", "inline");
    // This Content-ID matches the "cid:" reference in the HTML, and that match keeps the logo out
    // of Attachments and Attachment Count.
    g_mime_object_set_content_id(GMIME_OBJECT(logo), "logo@firm");
    g_mime_multipart_add(related, GMIME_OBJECT(logo));
    g_object_unref(logo);
    g_mime_multipart_add(alternative, GMIME_OBJECT(related));
    g_object_unref(related);

    // At the top level the body comes first and the two files follow in the order Attachments
    // lists them. That order makes "../etc" attachment number 2 when the test saves it.
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(mixed, GMIME_OBJECT(alternative));
    g_object_unref(alternative);
    const char* longName = "Übersicht der Fristen und Termine im Verfahren Müller gegen Smith 2026.pdf";
    GMimePart* overview = filePart("application", "pdf", longName, "%PDF-1.4 overview", "attachment");
    g_mime_multipart_add(mixed, GMIME_OBJECT(overview));
    g_object_unref(overview);
    // The name contains a path step, and the test saves this part to a path it chooses itself, so
    // the name never decides where the bytes land.
    GMimePart* sneaky = filePart("application", "octet-stream", "../etc", "not a path", "attachment");
    g_mime_multipart_add(mixed, GMIME_OBJECT(sneaky));
    g_object_unref(sneaky);
    g_mime_message_set_mime_part(m, GMIME_OBJECT(mixed));
    g_object_unref(mixed);
    return bytesOf(m);
}

// Only an HTML text, with a picture by "cid:" that is its only inline part.
QByteArray htmlOnly()
{
    GMimeMessage* m = headed("Listing");
    // Priority is given here by X-Priority rather than Importance. With the value 5 the test
    // expects Importance "0" for this message.
    g_mime_object_set_header(GMIME_OBJECT(m), "X-Priority", "5 (Lowest)", nullptr);
    // The test expects the style block to vanish and the break to become a newline. It also
    // expects both entities to be decoded and the two paragraphs to be separated by a blank line.
    GMimeTextPart* html = textPart("html", QStringLiteral("<html><head><style>p{}</style></head><body>"
                                                          "<p>Dear Ann,<br>the hearing &amp; the mention&#8230;</p>"
                                                          "<p>Registry</p></body></html>"));
    // The message is a single part with no multipart around it, so it has no attachments and the
    // test expects an empty list and a count of 0.
    g_mime_message_set_mime_part(m, GMIME_OBJECT(html));
    g_object_unref(html);
    return bytesOf(m);
}

// IMAP APPEND with an internal date, which a mail program's upload cannot set.
bool append(int port, const QByteArray& message, const QByteArray& internalDate)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!s.waitForConnected(5000))
        return false;
    // Gathers reply bytes until the tagged completion arrives. It succeeds when "<tag> OK" opens
    // the buffer (the first line) or follows a CRLF (after untagged lines). It fails on NO or BAD,
    // or when ten seconds pass without new data.
    auto await = [&](const QByteArray& tag) {
        QByteArray seen;
        while (s.waitForReadyRead(10000)) {
            seen += s.readAll();
            const QByteArray ok = tag + " OK", no = tag + " NO", bad = tag + " BAD", line = "\r\n" + ok;
            if (seen.contains(line) || seen.startsWith(ok))
                return true;
            if (seen.contains(no) || seen.contains(bad))
                return false;
        }
        return false;
    };
    // The user and password are sent as quoted strings, so the "@" in the user name needs no
    // literal.
    s.write("a1 LOGIN \"" + kEmailPropertiesUser.toUtf8() + "\" \"" + kEmailPropertiesPassword.toUtf8() + "\"\r\n");
    if (!await("a1"))
        return false;
    // "{n+}" is a non-synchronizing literal, so the message bytes follow at once instead of
    // waiting for a "+" continuation. n is the byte count of message. The empty "()" list leaves
    // the message without flags, and the quoted internal date is what the control later reports as
    // the received time.
    s.write("a2 APPEND INBOX () \"" + internalDate + "\" {" + QByteArray::number(message.size()) + "+}\r\n" + message
            + "\r\n");
    const bool ok = await("a2");
    // LOGOUT is not awaited, so the result is the APPEND's alone.
    s.write("a3 LOGOUT\r\n");
    s.waitForBytesWritten(1000);
    return ok;
}

class EmailProperties : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The local zone the received time is shown in: east of UTC, with
        // daylight saving in December.
        const char* tz = std::getenv("TZ");
        // Both the value and whether TZ existed at all are kept, so teardown can tell an unset
        // zone from an empty one and restore the zone exactly.
        savedZone = tz ? QByteArray(tz) : QByteArray();
        hadZone = tz != nullptr;
        // tzset() makes the C library read the new zone before any local time is computed.
        setenv("TZ", "Australia/Sydney", 1);
        tzset();
        server = new DovecotServer({{kEmailPropertiesUser, kEmailPropertiesPassword}});
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
        // The walk order is append order. The worked conversion: 14:05:09 +0000 is 01:05:09 on the
        // following day at Sydney's summer offset of +11. The second date is already given at
        // +1100, so it reads 09:00:00 unchanged.
        ASSERT_TRUE(append(server->port(), brief(), "07-Dec-2026 14:05:09 +0000"));
        ASSERT_TRUE(append(server->port(), htmlOnly(), "08-Dec-2026 09:00:00 +1100"));
    }
    static void TearDownTestSuite()
    {
        // Tears down in reverse: the server stops, then TZ is put back or removed as
        // SetUpTestSuite found it, and tzset() rereads it.
        delete server;
        server = nullptr;
        if (hadZone)
            setenv("TZ", savedZone.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Creates the control and points it at the test server. After the IMAP host, port, user and
    // password come an empty SMTP host and port 0, since nothing here is sent. "-1" is the success
    // answer; on failure the control's own description goes into the test report.
    std::unique_ptr<Object> control()
    {
        QString why;
        std::unique_ptr<Object> c = Object::create(QStringLiteral("ZarnOffice50.ZarnOutlook"), &why);
        EXPECT_TRUE(c) << why.toStdString();
        if (!c)
            return c;
        c->call("SetMailAccount", {Value("127.0.0.1"), Value::longValue(server->port()), Value(kEmailPropertiesUser),
                                   Value(kEmailPropertiesPassword), Value(""), Value::longValue(0)});
        EXPECT_EQ(c->call("StartOutlook").text(), "-1") << c->call("GetLastErrorDescription").text().toStdString();
        return c;
    }

    // Shared by every test of the suite, so both tests read the two messages SetUpTestSuite
    // appended.
    static DovecotServer* server;
    static QByteArray savedZone;
    static bool hadZone;
    // A fresh temporary directory for each test, removed with the fixture.
    QTemporaryDir m_dir;
};

DovecotServer* EmailProperties::server = nullptr;
QByteArray EmailProperties::savedZone;
bool EmailProperties::hadZone = false;

// One property name with the exact text GetEmailProperty must return for the brief.
struct PropertyCase {
    const char* name;
    QString value;
};

} // namespace

TEST_F(EmailProperties, EveryNameReadsTheDecodedMessageWhetherWalkedOrFetchedById)
{
    const QString overview =
        QStringLiteral("Übersicht der Fristen und Termine im Verfahren Müller gegen Smith 2026.pdf");
    // Recipients is the To entries followed by the CC entry, joined by "; ". Named addresses read
    // as "Name <address>" and unnamed ones bare. BCC is empty because headed() sets none.
    const std::vector<PropertyCase> cases = {
        {"Subject", QStringLiteral("Schriftsatz für Müller ./. Smith – Frist")},
        {"SenderName", QStringLiteral("Jürgen Müller")},
        {"SenderEmailAddress", "jm@firm.test"},
        {"To", "Ann Counsel <ann@chambers.test>; clerk@chambers.test"},
        {"CC", "Registry <registry@court.test>"},
        {"BCC", ""},
        {"Recipients", "Ann Counsel <ann@chambers.test>; clerk@chambers.test; Registry <registry@court.test>"},
        // 14:05:09 UTC is five past one the next morning in Sydney.
        {"ReceivedDate", "08/12/2026"},
        {"ReceivedTime", "01:05:09"},
        {"Class", "43"},
        {"Importance", "2"},
        {"Sensitivity", "2"},
        {"Parent", "Inbox"},
        {"Body", QStringLiteral("Grüße aus Köln,\nsee Übersicht.pdf and logo.png.\n— Jürgen\n")},
        {"HTMLBody", QStringLiteral("<p>Grüße <img src=\"cid:logo@firm\"></p>")},
        // The picture the HTML shows is left out; a file the text names is not.
        {"Attachments", overview + ";../etc"},
        {"Attachment Count", "2"},
    };
    std::unique_ptr<Object> c = control();
    ASSERT_TRUE(c);
    const Value email("Email");
    // InitItems with an empty second argument followed by GetFirstItem makes the brief, appended
    // first, current on c.
    ASSERT_EQ(c->call("InitItems", {email, Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetFirstItem", {email}).text(), "-1");
    // The EntryID read from the walk lets a second control fetch the same message directly. The
    // loop below then proves that both routes give identical property text.
    const QString id = c->call("GetEmailProperty", {Value("EntryID")}).text();
    std::unique_ptr<Object> other = control();
    ASSERT_EQ(other->call("GetItem", {email, Value(id)}).text(), "-1");
    for (Object* reader : {c.get(), other.get()}) {
        SCOPED_TRACE(reader == c.get() ? "walked" : "by id");
        for (const PropertyCase& k : cases) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(reader->call("GetEmailProperty", {Value(k.name)}).text(), k.value);
        }
        // Size is compared with a brief() built afresh, so the check holds only while brief()
        // produces the same number of bytes on every build.
        const qlonglong size = reader->call("GetEmailProperty", {Value("Size")}).text().toLongLong();
        EXPECT_EQ(size, brief().size());
    }
    // None of the property reads above left an error on c.
    EXPECT_EQ(c->call("GetLastErrorNumber").text(), "0");

    // The file comes back under the name it had; the caller makes it safe.
    const QString saved = m_dir.filePath("second");
    // Attachment 2 is the part named "../etc". It is saved under the caller's path "second", and
    // only its content is checked.
    ASSERT_EQ(c->call("SaveEmailAttachment", {Value::integer(2), Value(saved)}).text(), "-1");
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not a path");

    // The next message has only an HTML text: its body is what the HTML shows.
    ASSERT_EQ(c->call("GetNextItem", {email}).text(), "-1");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Body")}).text(),
              QStringLiteral("Dear Ann,\nthe hearing & the mention…\n\nRegistry"));
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Importance")}).text(), "0");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Attachments")}).text(), "");
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Attachment Count")}).text(), "0");
    // This internal date carries +1100, so in the Sydney zone the time is unchanged.
    EXPECT_EQ(c->call("GetEmailProperty", {Value("ReceivedTime")}).text(), "09:00:00");
}

TEST_F(EmailProperties, UnknownNamesAreToldAndFailuresAreQuiet)
{
    std::unique_ptr<Object> c = control();
    ASSERT_TRUE(c);
    // No e-mail yet: a trapped failure, no message.
    test::prompts().clear();
    // With no current e-mail the call fails without a prompt: the result is empty and the error
    // number is set.
    EXPECT_EQ(c->call("GetEmailProperty", {Value("Subject")}).text(), "");
    EXPECT_NE(c->call("GetLastErrorNumber").text(), "0");
    EXPECT_TRUE(test::prompts().messages().empty());

    ASSERT_EQ(c->call("InitItems", {Value("Email"), Value("")}).text(), "-1");
    ASSERT_EQ(c->call("GetFirstItem", {Value("Email")}).text(), "-1");
    // The names cover a wrong case, two names that do not exist and a member name. Each one yields
    // an empty result and exactly one prompt naming it.
    for (const char* name : {"subject", "Sender", "ReceivedDateTime", "SetEmailProperty"}) {
        SCOPED_TRACE(name);
        test::prompts().clear();
        EXPECT_EQ(c->call("GetEmailProperty", {Value(name)}).text(), "");
        ASSERT_EQ(test::prompts().messages().size(), 1u);
        EXPECT_EQ(test::prompts().messages()[0].text, QStringLiteral("Unknown Property ") + name);
    }
    // No writer: the member does not exist.
    EXPECT_EQ(c->call("SetEmailProperty", {Value("Subject"), Value("x")}).status, CallStatus::UnknownName);
}
