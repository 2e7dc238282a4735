/*
 * Tests the e-mail rules directly (period ranges, subject sort keys, line counts, date and time
 * reading, file-name cleaning and numbering), then drives the EditEmails window against a local
 * IMAP server. Messages are built as raw text and appended with libetpan, so each carries a chosen
 * received moment. Each window test gets its own mailbox user and a fresh practice data file whose
 * FileHistory row points at that server. A CuttingRelay can sit between the window and the server
 * to drop a connection mid-answer. A prompt recorder answers questions and file choices in the
 * order they are asked and records what was shown; new register rows are found by comparing
 * Documents ids with those present at set-up.
 */
#include <libetpan/libetpan.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include "diary/emails/EditEmails.h"
#include "diary/emails/EmailRules.h"
#include "dictionary/TableNames.h"
#include "dictionary/ThreadContext.h"
#include "dictionary/tables/Contact.h"
#include "dictionary/tables/Documents.h"
#include "dictionary/tables/FileHistory.h"
#include "dictionary/tables/Matter.h"
#include "dictionary/tables/System.h"
#include "documents/registers/DocumentRegister.h"
#include "framework/net/StoreAccount.h"
#include "framework/security/AccessRightsClass.h"
#include "framework/utility/AppUtilityClass.h"
#include "framework/utility/Globals.h"
#include "framework/windows/FormFields.h"
#include "framework/windows/MessageBoxPrompt.h"
#include "framework/windows/ThreadManagerClass.h"
#include "matters/MatterRules.h"
#include "matters/MatterWindows.h"
#include "matters/SelectMatter.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "tests/common/LoopbackServers.h"
#include "tests/common/PromptRecorder.h"
#include "tests/common/ReadRows.h"
#include "tests/common/StationUser.h"
#include "tests/common/TempDataFile.h"
#include "tests/common/WaitUntil.h"

namespace zarn::test {
namespace {

// --- the rules -------------------------------------------------------------------------------

TEST(EmailRules, PeriodsListReceivedDaysUpToNotIncludingTheDayAfter)
{
    // Every expected day below is counted from this fixed day, so the test does not depend on the
    // clock.
    const int32_t today = DateTime::fromYmd(2026, 3, 20);
    const int32_t march1 = DateTime::fromYmd(2026, 3, 1), march3 = DateTime::fromYmd(2026, 3, 3);
    // from is the first received day listed and before the first day left out; the relative
    // periods expect 0 there.
    const struct {
        EmailPeriodChoice choice;
        int32_t from, before;
    } cases[] = {
        {EmailPeriodChoice::Today, today, 0},
        {EmailPeriodChoice::Last7, today - 6, 0},
        {EmailPeriodChoice::Last30, today - 29, 0},
        {EmailPeriodChoice::Last90, today - 89, 0},
        {EmailPeriodChoice::DateRange, march1, DateTime::fromYmd(2026, 3, 4)},
    };
    // Last7 from today - 6 spans seven days counting today, e.g. 14 to 20 March; the range 1 to 3
    // March has before set to 4 March, so the whole of 3 March is in.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.choice));
        // The last two arguments are the range's own start and end days; the relative choices must
        // give the same result whatever they hold.
        const EmailPeriod p = emailPeriod(c.choice, today, march1, march3);
        EXPECT_EQ(p.from, c.from);
        EXPECT_EQ(p.before, c.before);
        // shownDates gives the from-to pair for the date fields of a relative period and no value
        // for DateRange.
        const auto shown = shownDates(c.choice, today);
        EXPECT_EQ(shown.has_value(), c.choice != EmailPeriodChoice::DateRange);
        if (shown) {
            // The fields show the period from its first day up to today itself, not the exclusive
            // day after.
            EXPECT_EQ(*shown, std::pair(c.from, today));
        }
    }
}

TEST(EmailRules, SubjectKeyLinesAndAttachmentNames)
{
    // Leading blanks and any run of RE: or FW: prefixes, in any letter case and with or without a
    // following space, are dropped; FWD: and words that merely begin with Re are kept, and a
    // subject that is only a prefix keys as empty.
    const std::pair<const char*, const char*> subjects[] = {
        {"RE: fw: Re: Smith brief", "Smith brief"}, {"  Fw:RE:Listing", "Listing"}, {"Re:", ""},
        {"Regarding costs", "Regarding costs"},     {"FWD: note", "FWD: note"},     {"", ""},
    };
    for (const auto& [subject, key] : subjects)
        EXPECT_EQ(subjectSortKey(QString::fromUtf8(subject)), QString::fromUtf8(key)) << subject;
    // Every e-mail takes at least three lines, plus one per attachment beyond three: 0 to 3
    // attachments give 3, 4 gives 4 and 5 gives 5.
    for (const auto& [count, lines] : {std::pair{0, 3}, {1, 3}, {3, 3}, {4, 4}, {5, 5}})
        EXPECT_EQ(emailLines(count), lines) << count;
    // Each string is one attachment name, kept whole with its ';', ',' and leading blank; numbers
    // count from 1 in list order, so the second is 2.
    const std::vector<EmailAttachment> a = parseAttachments({QStringLiteral("a;b.pdf"), QStringLiteral(" c, d.doc")});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].name, "a;b.pdf");
    EXPECT_EQ(a[1].name, " c, d.doc");
    EXPECT_EQ(a[1].number, 2);
}

TEST(EmailRules, ReceivedDatesAndTimesReadAsQtReadsThem)
{
    // Quick for the control's own form, and the same as Qt's reading for every text.
    for (const char* text : {"07/12/2026", "31/12/9999", "01/01/0001", "29/02/2024", "29/02/2026", "31/04/2026",
                             "00/01/2026", "01/13/2026", "01/01/0000", "7/12/2026", "07-12-2026", "07/12/26",
                             " 07/12/2026", "07/12/2026 ", "0a/12/2026", "", "\u0661\u0662/12/2026"}) {
        // The expectation is whatever QDate::fromString makes of the text under dd/MM/yyyy, with 0
        // standing for an invalid date. The list mixes the exact form, edge dates such as
        // 31/12/9999 and 29/02/2024, and near misses in width, separator, blanks and digits.
        const QString s = QString::fromUtf8(text);
        const QDate d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
        EXPECT_EQ(receivedDateOf(s), d.isValid() ? DateTime::fromQDate(d) : 0) << text;
    }
    // The same comparison for times under HH:mm:ss, with 24:00:00, a 60th minute or second,
    // missing seconds, other separators and a trailing blank.
    for (const char* text : {"09:30:00", "23:59:59", "00:00:00", "24:00:00", "12:60:00", "12:00:60", "9:30:00", "09:30",
                             "09.30.00", "09:30:00 ", "", "0x:30:00"}) {
        const QString s = QString::fromUtf8(text);
        const QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        EXPECT_EQ(receivedTimeOf(s), t.isValid() ? DateTime::fromQTime(t) : 0) << text;
    }
}

TEST(EmailRules, OutsideNamesBecomePlainFileNames)
{
    // Directory parts by either slash, ':' and control characters are stripped, a run of dots
    // collapses to one or vanishes at the start, and a name left empty takes the fallback given.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("../etc"), QStringLiteral("etc")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\\b"), QStringLiteral("b")},
        {QStringLiteral("RE: costs; final"), QStringLiteral("RE costs; final")},
        {QStringLiteral("bad\x01\nname\x7f.pdf"), QStringLiteral("badname.pdf")},
        {QStringLiteral("report..pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral(".."), QStringLiteral("Attachment")},
        {QStringLiteral("..hidden"), QStringLiteral("hidden")},
        {QString(), QStringLiteral("Attachment")},
    };
    for (const auto& [name, clean] : cases)
        EXPECT_EQ(safeFileName(name, QStringLiteral("Attachment")), clean) << name.toStdString();
    // 300 characters plus .pdf, with no fallback given, is cut to at most 120 characters while the
    // extension survives.
    const QString longName = safeFileName(QString(300, QLatin1Char('x')) + QStringLiteral(".pdf"), {});
    EXPECT_LE(longName.size(), 120);
    EXPECT_TRUE(longName.endsWith(QLatin1String(".pdf")));

    // withExtension adds the extension only when the path has none, compares it without regard to
    // case (scan.PDF keeps its form), and adds nothing for an empty extension.
    EXPECT_EQ(withExtension(QStringLiteral("/d/scan"), QStringLiteral("pdf")), "/d/scan.pdf");
    EXPECT_EQ(withExtension(QStringLiteral("/d/scan.PDF"), QStringLiteral("pdf")), "/d/scan.PDF");
    EXPECT_EQ(withExtension(QStringLiteral("/d/scan"), QString()), "/d/scan");
    // The runnable extensions match without regard to case, as x.JAR shows.
    for (const char* runnable : {"x.sh", "x.desktop", "x.JAR", "x.exe", "x.py"})
        EXPECT_TRUE(executableFile(QString::fromLatin1(runnable))) << runnable;
    EXPECT_FALSE(executableFile(QStringLiteral("x.pdf")));

    // The documents root matches case-insensitively, with or without its trailing slash, and is
    // replaced by <Documents>; a sibling such as Docs2 that only shares the prefix text is outside
    // it, and a path elsewhere gives no value.
    EXPECT_EQ(documentsRelativeName(QStringLiteral("/srv/Docs/Matters/a.eml"), QStringLiteral("/srv/Docs/")),
              QStringLiteral("<Documents>/Matters/a.eml"));
    EXPECT_EQ(documentsRelativeName(QStringLiteral("/srv/DOCS/a.eml"), QStringLiteral("/srv/Docs")),
              QStringLiteral("<Documents>/a.eml"));
    EXPECT_FALSE(documentsRelativeName(QStringLiteral("/srv/Docs2/a.eml"), QStringLiteral("/srv/Docs/")));
    EXPECT_FALSE(documentsRelativeName(QStringLiteral("/tmp/a.eml"), QStringLiteral("/srv/Docs/")));
}

// Names that meet in one save are numbered before the extension, letter
// case aside; a name the save has not met is kept.
TEST(EmailRules, NamesThatMeetInOneSaveAreNumbered)
{
    // One set serves every call below, so each name a call reserves counts against the next, as
    // within one save.
    FileNamesTaken taken;
    takeFileName(QStringLiteral("chosen.pdf"), taken); // a name the user typed
    // Traced in order: the first same.txt is free; the second becomes same (2).txt; SAME.TXT meets
    // both without regard to case and becomes SAME (3).TXT; a literal same (2).txt is now taken
    // and gets its own suffix. The number goes before the last dot only, and at the end of a name
    // with no dot.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("same.txt"), QStringLiteral("same.txt")},
        {QStringLiteral("same.txt"), QStringLiteral("same (2).txt")},
        {QStringLiteral("SAME.TXT"), QStringLiteral("SAME (3).TXT")},
        {QStringLiteral("same (2).txt"), QStringLiteral("same (2) (2).txt")},
        {QStringLiteral("notes"), QStringLiteral("notes")},
        {QStringLiteral("notes"), QStringLiteral("notes (2)")},
        {QStringLiteral("report.final.pdf"), QStringLiteral("report.final.pdf")},
        {QStringLiteral("report.final.pdf"), QStringLiteral("report.final (2).pdf")},
        {QStringLiteral("Chosen.pdf"), QStringLiteral("Chosen (2).pdf")},
    };
    for (const auto& [name, given] : cases)
        EXPECT_EQ(distinctFileName(name, taken), given) << name.toStdString();
}

// --- the window on a mailbox --------------------------------------------------------------------

const QString kPassword = QStringLiteral("Mbx-pass-58");

// Builds a plain-text message, or a multipart/mixed one with one base64 part per attachment whose
// bytes are "content of <name>"; the sender defaults to a fixed address. The Message-ID comes from
// qHash of the subject, so two messages with one subject share it.
QByteArray message(const QString& subject, const QStringList& attachments = {}, const QString& from = {})
{
    QByteArray m = "From: " + (from.isEmpty() ? QByteArray("Clerk Jones <clerk@chambers.test>") : from.toUtf8())
                   + "\r\nTo: counsel@chambers.test\r\nSubject: " + subject.toUtf8() + "\r\nMessage-ID: <"
                   + QByteArray::number(qHash(subject)) + "@test>\r\nMIME-Version: 1.0\r\n";
    if (attachments.isEmpty())
        return m + "Content-Type: text/plain; charset=utf-8\r\n\r\nBody of " + subject.toUtf8() + "\r\n";
    m +=
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n";
    for (const QString& a : attachments)
        m += "--b\r\nContent-Type: application/octet-stream; name=\"" + a.toUtf8()
             + "\"\r\nContent-Disposition: attachment; filename=\"" + a.toUtf8()
             + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + QByteArray("content of " + a.toUtf8()).toBase64()
             + "\r\n";
    return m + "--b--\r\n";
}

// An attachment given as its Content-Disposition, the name it should be read
// as, and its bytes.
struct RawAttachment {
    // The raw header value after "Content-Disposition: ", so a test can use quoted or RFC 2231
    // encoded filenames.
    QByteArray disposition;
    // What the window is expected to list and propose for this part.
    QString name;
    // Sent as base64; tests compare saved files against it byte for byte.
    QByteArray content;
};

// A message "Three files." with the attachments as given, base64 encoded.
QByteArray messageWith(const char* subject, const char* messageId, const std::vector<RawAttachment>& parts)
{
    // Unlike message(), the caller gives the Message-ID, and the parts' Content-Type carries no
    // name, so the disposition alone names each attachment.
    QByteArray raw = QByteArray("From: Clerk Jones <clerk@chambers.test>\r\nTo: counsel@chambers.test\r\nSubject: ")
                     + subject + "\r\nMessage-ID: <" + messageId + ">\r\nMIME-Version: 1.0\r\n"
                     + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                       "--b\r\nContent-Type: text/plain\r\n\r\nThree files.\r\n";
    for (const RawAttachment& p : parts)
        raw += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + p.disposition
               + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + p.content.toBase64() + "\r\n";
    return raw + "--b--\r\n";
}

// Puts a message in a mailbox with the received moment given, as a delivery would.
void deliver(int port, const QString& user, const char* mailbox, const QByteArray& raw, const QDateTime& when)
{
    // A separate connection per delivery, logged in as the given user; an ASSERT failing here
    // returns from this helper only.
    mailimap* imap = mailimap_new(0, nullptr);
    ASSERT_EQ(mailimap_socket_connect(imap, "127.0.0.1", uint16_t(port)), MAILIMAP_NO_ERROR_NON_AUTHENTICATED);
    ASSERT_EQ(mailimap_login(imap, user.toUtf8().constData(), kPassword.toUtf8().constData()), MAILIMAP_NO_ERROR);
    // APPEND's internal date is what the window reads as received, so the moment is written in
    // local time with its UTC offset.
    const QDateTime local = when.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    // The offset in minutes is folded into the signed HHMM integer the date-time takes: +330 gives
    // 5*100+30 = 530, and -90 gives -1*100-30 = -130.
    const int zone = (offset / 60) * 100 + offset % 60;
    mailimap_date_time* dt =
        mailimap_date_time_new(local.date().day(), local.date().month(), local.date().year(), local.time().hour(),
                               local.time().minute(), local.time().second(), zone);
    // The raw bytes are appended unchanged and with no flags.
    EXPECT_EQ(mailimap_append(imap, mailbox, nullptr, dt, raw.constData(), size_t(raw.size())), MAILIMAP_NO_ERROR);
    mailimap_date_time_free(dt);
    mailimap_logout(imap);
    mailimap_free(imap);
}

// Stands between the store control and the mail server, passing every byte
// on, but cuts the server's answer to the first command that holds `command`
// after `keep` bytes: both sides are closed mid-answer, as a dropped
// connection leaves them. Later connections pass whole.
class CuttingRelay {
public:
    // Binds a loopback listener on port 0, so the system picks a free port that getsockname reads
    // back; port() stays 0 if any step fails. The stop pipe lets the destructor wake the poll
    // loop, and the thread starts only once the pipe exists.
    CuttingRelay(int serverPort, QByteArray command, int keep)
        : m_serverPort(serverPort), m_command(std::move(command)), m_keep(keep)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&a), size) == 0 && ::listen(m_listener, 4) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            m_port = ntohs(a.sin_port);
        if (::pipe(m_stop) == 0)
            m_thread = std::thread([this] { run(); });
    }
    // One byte on the stop pipe ends run() before the join, so the descriptors are closed only
    // after the thread has stopped polling them.
    ~CuttingRelay()
    {
        if (m_thread.joinable()) {
            (void)::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (const int fd : {m_listener, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }
    int port() const { return m_port; }
    // Reads the flag the relay thread sets once an answer has been cut.
    bool cut() const { return m_cut; }

private:
    // One accepted client with its own connection to the real server; both are closed together.
    struct Pair {
        int client, server;
        QByteArray asked; // what the client sent, while the cut waits
        // Set once the client's bytes so far contain the command; from then on every answer byte
        // on this pair counts toward keep.
        bool armed = false;
        int passed = 0; // bytes of the cut answer passed on
    };

    // Returns -1 on a failed connect, and run() then drops the accepted client.
    static int connectTo(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void run()
    {
        // Pairs live only on this thread; the pollfd list is rebuilt each round because pairs come
        // and go.
        std::vector<Pair> pairs;
        for (;;) {
            // Entry 0 is the stop pipe and entry 1 the listener; each pair's client and server
            // follow at 2+2i and 3+2i, the indices read back below.
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            // The poll waits with no timeout for traffic, a new connection or the stop byte; any
            // event on the stop pipe ends the loop.
            if (::poll(fds.data(), fds.size(), -1) < 0 || fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                // A client is kept only when its server connection opens, so a pair never holds
                // -1.
                const int server = client >= 0 ? connectTo(m_serverPort) : -1;
                if (server >= 0)
                    pairs.push_back({client, server});
                else if (client >= 0)
                    ::close(client);
            }
            std::vector<std::size_t> closed;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                const short fromClient = fds[2 + 2 * i].revents, fromServer = fds[3 + 2 * i].revents;
                char buffer[65536];
                bool end = false;
                if (fromClient) {
                    const ssize_t n = ::read(p.client, buffer, sizeof buffer);
                    end = n <= 0 || ::write(p.server, buffer, std::size_t(n)) != n;
                    // A command can arrive split over reads, so the client's bytes are gathered
                    // until it shows. Once any pair has cut, m_cut keeps later pairs from arming,
                    // which lets reconnections pass whole.
                    if (n > 0 && !m_cut && !p.armed) {
                        p.asked.append(buffer, n);
                        p.armed = p.asked.contains(m_command);
                    }
                }
                if (!end && fromServer) {
                    const ssize_t n = ::read(p.server, buffer, sizeof buffer);
                    // Before arming the whole read passes; after it, only what is left of keep,
                    // e.g. keep 300 with reads of 200 then 250 passes 200 then 100.
                    ssize_t pass = n;
                    if (p.armed && n > 0)
                        pass = std::min<ssize_t>(n, m_keep - p.passed);
                    end = n <= 0 || ::write(p.client, buffer, std::size_t(pass)) != pass;
                    // Reaching keep marks the cut and ends the pair, closing both sockets so each
                    // side sees a connection dropped mid-answer.
                    if (p.armed && n > 0 && (p.passed += int(pass)) >= m_keep) {
                        m_cut = true;
                        end = true;
                    }
                }
                if (end)
                    closed.push_back(i);
            }
            // Erased from the back, so the indices still to be used point at the same pairs.
            for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
                ::close(pairs[*it].client);
                ::close(pairs[*it].server);
                pairs.erase(pairs.begin() + std::ptrdiff_t(*it));
            }
        }
        // Pairs still open at the stop are closed here; the listener and the pipe are closed by
        // the destructor.
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    int m_serverPort;
    QByteArray m_command;
    // Bytes of the armed answer passed on before the cut.
    int m_keep;
    int m_listener = -1, m_port = 0;
    // Read end [0] is polled by run(); the destructor writes to [1].
    int m_stop[2] = {-1, -1};
    // Written on the relay thread and read on the test thread through cut().
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

// Runs pending events, then deferred deletions, three times over, so objects released with
// deleteLater, and events their deletion posts, are gone before the test looks.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Chooses the matter in the next "Select Matter" window that opens.
void chooseMatterWhenAsked(int32_t job)
{
    // The zero-delay timer fires inside the modal Select Matter window's own event loop once the
    // action has opened it, so it must be armed before the action is called. The window is looked
    // for as the modal widget or inside it.
    QTimer::singleShot(0, [job] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* s = modal ? qobject_cast<SelectMatter*>(modal) : nullptr;
        if (!s && modal)
            s = modal->findChild<SelectMatter*>();
        if (!s) {
            ADD_FAILURE() << "no matter was asked for";
            return;
        }
        EXPECT_TRUE(s->highlight(job));
        s->selectHighlighted();
    });
}

// Chooses the matter in the next "Select Matter" window once `meanwhile` has
// run while it is open, its event loop turning.
void chooseMatterAfter(int32_t job, std::function<void()> meanwhile)
{
    // The callback runs inside the modal window's loop, so meanwhile can deliver, poll or expunge
    // while the action waits on the choice; the job is chosen only after it returns.
    QTimer::singleShot(0, [job, meanwhile = std::move(meanwhile)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* s = modal ? qobject_cast<SelectMatter*>(modal) : nullptr;
        if (!s && modal)
            s = modal->findChild<SelectMatter*>();
        if (!s) {
            ADD_FAILURE() << "no matter was asked for";
            return;
        }
        meanwhile();
        EXPECT_TRUE(s->highlight(job));
        s->selectHighlighted();
    });
}

// Removes every message of a mailbox, as another mail program may.
void expungeAll(int port, const QString& user, const char* mailbox)
{
    // Selects the mailbox, flags 1:* as deleted (libetpan takes an interval end of 0 as *) and
    // expunges, leaving the mailbox empty.
    mailimap* imap = mailimap_new(0, nullptr);
    ASSERT_EQ(mailimap_socket_connect(imap, "127.0.0.1", uint16_t(port)), MAILIMAP_NO_ERROR_NON_AUTHENTICATED);
    ASSERT_EQ(mailimap_login(imap, user.toUtf8().constData(), kPassword.toUtf8().constData()), MAILIMAP_NO_ERROR);
    ASSERT_EQ(mailimap_select(imap, mailbox), MAILIMAP_NO_ERROR);
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
    mailimap_store_att_flags* deleted = mailimap_store_att_flags_new_add_flags(flags);
    mailimap_set* all = mailimap_set_new_interval(1, 0);
    EXPECT_EQ(mailimap_store(imap, all, deleted), MAILIMAP_NO_ERROR);
    mailimap_set_free(all);
    mailimap_store_att_flags_free(deleted);
    EXPECT_EQ(mailimap_expunge(imap), MAILIMAP_NO_ERROR);
    mailimap_logout(imap);
    mailimap_free(imap);
}

// Each test gets a fresh data file and its own mailbox user on one IMAP server started for the
// whole suite, plus an MDI area where the thread manager opens windows.
class EmailsWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QList<QPair<QString, QString>> users;
        // Sixteen users, one for each of the suite's tests, since nextUser only moves forward and
        // a mailbox keeps every message delivered to it.
        for (int i = 0; i < 16; ++i)
            users.push_back({QStringLiteral("counsel%1@chambers.test").arg(i), kPassword});
        server = new DovecotServer(users);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // The server is started once, so its failure text is what explains a run where every test
        // fails here.
        ASSERT_TRUE(server->running()) << server->failure().toStdString();
        user = QStringLiteral("counsel%1@chambers.test").arg(nextUser++);
        // Removing the ini file drops settings such as PollForNew kept by an earlier test's
        // window.
        QFile::remove(paths::iniFile());
        file.emplace(TempDataFile::practice(TempDataFile::Size::Tiny));
        // Table names, the documents folder and the outside folder all live under the temporary
        // data file's folder.
        SetTableNames(true, file->path());
        documents = file->folder() + QStringLiteral("Documents/");
        outside = file->folder() + QStringLiteral("Desktop/");
        QDir().mkpath(documents);
        QDir().mkpath(outside);
        AppUtility().setDocumentsFolder(documents);
        // The window kinds the tests open by name are registered before any StartProcedureByName
        // call.
        tm = std::make_unique<AppThreadManagerClass>();
        installAppThreadManager(tm.get());
        registerEmailWindows(*tm);
        registerMatterWindows(*tm);
        registerDocumentRegisterWindows(*tm);
        area = std::make_unique<QMdiArea>();
        area->resize(1400, 900);
        area->show();
        tm->setMdiArea(area.get());
        // Signs on with every right, so actions are refused only where a test takes rights away.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("TST"), allRights());

        // The data file's mailbox, as "Configure File" keeps it.
        paths::ensureFolder(paths::dataFolder());
        // FileHistory lives in the data folder, so its location is set before it is read.
        SetTableLocation(FileHistory::table(), paths::dataFolder() + QStringLiteral("History.dat"));
        ThreadContext c;
        std::optional<FileHistory> known;
        // The data file's row is updated in place, or a primed one inserted, pointing the mailbox
        // at the local server's port and this test's user.
        ASSERT_TRUE(c.file<FileHistory>().fetch(known, FileHistory::FileNameKey, {c.dataFile()}).isOk());
        FileHistory entry = known ? *known : c.file<FileHistory>().prime();
        entry.FILENAME = c.dataFile();
        entry.IMAPSERVER = QStringLiteral("127.0.0.1");
        entry.IMAPPORT = server->port();
        entry.IMAPUSER = user;
        ASSERT_TRUE((known ? c.file<FileHistory>().update(*known, entry) : c.file<FileHistory>().insert(entry)).isOk());
        // The password is kept apart from the row, against the data file name.
        ASSERT_TRUE(setStoreMailPassword(c.dataFile(), kPassword));

        // A matter with a firm; documents are kept in matter folders.
        for (Matter m : rowsOf(c.file<Matter>(), Matter::CodeKey)) {
            std::optional<Contact> firm;
            // The first matter whose firm can be fetched is made active and used; a matter without
            // one is passed over.
            if (m.FirmCode <= 0 || !c.file<Contact>().fetch(firm, Contact::CodeKey, {m.FirmCode}).isOk() || !firm)
                continue;
            m.Active = 1;
            ASSERT_TRUE(c.file<Matter>().update(m).isOk());
            matter = m;
            firmName = firm->ContactName;
            // Document saving is switched on in the System record, and its folder strategy is kept
            // for building matter folders.
            System settings;
            ASSERT_TRUE(readSystemRecord(c, settings).isOk());
            System on = settings;
            on.SAVEDOCUMENTS = 1;
            ASSERT_TRUE(c.file<System>().update(settings, on).isOk());
            strategy = on.DIRECTORYSAVESTRATEGY;
            break;
        }
        // A practice file with no such matter fails here, before any test body runs.
        ASSERT_GT(matter.JobCode, 0);
        // Ids present now are left out by newDocuments.
        for (const Documents& d : allRows(c.file<Documents>()))
            preExisting.push_back(d.DOCUMENTID);
        opened.clear();
        // Opening a file records its text instead of launching anything, so tests can check what
        // was opened.
        automation::setOpenHandler([this](const QString& path) {
            QFile f(path);
            opened << (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
            return true;
        });
        prompts().clear();
    }

    void TearDown() override
    {
        // Windows go first, with their deferred deletions run, while the thread manager they
        // belong to still exists; the data file goes last, after the settings that point into it
        // are reset.
        area.reset();
        settle();
        tm.reset();
        automation::setOpenHandler(nullptr);
        AppUtility().setDocumentsFolder(QString());
        SetTableLocation(FileHistory::table(), QString());
        SetTableNames(false, QString());
        GlobalSecurity().SetUser(0, {}, {}, {});
        file.reset();
    }

    // Delivers to this test's user on the suite's server.
    void deliver(const QByteArray& raw, const QDateTime& when, const char* mailbox = "INBOX")
    {
        test::deliver(server->port(), user, mailbox, raw, when);
    }

    // The data file's mailbox reached through `port`, as a window opened next connects.
    static void mailThrough(int port)
    {
        ThreadContext c;
        std::optional<FileHistory> entry;
        // The row written in SetUp must exist; only its port changes, so the next window opened
        // connects through the relay.
        ASSERT_TRUE(c.file<FileHistory>().fetch(entry, FileHistory::FileNameKey, {c.dataFile()}).isOk() && entry);
        FileHistory through = *entry;
        through.IMAPPORT = port;
        ASSERT_TRUE(c.file<FileHistory>().update(*entry, through).isOk());
    }

    // Opens the window through the thread manager and waits for its first load; returns nullptr
    // when the active sub-window is not an EditEmails.
    EditEmails* openWindow()
    {
        EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditEmails")), StartResult::Opened);
        settle();
        auto* sub = area->activeSubWindow();
        auto* w = sub ? qobject_cast<EditEmails*>(sub->widget()) : nullptr;
        if (w)
            waitLoaded(*w);
        // The documents folder as the open window sees it, with the matter's folder made.
        documents = AppUtility().DocumentsFolder();
        matterFolder = AppUtility().GetMatterFolder(strategy, matter.ShortName, firmName);
        EXPECT_TRUE(QDir().mkpath(matterFolder)) << matterFolder.toStdString();
        return w;
    }

    // The window open on a message delivered with `parts`, its body read and
    // each part listed under its name; nullptr (the failure told) else.
    EditEmails* openWithAttachments(const char* subject, const char* messageId, const std::vector<RawAttachment>& parts,
                                    int32_t& id)
    {
        deliver(messageWith(subject, messageId, parts), QDateTime::currentDateTime());
        EditEmails* w = openWindow();
        if (!w)
            return nullptr;
        // The body is read at once, since attachment names are known only after it.
        id = idOf(*w, QString::fromUtf8(subject));
        if (!w->readBody(id)) {
            ADD_FAILURE() << "the body of " << subject << " was not read";
            return nullptr;
        }
        QStringList names;
        for (const RawAttachment& p : parts)
            names << p.name;
        EXPECT_EQ(w->model().find(id)->attachments, names);
        // nullptr when the listed names differ, so callers stop at their ASSERT_NE.
        return w->model().find(id)->attachments == names ? w : nullptr;
    }

    // Waits until loading() is false, then settles so the finished load's queued events have run.
    static void waitLoaded(EditEmails& w)
    {
        (void)waitUntil([&w] { return !w.loading(); }, "the e-mails to load");
        settle();
    }

    // Subjects in model order, which is the order the list shows.
    static QStringList subjects(EditEmails& w)
    {
        QStringList out;
        for (const EmailRow& e : w.model().emails())
            out << e.subject;
        return out;
    }

    // showWhat is 1-based as the tests use it: 1 for today, 2 for the last seven days and 5 for
    // the date range.
    static void choose(EditEmails& w, const QString& folder, int showWhat, int32_t from = 0, int32_t to = 0)
    {
        w.folder()->setCurrentText(folder);
        w.showWhat()->setCurrentIndex(showWhat - 1);
        // setCurrentIndex does not emit activated, so the signal is emitted here as a user's pick
        // would; a date range is then set and loaded in full.
        Q_EMIT w.showWhat()->activated(showWhat - 1);
        waitLoaded(w);
        if (from) {
            w.startDate()->setDate(from);
            w.endDate()->setDate(to);
            w.LoadEmails(false);
            waitLoaded(w);
        }
    }

    // Returns 0 when no listed e-mail has the subject; the first match wins.
    int32_t idOf(EditEmails& w, const QString& subject)
    {
        for (const EmailRow& e : w.model().emails())
            if (e.subject == subject)
                return e.recordId;
        return 0;
    }

    // Rows in table order whose id was not present at set-up.
    std::vector<Documents> newDocuments()
    {
        ThreadContext c;
        std::vector<Documents> out;
        for (const Documents& d : allRows(c.file<Documents>()))
            if (std::find(preExisting.begin(), preExisting.end(), d.DOCUMENTID) == preExisting.end())
                out.push_back(d);
        return out;
    }

    static DovecotServer* server;
    // Moves forward across the suite's tests and is never reset.
    static int nextUser;
    QString user;
    std::optional<TempDataFile> file;
    std::unique_ptr<AppThreadManagerClass> tm;
    std::unique_ptr<QMdiArea> area;
    // documents and matterFolder are read again by openWindow, as the window sees them.
    QString documents, outside, matterFolder, firmName;
    // The System folder strategy used to build a matter's folder.
    int strategy = 0;
    Matter matter;
    std::vector<int32_t> preExisting;
    // Texts of the files the open handler was asked to open, in order.
    QStringList opened;
};

DovecotServer* EmailsWindowTest::server = nullptr;
int EmailsWindowTest::nextUser = 0;

// A local date-time, as the window shows received moments.
QDateTime localAt(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST_F(EmailsWindowTest, PeriodsFoldersAndLinesPerMessage)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Four messages straddle the edges of 1 to 3 March to the second; the rest are recent, so the
    // relative periods list them, and two go to the Sent mailbox.
    deliver(message(QStringLiteral("Before the range")), localAt(2026, 2, 28, 23, 59, 59));
    deliver(message(QStringLiteral("First moment")), localAt(2026, 3, 1, 0, 0, 0));
    deliver(message(QStringLiteral("Last moment"), {QStringLiteral("a.pdf")}), localAt(2026, 3, 3, 23, 59, 59));
    deliver(message(QStringLiteral("After the range")), localAt(2026, 3, 4, 0, 0, 0));
    const QStringList five{"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"};
    deliver(message(QStringLiteral("Five files"), five), now.addDays(-2));
    deliver(message(QStringLiteral("RE: fw: Today's note")), now);
    deliver(message(QStringLiteral("Sent reply"), {QStringLiteral("s.doc")}), now, "Sent");
    deliver(message(QStringLiteral("Sent plain")), now, "Sent");

    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    // No message should be shown while opening; each one is reported.
    for (const PromptMessage& m : prompts().messages())
        ADD_FAILURE() << m.title.toStdString() << ": " << m.text.toStdString();
    // The window opens on today's Inbox.
    EXPECT_EQ(w->showWhat()->currentText(), "Today");
    EXPECT_EQ(subjects(*w), (QStringList{"RE: fw: Today's note"}));
    // The last 7 days, newest first.
    choose(*w, QStringLiteral("Inbox - All"), 2);
    EXPECT_EQ(subjects(*w), (QStringList{"RE: fw: Today's note", "Five files"}));
    // Three lines per e-mail, one per attachment from four on.
    EXPECT_EQ(w->model().rowCount(), 3 + 5);
    const int five0 = w->model().firstRowOf(idOf(*w, QStringLiteral("Five files")));
    // The body must be read before attachment names are in the model.
    ASSERT_TRUE(w->readBody(idOf(*w, QStringLiteral("Five files"))));
    // Line five of Five files holds its fifth attachment and line three the Subject label; the
    // address column shows only the display name, on the first line alone.
    EXPECT_EQ(w->model().index(five0 + 4, EmailListModel::AttachmentColumn).data().toString(), "5.pdf");
    EXPECT_EQ(w->model().index(five0 + 2, EmailListModel::HeaderColumn).data().toString(), "Subject: ");
    EXPECT_EQ(w->model().index(five0, EmailListModel::AddressColumn).data().toString(), "Clerk Jones");
    EXPECT_TRUE(w->model().index(five0 + 4, EmailListModel::AddressColumn).data().toString().isEmpty());

    // Date-range cases use 1 to 3 March and relative ones pass 0, so choose skips the dates; the
    // range lists both edge messages and neither outside one, and attachments-only views keep just
    // the messages with a part.
    const struct {
        const char* folder;
        int showWhat;
        QStringList listed;
    } cases[] = {
        {"Inbox - All", 1, {"RE: fw: Today's note"}},          {"Inbox - Attachments Only", 2, {"Five files"}},
        {"Inbox - All", 5, {"Last moment", "First moment"}},   {"Inbox - Attachments Only", 5, {"Last moment"}},
        {"Sent Items - All", 1, {"Sent plain", "Sent reply"}}, {"Sent Items - Attachments Only", 3, {"Sent reply"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.showWhat));
        choose(*w, QString::fromLatin1(c.folder), c.showWhat, c.showWhat == 5 ? DateTime::fromYmd(2026, 3, 1) : 0,
               DateTime::fromYmd(2026, 3, 3));
        EXPECT_EQ(subjects(*w), c.listed);
    }
    // The date fields are enabled only for the date range, at index 4.
    EXPECT_FALSE(w->startDate()->isEnabled() && w->showWhat()->currentIndex() != 4);

    // Sorting by subject leaves the prefixes out.
    choose(*w, QStringLiteral("Inbox - All"), 5, DateTime::fromYmd(2026, 2, 1), DateTime::fromYmd(2026, 12, 31));
    // Sorts ascending by subject over every Inbox message from February to December.
    w->model().sortBy(EmailListModel::Order::Subject, false);
    EXPECT_EQ(subjects(*w).first(), "After the range");
    EXPECT_EQ(subjects(*w).last(), "RE: fw: Today's note");
    EXPECT_TRUE(prompts().messages().empty()) << prompts().messages().front().text.toStdString();
}

TEST_F(EmailsWindowTest, APollAddsExactlyTheNewMessages)
{
    // A minute in the past, so Later at +30 seconds is still before now.
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    deliver(message(QStringLiteral("Old")), newest.addSecs(-600));
    deliver(message(QStringLiteral("Newest")), newest);
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    // A fresh ini file leaves polling on.
    EXPECT_TRUE(w->pollBox()->isChecked());
    EXPECT_TRUE(w->pollTimer()->isActive());
    EXPECT_EQ(subjects(*w), (QStringList{"Newest", "Old"}));

    // One in the same second as the newest, one later.
    deliver(message(QStringLiteral("Same second")), newest);
    deliver(message(QStringLiteral("Later")), newest.addSecs(30));
    w->LoadEmails(true);
    waitLoaded(*w);
    EXPECT_EQ(subjects(*w).size(), 4);
    EXPECT_TRUE(subjects(*w).contains(QStringLiteral("Same second")));
    EXPECT_EQ(subjects(*w).first(), "Later");
    w->LoadEmails(true);
    waitLoaded(*w);
    EXPECT_EQ(subjects(*w).size(), 4);

    // Unticking stops the polling; the choice is kept for the next window.
    w->pollBox()->setChecked(false);
    EXPECT_FALSE(w->pollTimer()->isActive());
    // Closing the window writes the choice to the ini file under Emails/PollForNew.
    area->closeAllSubWindows();
    settle();
    EXPECT_EQ(IniFile(paths::iniFile()).value(QStringLiteral("Emails"), QStringLiteral("PollForNew"), {}), "0");
}

// Messages moved in from other folders get the mailbox's next numbers, so
// the numbers are no guide to when each was received.
TEST_F(EmailsWindowTest, TheListIsInReceivedOrderWhateverTheMailboxNumbers)
{
    const QDateTime now = QDateTime::currentDateTime().addSecs(-5);
    // The window opens on today's list, so every message must fall on today's date.
    if (now.addSecs(-900).date() != now.date())
        GTEST_SKIP() << "the messages of this test would straddle midnight";
    // Delivered out of received order, so the mailbox numbers rise in another order than the
    // received times.
    deliver(message(QStringLiteral("Newest")), now.addSecs(-10));
    deliver(message(QStringLiteral("Oldest")), now.addSecs(-900));
    deliver(message(QStringLiteral("Middle")), now.addSecs(-300));
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(subjects(*w), (QStringList{"Newest", "Middle", "Oldest"}));

    // A poll inserts into that order.
    deliver(message(QStringLiteral("Latest")), now);
    w->LoadEmails(true);
    waitLoaded(*w);
    EXPECT_EQ(subjects(*w), (QStringList{"Latest", "Newest", "Middle", "Oldest"}));
}

TEST_F(EmailsWindowTest, AnAnswerCutMidWayLeavesTheListIncompleteAndToldOnce)
{
    // More messages than the newest ones fetched by number, so the older ones
    // wait for a search and a fetch of their own: each answer is cut in turn.
    const QDateTime now = QDateTime::currentDateTime().addSecs(-5);
    if (now.addSecs(-120).date() != now.date())
        GTEST_SKIP() << "the messages of this test would straddle midnight";
    QStringList all;
    // Sixty messages a second apart, the last the newest; all is built newest first as the list
    // shows them, and newest holds the 50 the first fetch lists.
    for (int i = 0; i < 60; ++i) {
        deliver(message(QStringLiteral("Message %1").arg(i)), now.addSecs(i - 60));
        all.prepend(QStringLiteral("Message %1").arg(i));
    }
    const QStringList newest = all.mid(0, 50);
    // Keeps 12 bytes of the search answer, or 300 of the fetch answer, before the cut.
    const std::pair<const char*, int> cuts[] = {{"UID SEARCH", 12}, {"UID FETCH", 300}};
    for (const auto& [command, keep] : cuts) {
        SCOPED_TRACE(command);
        // A fresh relay per case, destroyed at the end of the iteration after its window is
        // closed.
        CuttingRelay relay(server->port(), command, keep);
        ASSERT_NO_FATAL_FAILURE(mailThrough(relay.port()));
        prompts().clear();
        EditEmails* w = openWindow();
        ASSERT_NE(w, nullptr);
        // The first load already ran inside openWindow, so the cut must have happened there.
        EXPECT_TRUE(relay.cut());
        // The rows read before the cut, in their order; told once; not shown as the whole list.
        EXPECT_EQ(subjects(*w), newest);
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompts().messages().front().title, "Load Emails");
        EXPECT_TRUE(prompts().messages().front().text.startsWith(QLatin1String("Couldn't read all the Emails : ")))
            << prompts().messages().front().text.toStdString();
        EXPECT_FALSE(w->complete());
        EXPECT_FALSE(w->incompleteNote()->isHidden());

        // Nothing was taken as seen on the strength of the cut: the next poll
        // finds every message the cut left out.
        w->LoadEmails(true);
        waitLoaded(*w);
        EXPECT_EQ(subjects(*w), all);
        EXPECT_TRUE(w->complete());
        EXPECT_TRUE(w->incompleteNote()->isHidden());
        // The successful poll adds no second message.
        EXPECT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        area->closeAllSubWindows();
        settle();
    }
}

// A connection dropped while an e-mail is read whole is a failure of that
// read, never an e-mail without attachments: the list asks for the body again
// at its next load, and an attachments-only view stops incomplete, told once.
// Each cut falls inside the message's text, where the reader waits for more.
TEST_F(EmailsWindowTest, AWholeMessageCutOffIsNotTakenAsOneWithoutAttachments)
{
    // Not today's: the window's first view lists nothing, so the cut falls where each part asks.
    deliver(message(QStringLiteral("Opinion"), {QStringLiteral("opinion.pdf")}),
            QDateTime::currentDateTime().addDays(-2));
    // Asking for the body column's data starts the body read, as a paint would; returns the first
    // e-mail's id, or 0 when none is listed.
    auto bodyShown = [](EditEmails& w) {
        const int32_t id = w.model().emails().empty() ? 0 : w.model().emails().front().recordId;
        (void)w.model().index(w.model().firstRowOf(id), EmailListModel::BodyColumn).data(); // as a paint asks
        return id;
    };
    {
        SCOPED_TRACE("the list");
        // Keeps 120 bytes of the whole message's answer, which falls inside the message text.
        CuttingRelay relay(server->port(), "BODY.PEEK[]", 120);
        ASSERT_NO_FATAL_FAILURE(mailThrough(relay.port()));
        EditEmails* w = openWindow();
        ASSERT_NE(w, nullptr);
        choose(*w, QStringLiteral("Inbox - All"), 2);
        ASSERT_EQ(subjects(*w), QStringList{QStringLiteral("Opinion")});
        int32_t id = bodyShown(*w);
        // The read runs in the background, so the cut is waited for.
        ASSERT_TRUE(waitUntil([&] { return relay.cut(); }, "the body's read to be cut"));
        settle();
        // The failed read leaves the body unread and the attachments empty rather than read as
        // none, so the next load asks again.
        EXPECT_FALSE(w->model().find(id)->bodyRead);
        EXPECT_TRUE(w->model().find(id)->attachments.isEmpty());

        // A full reload lists the e-mail again, and a fresh body read, through a relay that now
        // passes whole, finds the attachment.
        w->LoadEmails(false);
        waitLoaded(*w);
        id = bodyShown(*w);
        ASSERT_TRUE(waitUntil([&] { return w->model().find(id)->bodyRead; }, "the body to be read again"));
        EXPECT_EQ(w->model().find(id)->attachments, QStringList{QStringLiteral("opinion.pdf")});
        // A failed body read for the list shows no message.
        EXPECT_TRUE(prompts().messages().empty()) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        area->closeAllSubWindows();
        settle();
    }
    {
        SCOPED_TRACE("attachments only");
        CuttingRelay relay(server->port(), "BODY.PEEK[]", 120);
        ASSERT_NO_FATAL_FAILURE(mailThrough(relay.port()));
        EditEmails* w = openWindow();
        ASSERT_NE(w, nullptr);
        // An attachments-only view reads each body to learn whether it has attachments, so the cut
        // stops this load incomplete with one message.
        choose(*w, QStringLiteral("Inbox - Attachments Only"), 2);
        EXPECT_TRUE(relay.cut());
        EXPECT_TRUE(subjects(*w).isEmpty());
        EXPECT_FALSE(w->complete());
        ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompts().messages().front().title, "Load Emails");

        // The poll's reads pass whole and list the e-mail.
        w->LoadEmails(true);
        waitLoaded(*w);
        EXPECT_EQ(subjects(*w), QStringList{QStringLiteral("Opinion")});
        EXPECT_TRUE(w->complete());
    }
}

TEST_F(EmailsWindowTest, EachActionRecordsItsDocument)
{
    // Only the time 09:30:15 is used, put on yesterday's date so that the last seven days list it.
    const QDateTime received = localAt(2026, 12, 10, 9, 30, 15).addDays(0);
    const QDateTime when = QDateTime::currentDateTime().addDays(-1);
    const QDateTime at(when.date(), received.time());
    // A quoted display name, which every recorded document must take as its author.
    deliver(message(QStringLiteral("Brief: Smith; v Jones"), {QStringLiteral("opinion.pdf")},
                    QStringLiteral("\"Registry Clerk\" <registry@court.test>")),
            at);
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    choose(*w, QStringLiteral("Inbox - All"), 2);
    const int32_t id = idOf(*w, QStringLiteral("Brief: Smith; v Jones"));
    ASSERT_TRUE(w->selectEmail(id));
    // The entry id is what the register stores for a linked e-mail.
    const QString entryId = w->selected()->entryId;

    // The e-mail into the documents root: stored under "<Documents>".
    chooseMatterWhenAsked(matter.JobCode);
    // The file choice is answered with another name; the proposal, checked below, is the subject
    // with its colon removed.
    prompts().answerFile(documents + QStringLiteral("brief.eml"));
    EXPECT_EQ(w->saveEmail(), Level::Done);
    ASSERT_FALSE(prompts().fileChoices().empty());
    EXPECT_EQ(prompts().fileChoices().back().title, "Save Email for Brief: Smith; v Jones");
    EXPECT_TRUE(prompts().fileChoices().back().path.endsWith(QLatin1String("Brief Smith; v Jones.eml")));
    QFile eml(documents + QStringLiteral("brief.eml"));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(eml.readAll().contains("Subject: Brief: Smith; v Jones"));
    // Saved files carry no owner execute bit.
    EXPECT_FALSE(QFileInfo(eml).permissions() & QFileDevice::ExeOwner);

    // The attachment outside the root, typed without its extension: the warning, Yes.
    chooseMatterWhenAsked(matter.JobCode);
    prompts().answerFile(outside + QStringLiteral("opinion"));
    prompts().answer(Button::Yes); // store the full path
    prompts().answer(Button::No);  // do not open it
    // Choice 3 saves the one attachment here; opinion is typed without an extension and written as
    // opinion.pdf.
    EXPECT_EQ(w->saveAttachments(3), Level::Done);
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("opinion.pdf")));

    // The same with No: the file is written, nothing is recorded.
    chooseMatterWhenAsked(matter.JobCode);
    prompts().answerFile(outside + QStringLiteral("copy.pdf"));
    prompts().answer(Button::No);
    // Refusing to store an outside path fails the action although the file is on disk.
    EXPECT_EQ(w->saveAttachments(3), Level::Failed);

    chooseMatterWhenAsked(matter.JobCode);
    // Linking records the e-mail by its entry id and writes no file.
    EXPECT_EQ(w->linkEmailToRegister(), Level::Done);
    EXPECT_FALSE(prompts().unansweredLeft());

    const std::vector<Documents> docs = newDocuments();
    // Rows in insertion order: the root save as a relative name with class 4 and draft 1, the
    // outside attachment with its full path and draft 0, the link with class 5 and the entry id.
    // All share the message's author, received date and time, and subject.
    const struct {
        uint8_t cls;
        uint8_t draft;
        QString name;
    } expected[] = {
        {4, 1, QStringLiteral("<Documents>/brief.eml")},
        {4, 0, outside + QStringLiteral("opinion.pdf")},
        {5, 1, entryId},
    };
    ASSERT_EQ(docs.size(), std::size(expected));
    for (std::size_t i = 0; i < docs.size(); ++i) {
        SCOPED_TRACE(i);
        const Documents& d = docs[i];
        EXPECT_EQ(d.DocumentClass, expected[i].cls);
        EXPECT_EQ(d.DraftStatus, expected[i].draft);
        EXPECT_EQ(d.DocumentName, expected[i].name);
        EXPECT_EQ(d.DocumentType, 0);
        EXPECT_EQ(d.JobCode, matter.JobCode);
        EXPECT_EQ(d.DocumentAuthor, "Registry Clerk");
        EXPECT_EQ(d.GenerateDate, DateTime::fromQDate(at.date()));
        EXPECT_EQ(d.GenerateTime, DateTime::fromQTime(at.time()));
        EXPECT_EQ(d.Description, "Brief: Smith; v Jones");
    }
    // One Save File warning per save outside the documents root, the accepted one and the refused
    // one.
    const auto warnings = std::count_if(prompts().messages().begin(), prompts().messages().end(),
                                        [](const PromptMessage& m) { return m.title == QLatin1String("Save File"); });
    EXPECT_EQ(warnings, 2);

    // The register opens the linked e-mail by its entry id.
    ThreadContext c;
    ASSERT_TRUE(openReceivedEmail(c, entryId).isOk());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().contains(QLatin1String("Subject: Brief: Smith; v Jones")));
    // An id with no matching message fails with the register's message.
    const Status gone = openReceivedEmail(c, QStringLiteral("INBOX/1/999999"));
    EXPECT_FALSE(gone.isOk());
    EXPECT_EQ(gone.message, "Couldn't locate email");
}

// Another station deletes the matter while the file's name is chosen, or
// after the file is written and before its register row: either way no file
// is left behind for an e-mail whose row was refused.
TEST_F(EmailsWindowTest, NoFileIsLeftForAnEmailWhoseMatterWasDeletedMeanwhile)
{
    deliver(message(QStringLiteral("Orders made"), {}), QDateTime::currentDateTime().addSecs(-60));
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    const int32_t id = idOf(*w, QStringLiteral("Orders made"));
    ASSERT_TRUE(w->selectEmail(id));
    // The first case saves into the documents root and removes the matter while the name is
    // chosen; the second saves outside it and removes the matter during the history question.
    const struct {
        const char* name;
        const char* words; // the file choice or question during which the matter goes
        QString path;
    } cases[] = {
        {"GONEMAIL1", "Save Email for", documents + QStringLiteral("orders.eml")},
        {"GONEMAIL2", "Communications history", outside + QStringLiteral("orders.eml")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadContext own;
        // A new matter per case, since each removal deletes it.
        Matter gone = own.file<Matter>().prime();
        gone.ShortName = QString::fromLatin1(c.name);
        gone.Matter = QStringLiteral("Orders of the court");
        gone.FirmCode = matter.FirmCode;
        gone.Active = 1;
        ASSERT_TRUE(own.file<Matter>().insert(gone).isOk());
        ASSERT_TRUE(QDir().mkpath(AppUtility().GetMatterFolder(strategy, gone.ShortName, firmName)));
        prompts().clear();
        // The callback runs when a prompt containing these words is shown, and removes the matter
        // from another ThreadContext.
        prompts().whileAsked(QString::fromLatin1(c.words), [&gone] {
            ThreadContext other;
            ASSERT_TRUE(other.relate<Matter>().remove(
                                                  *test::fetched(other.file<Matter>(), Matter::CodeKey, {gone.JobCode}))
                            .isOk());
        });
        chooseMatterWhenAsked(gone.JobCode);
        prompts().answerFile(c.path);
        prompts().answer(Button::Yes); // into the history, when asked
        EXPECT_EQ(w->saveEmail(), Level::Failed);
        // Either way no file is left at the chosen path.
        EXPECT_FALSE(QFile::exists(c.path));
        EXPECT_TRUE(prompts().shown().contains(QStringLiteral("Matter Not Found|The matter %1 has been deleted by "
                                                              "another station. Nothing was saved.")
                                                   .arg(QString::fromLatin1(c.name))))
            << prompts().shown().join(u'\n').toStdString();
        prompts().clear();
    }
    // No register row was added in either case.
    EXPECT_TRUE(newDocuments().empty());
}

// While "Select Matter" is open a poll lists a new e-mail and its body is
// read, which makes it the store control's current one: what is saved is
// still the e-mail the action was started for, or, once that is gone from
// the mailbox, nothing, told by its name.
TEST_F(EmailsWindowTest, AnActionSavesTheEmailItWasStartedFor)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString alpha = QStringLiteral("Alpha for client one");
    deliver(message(alpha, {QStringLiteral("alpha-advice.pdf")}), now.addSecs(-120));
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    const int32_t id = idOf(*w, alpha);
    ASSERT_TRUE(w->selectEmail(id));
    ASSERT_TRUE(w->readBody(id));
    // Returns a callback that delivers a message, polls and reads its body, making it the store
    // control's current e-mail while Select Matter is open.
    const auto arrives = [this, w, now](const char* subject, const char* attachment) {
        return [this, w, now, subject, attachment] {
            deliver(message(QString::fromLatin1(subject), {QString::fromLatin1(attachment)}), now);
            w->LoadEmails(true);
            waitLoaded(*w);
            const int32_t other = idOf(*w, QString::fromLatin1(subject));
            ASSERT_NE(other, 0) << subject << " was not listed";
            EXPECT_TRUE(w->readBody(other));
        };
    };
    prompts().clear();

    // The save must still write Alpha, although Bravo's body was read after it.
    chooseMatterAfter(matter.JobCode, arrives("Bravo for client two", "bravo-secret.pdf"));
    prompts().answerFile(matterFolder + QStringLiteral("alpha.eml"));
    EXPECT_EQ(w->saveEmail(), Level::Done);
    QFile eml(matterFolder + QStringLiteral("alpha.eml"));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray saved = eml.readAll();
    EXPECT_TRUE(saved.contains("Subject: Alpha for client one")) << saved.left(300).toStdString();
    EXPECT_FALSE(saved.contains("Bravo"));

    ASSERT_TRUE(w->selectEmail(id));
    chooseMatterAfter(matter.JobCode, arrives("Charlie for client three", "charlie-secret.pdf"));
    // The attachment must hold Alpha's bytes, not Charlie's.
    prompts().answerFile(matterFolder + QStringLiteral("alpha-advice.pdf"));
    prompts().answer(Button::No); // do not open it
    EXPECT_EQ(w->saveAttachments(3), Level::Done);
    QFile advice(matterFolder + QStringLiteral("alpha-advice.pdf"));
    ASSERT_TRUE(advice.open(QIODevice::ReadOnly));
    EXPECT_EQ(advice.readAll(), QByteArray("content of alpha-advice.pdf"));
    EXPECT_FALSE(prompts().unansweredLeft());
    // The only message is the question about opening the saved file.
    ASSERT_EQ(prompts().messages().size(), 1u) << prompts().shown().join(u'\n').toStdString();
    EXPECT_TRUE(prompts().messages().front().text.startsWith(QStringLiteral("Do you want to open the file")));

    // Gone from the mailbox while the matter is chosen: refused by its name.
    prompts().clear();
    ASSERT_TRUE(w->selectEmail(id));
    // The mailbox is emptied while the matter is chosen, so the message can no longer be fetched.
    chooseMatterAfter(matter.JobCode, [this] { expungeAll(server->port(), user, "INBOX"); });
    prompts().answerFile(matterFolder + QStringLiteral("gone.eml"));
    EXPECT_EQ(w->saveEmail(), Level::Failed);
    EXPECT_FALSE(QFile::exists(matterFolder + QStringLiteral("gone.eml")));
    // One message, naming the subject; no file was written.
    ASSERT_EQ(prompts().messages().size(), 1u);
    EXPECT_TRUE(prompts().messages().front().text.startsWith(
        QStringLiteral("Could not retrieve Email (Alpha for client one). Nothing of it has been saved.")))
        << prompts().messages().front().text.toStdString();

    // Two rows, the e-mail and its attachment, both for Alpha.
    const std::vector<Documents> docs = newDocuments();
    ASSERT_EQ(docs.size(), 2u);
    for (const Documents& d : docs)
        EXPECT_EQ(d.Description, alpha);
}

TEST_F(EmailsWindowTest, HostileNamesStayInTheChosenFolder)
{
    // Parent steps, absolute and backslash paths, control characters and a 304-character name; the
    // subject ../../outside must also stay in the folder.
    const QStringList hostile{QStringLiteral("../etc"), QStringLiteral("/etc/cron.d/x.pdf"), QStringLiteral("a\\b.txt"),
                              QStringLiteral("ctl\x01\x1f.txt"),
                              QString(300, QLatin1Char('n')) + QStringLiteral(".pdf")};
    deliver(message(QStringLiteral("../../outside"), hostile), QDateTime::currentDateTime());
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->selectEmail(w->model().emails().front().recordId));
    ASSERT_TRUE(w->readBody(w->model().emails().front().recordId));
    // All five parts are listed as attachments once the body is read.
    ASSERT_EQ(w->selected()->attachmentCount, 5);

    // The e-mail and every attachment into the matter's folder, each proposal taken.
    prompts().clear();
    const QString folder = matterFolder;
    // Answers in proposal order: the e-mail, then each attachment as cleaned; the long name is
    // answered with 115 n's plus .pdf, 119 characters.
    const QStringList expectedNames{QStringLiteral("outside.eml"), QStringLiteral("etc"), QStringLiteral("x.pdf"),
                                    QStringLiteral("b.txt"), QStringLiteral("ctl.txt")};
    for (const QString& n : expectedNames)
        prompts().answerFile(folder + n);
    prompts().answerFile(folder + QString(115, QLatin1Char('n')) + QStringLiteral(".pdf"));
    // One No for each attachment's open question.
    for (int i = 0; i < 5; ++i)
        prompts().answer(Button::No);
    chooseMatterWhenAsked(matter.JobCode);
    // Choice 2 saves the e-mail and every attachment, so six names are asked for.
    EXPECT_EQ(w->saveAttachments(2), Level::Done);
    const std::vector<FileChoice>& choices = prompts().fileChoices();
    ASSERT_EQ(choices.size(), 6u);
    // Every proposal lies directly in the matter folder, holds no '..' and is at most 120
    // characters.
    for (const FileChoice& c : choices) {
        SCOPED_TRACE(c.path.toStdString());
        const QFileInfo proposed(c.path);
        EXPECT_EQ(QDir::cleanPath(proposed.absolutePath()) + QLatin1Char('/'),
                  QDir::cleanPath(folder) + QLatin1Char('/'));
        EXPECT_FALSE(proposed.fileName().contains(QLatin1String("..")));
        EXPECT_LE(proposed.fileName().size(), 120);
    }
    EXPECT_EQ(QFileInfo(choices[0].path).fileName(), "outside.eml");
    EXPECT_EQ(QFileInfo(choices[1].path).fileName(), "etc");
    EXPECT_EQ(newDocuments().size(), 6u);
    // The absolute name did not reach the system folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/etc/cron.d/x.pdf")));
}

// A ";" or "," in an attachment's name splits nothing: "Save All Attachments"
// writes each file's own bytes under its own name, numbered by the message.
TEST_F(EmailsWindowTest, SaveAllAttachmentsKeepsEachFileWholeUnderItsOwnName)
{
    // Every byte value from 255 down to 0, then a tag, so any mangling of binary content shows in
    // the comparison.
    auto bytes = [](const char* tag) -> QByteArray {
        QByteArray b;
        for (int i = 0; i < 256; ++i)
            b += char(255 - i);
        return b + tag;
    };
    // An RFC 2231 encoded name holding ';' and non-ASCII letters, a plain quoted name, and a
    // quoted name with ',' and ';'.
    const std::vector<RawAttachment> parts = {
        {"attachment; filename*=utf-8''Bericht%3B%20M%C3%BCller%20%E2%80%93%20%CE%A9mega.pdf",
         QStringLiteral("Bericht; M\u00fcller \u2013 \u03a9mega.pdf"), bytes("first")},
        {"attachment; filename=\"second.bin\"", QStringLiteral("second.bin"), bytes("second")},
        {"attachment; filename=\"Smith, Jones; costs.txt\"", QStringLiteral("Smith, Jones; costs.txt"), "third"},
    };
    int32_t id = 0;
    EditEmails* w = openWithAttachments("Filings", "filings@test", parts, id);
    ASSERT_NE(w, nullptr);

    // Save All works on tagged e-mails, so this one is tagged and the model told.
    w->setTagging(true);
    w->model().tags().insert(id);
    w->model().tagsChanged();
    prompts().clear();
    chooseMatterWhenAsked(matter.JobCode);
    prompts().answer(Button::Yes); // all the attachments against this matter
    // Per attachment, a name taken as proposed and No to opening it.
    for (const auto& p : parts) {
        prompts().answerFile(matterFolder + p.name); // as proposed
        prompts().answer(Button::No);                // do not open it
    }
    // Choice 1 saves the attachments without the e-mail.
    EXPECT_EQ(w->saveAllAttachments(1), Level::Done);
    EXPECT_FALSE(prompts().unansweredLeft());
    const std::vector<FileChoice>& choices = prompts().fileChoices();
    ASSERT_EQ(choices.size(), std::size(parts));
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        SCOPED_TRACE(parts[i].name.toStdString());
        EXPECT_EQ(choices[i].path, matterFolder + parts[i].name);
        QFile saved(matterFolder + parts[i].name);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), parts[i].content);
    }
    // Exactly three files: nothing was split at ';' or ','.
    EXPECT_EQ(QDir(matterFolder).entryList(QDir::Files).size(), qsizetype(std::size(parts)));
    const std::vector<Documents> docs = newDocuments();
    ASSERT_EQ(docs.size(), std::size(parts));
    for (std::size_t i = 0; i < docs.size(); ++i)
        EXPECT_TRUE(docs[i].DocumentName.endsWith(QLatin1Char('/') + parts[i].name))
            << docs[i].DocumentName.toStdString();
}

// A refusal that every later file would meet too ends "Save All
// Attachments" at the file it refused: the station signed off (its user
// deleted by another station while the question is up), or the matter
// deleted while the first name is chosen. No later file's name is asked
// for; the refusal is told once and names every file left as it was.
TEST_F(EmailsWindowTest, SaveAllAttachmentsEndsAtARefusalEveryLaterFileWouldMeet)
{
    const std::vector<RawAttachment> parts = {
        {"attachment; filename=\"first.pdf\"", QStringLiteral("first.pdf"), "one"},
        {"attachment; filename=\"second.pdf\"", QStringLiteral("second.pdf"), "two"},
        {"attachment; filename=\"third.pdf\"", QStringLiteral("third.pdf"), "three"},
    };
    int32_t id = 0;
    EditEmails* w = openWithAttachments("Filings", "ended@test", parts, id);
    ASSERT_NE(w, nullptr);
    w->setTagging(true);
    w->model().tags().insert(id);
    w->model().tagsChanged();
    const struct {
        const char* name;
        int choice;        // 1 the attachments, 2 with the e-mails
        const char* words; // the question or file choice during which the other station acts
        QString refusal;
        QStringList left;
    } cases[] = {
        {"the user deleted during the question",
         1,
         "Are you sure you want to save all the attachments",
         QStringLiteral("User|Your changes were not saved: this station is signed off."),
         {QStringLiteral("the attachment \"first.pdf\" of \"Filings\""),
          QStringLiteral("the attachment \"second.pdf\" of \"Filings\""),
          QStringLiteral("the attachment \"third.pdf\" of \"Filings\"")}},
        {"the matter deleted while the e-mail's name is chosen",
         2,
         "Save Email for",
         QStringLiteral("Matter Not Found|The matter GONEFILING has been deleted by another station. Nothing was "
                        "saved."),
         {QStringLiteral("the e-mail \"Filings\""), QStringLiteral("the attachment \"first.pdf\" of \"Filings\""),
          QStringLiteral("the attachment \"second.pdf\" of \"Filings\""),
          QStringLiteral("the attachment \"third.pdf\" of \"Filings\"")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadContext own;
        // Signs on a station user that the first case deletes from elsewhere.
        const Users clerk = signOnStationUser(own, QStringLiteral("Clerk %1").arg(c.choice));
        Matter chosen = matter;
        // The first case deletes that user while the question is up; the second replaces this with
        // deleting a new matter while the e-mail's name is chosen.
        std::function<void()> meanwhile = [&own, &clerk] { deleteUserElsewhere(own, clerk); };
        if (c.choice == 2) {
            chosen = own.file<Matter>().prime();
            chosen.ShortName = QStringLiteral("GONEFILING");
            chosen.Matter = QStringLiteral("Filings of the court");
            chosen.FirmCode = matter.FirmCode;
            chosen.Active = 1;
            ASSERT_TRUE(own.file<Matter>().insert(chosen).isOk());
            ASSERT_TRUE(QDir().mkpath(AppUtility().GetMatterFolder(strategy, chosen.ShortName, firmName)));
            meanwhile = [&chosen] {
                ThreadContext other;
                ASSERT_TRUE(other.relate<Matter>()
                                .remove(*test::fetched(other.file<Matter>(), Matter::CodeKey, {chosen.JobCode}))
                                .isOk());
            };
        }
        const QString folder = AppUtility().GetMatterFolder(strategy, chosen.ShortName, firmName);
        prompts().clear();
        // The other station acts when a prompt with these words is shown.
        prompts().whileAsked(QString::fromLatin1(c.words), meanwhile);
        chooseMatterWhenAsked(chosen.JobCode);
        prompts().answer(Button::Yes); // all the attachments against this matter
        // Only the first file choice is answered: the second case proposes the e-mail first, the
        // first case the first attachment.
        prompts().answerFile(folder + (c.choice == 2 ? QStringLiteral("Filings.eml") : parts[0].name));
        EXPECT_EQ(w->saveAllAttachments(c.choice), Level::Failed);
        // After the refusal no later file's name was asked for.
        EXPECT_EQ(prompts().fileChoices().size(), 1u);
        EXPECT_FALSE(prompts().unansweredLeft());
        const QStringList shown = prompts().shown();
        SCOPED_TRACE(shown.join(u'\n').toStdString());
        const QStringList refusals = shown.filter(c.refusal);
        ASSERT_EQ(refusals.size(), 1);
        // The refusal is followed by an empty part and every item not saved, in save order, joined
        // by '|'.
        EXPECT_EQ(refusals.front(),
                  c.refusal + QStringLiteral("||These were not saved and are as they were:|") + c.left.join(u'|'));
        EXPECT_EQ(shown.filter(QStringLiteral("is no longer a user of this data file")).size(), c.choice == 1 ? 1 : 0);
        // The first case shows the question, the notice that the user is gone and the refusal; the
        // second the question and the refusal.
        EXPECT_EQ(shown.size(), c.choice == 1 ? 3 : 2); // the question too
        // Nothing was written to the folder and no row was added.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
        EXPECT_TRUE(newDocuments().empty());
        // Signing on again is the way on.
        GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("TST"), allRights());
    }
}

// File choices in the program's own dialog, each accepted as proposed by
// Enter in its name field; every message and question goes to the recorder.
// A box the dialog raises itself is counted and answered Yes.
class ProgramFileDialogs final : public Prompt {
public:
    explicit ProgramFileDialogs(Prompt& recorder) : m_recorder(recorder) {}
    // Messages go to the recorder, so its answers and records still apply; only file choices use
    // the real dialog.
    int message(const PromptMessage& m) override { return m_recorder.message(m); }
    QString chooseFile(const FileChoice& c) override
    {
        // A 10 ms timer ticks inside the dialog's modal loop, since chooseFile returns only when
        // the dialog closes.
        QTimer watch;
        watch.setInterval(10);
        bool entered = false;
        int ticks = 0;
        QObject::connect(&watch, &QTimer::timeout, [this, &entered, &ticks] {
            QWidget* modal = QApplication::activeModalWidget();
            // A QMessageBox on top was raised by the dialog itself; it is counted and answered
            // Yes.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++dialogQuestions;
                box->button(QMessageBox::Yes)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && entered && ++ticks > 3000) {
                // A watchdog, not a measure: a dialog that Enter did not close stays open.
                ADD_FAILURE() << "the save dialog stayed open";
                // 3000 ticks of 10 ms after Enter, some 30 seconds, the dialog is rejected.
                dialog->reject();
            } else if (dialog && !entered) {
                // fileNameEdit is the object name of the name field in Qt's own file dialog; until
                // it is found, the next tick tries again.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name)
                    return;
                entered = true;
                // The proposed name is recorded before Enter accepts it.
                shownNames << name->text();
                name->setFocus();
                // Pressed from the event loop, so that this watch goes on
                // while a box the dialog raises waits for its answer.
                QMetaObject::invokeMethod(
                    name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
            }
        });
        watch.start();
        // The real dialog runs here; the timer is destroyed when this function returns.
        return m_dialogs.chooseFile(c);
    }

    // Names shown in each dialog's name field, in order.
    QStringList shownNames;
    // Boxes the dialog raised itself.
    int dialogQuestions = 0;

private:
    Prompt& m_recorder;
    // The program's own prompt, used here only for its file dialog.
    MessageBoxPrompt m_dialogs;
};

// "Save All Attachments" through the real save dialog: a name with double
// quotes is written and registered whole, two attachments of one name go
// under distinct names, and a file already there is asked about once.
TEST_F(EmailsWindowTest, AttachmentsAreSavedUnderTheNamesConfirmedWhateverTheyHold)
{
    // Two parts named same.txt, and a same.txt already in the folder.
    const std::vector<RawAttachment> parts = {
        {"attachment; filename*=utf-8''quote%20%22double%22%20and%20%27single%27.pdf",
         QStringLiteral("quote \"double\" and 'single'.pdf"), "quoted bytes"},
        {"attachment; filename=\"same.txt\"", QStringLiteral("same.txt"), "first of the same name"},
        {"attachment; filename=\"same.txt\"", QStringLiteral("same.txt"), "second of the same name"},
    };
    int32_t id = 0;
    EditEmails* w = openWithAttachments("Names", "names@test", parts, id);
    ASSERT_NE(w, nullptr);
    {
        // A file of that name before the save, to be replaced after one question.
        QFile before(matterFolder + QStringLiteral("same.txt"));
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("a file saved before");
    }

    w->setTagging(true);
    w->model().tags().insert(id);
    w->model().tagsChanged();
    prompts().clear();
    chooseMatterWhenAsked(matter.JobCode);
    prompts().answer(Button::Yes); // all the attachments against this matter
    prompts().answer(Button::No);  // do not open the first
    prompts().answer(Button::Yes); // replace the file saved before
    prompts().answer(Button::No);  // do not open it
    prompts().answer(Button::No);  // do not open the third
    // The recorder is swapped out while the action runs and put back afterwards from the value
    // installPrompt returns.
    auto dialogs = std::make_unique<ProgramFileDialogs>(prompts());
    ProgramFileDialogs& seen = *dialogs;
    std::unique_ptr<Prompt> recorder = installPrompt(std::move(dialogs));
    const Level saved = w->saveAllAttachments(1);
    installPrompt(std::move(recorder));
    EXPECT_EQ(saved, Level::Done);
    EXPECT_FALSE(prompts().unansweredLeft());

    const QStringList names{parts[0].name, QStringLiteral("same.txt"), QStringLiteral("same (2).txt")};
    // The dialog proposed the quoted name whole and the second same.txt numbered, as
    // distinctFileName numbers names met in one save.
    EXPECT_EQ(seen.shownNames, names);
    // The replace question came from the program, not the dialog, and only once.
    EXPECT_EQ(seen.dialogQuestions, 0);
    EXPECT_EQ(prompts().shown().filter(QStringLiteral("already exists")).size(), 1)
        << prompts().shown().join('\n').toStdString();
    // Three files: the replaced same.txt, same (2).txt and the quoted name.
    EXPECT_EQ(QDir(matterFolder).entryList(QDir::Files).size(), 3);
    const std::vector<Documents> docs = newDocuments();
    ASSERT_EQ(docs.size(), std::size(parts));
    for (std::size_t i = 0; i < std::size(parts); ++i) {
        SCOPED_TRACE(names[qsizetype(i)].toStdString());
        QFile file(matterFolder + names[qsizetype(i)]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), parts[i].content);
        // Each name is recorded by exactly one register row.
        EXPECT_EQ(std::count_if(docs.begin(), docs.end(),
                                [&](const Documents& d) {
                                    return d.DocumentName.endsWith(QLatin1Char('/') + names[qsizetype(i)]);
                                }),
                  1);
    }
}

// A save the control cannot make is told once, naming the file and why;
// nothing is recorded.
TEST_F(EmailsWindowTest, AFailedAttachmentSaveIsToldOnceWithItsReason)
{
    deliver(message(QStringLiteral("Opinion"), {QStringLiteral("opinion.pdf")}), QDateTime::currentDateTime());
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->selectEmail(idOf(*w, QStringLiteral("Opinion"))));
    // A folder that does not exist, so the write fails.
    const QString path = outside + QStringLiteral("no such folder/opinion.pdf");
    prompts().clear();
    chooseMatterWhenAsked(matter.JobCode);
    prompts().answerFile(path);
    EXPECT_EQ(w->saveAttachments(3), Level::Failed);
    EXPECT_FALSE(prompts().unansweredLeft());
    ASSERT_EQ(prompts().messages().size(), 1u);
    const PromptMessage& m = prompts().messages().front();
    EXPECT_EQ(m.title, "Save Attachment");
    // The message names the path, then after || gives the reason, which the next check requires to
    // be there.
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("An error occurred while trying to save the attachment (") + path
                                  + QStringLiteral("). It has not been saved.||")))
        << m.text.toStdString();
    EXPECT_GT(m.text.size(), m.text.indexOf(QLatin1String("||")) + 2) << "no reason given";
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(newDocuments().empty());
}

TEST_F(EmailsWindowTest, RightsAndAFailedDeleteKeepTheRow)
{
    deliver(message(QStringLiteral("Keep me")), QDateTime::currentDateTime().addSecs(-5));
    deliver(message(QStringLiteral("Delete me")), QDateTime::currentDateTime());
    EditEmails* w = openWindow();
    ASSERT_NE(w, nullptr);

    // Without the register's insert and delete rights (here: nobody signed on
    // any more) nothing is filed or deleted.
    GlobalSecurity().SetUser(0, {}, {}, {});
    // Signed off, the documents area has neither create nor delete rights.
    ASSERT_EQ(GlobalSecurity().GetPermissions(Area::Documents) & (Right::Create | Right::Delete), 0);
    ASSERT_TRUE(w->selectEmail(idOf(*w, QStringLiteral("Keep me"))));
    EXPECT_EQ(w->linkEmailToRegister(), Level::Failed);
    EXPECT_EQ(w->saveEmail(), Level::Failed);
    EXPECT_EQ(w->deleteEmail(), Level::Failed);
    EXPECT_TRUE(newDocuments().empty());
    // Both rows stay.
    EXPECT_EQ(w->model().emails().size(), 2u);
    GlobalSecurity().SetUser(1, QStringLiteral("Tester"), QStringLiteral("TST"), allRights());

    // Deleted elsewhere first: the message says so and the row stays.
    ASSERT_TRUE(w->selectEmail(idOf(*w, QStringLiteral("Delete me"))));
    const QString id = w->selected()->entryId;
    {
        ThreadContext c;
        // A second store control deletes the message by its entry id; each call is expected to
        // answer "-1".
        std::unique_ptr<automation::Object> other = openStoreControl(c, nullptr);
        ASSERT_TRUE(other);
        ASSERT_EQ(other->call(QStringLiteral("StartOutlook")).text(), "-1");
        ASSERT_EQ(other->call(QStringLiteral("GetItem"), {automation::Value("Email"), automation::Value(id)}).text(),
                  "-1");
        ASSERT_EQ(other->call(QStringLiteral("DeleteItem"), {automation::Value("Email")}).text(), "-1");
    }
    prompts().clear();
    // Yes to the delete confirmation.
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->deleteEmail(), Level::Failed);
    ASSERT_FALSE(prompts().messages().empty());
    // Deleting a message already gone fails with this message and keeps its row.
    EXPECT_EQ(prompts().messages().back().text, "Could not retrieve Email");
    EXPECT_EQ(w->model().emails().size(), 2u);

    ASSERT_TRUE(w->selectEmail(idOf(*w, QStringLiteral("Keep me"))));
    prompts().answer(Button::Yes);
    EXPECT_EQ(w->deleteEmail(), Level::Done);
    // Only the successful delete removes a row; the message deleted elsewhere stays listed.
    EXPECT_EQ(subjects(*w), QStringList{"Delete me"});
}

TEST_F(EmailsWindowTest, TheRegistersButtonOpensTheOneWindow)
{
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditMatterDocuments"), {matter.JobCode}), StartResult::Opened);
    settle();
    auto* reg = qobject_cast<DocumentRegister*>(area->activeSubWindow()->widget());
    ASSERT_NE(reg, nullptr);
    // The register's button opens the e-mail window, which becomes the active one.
    EXPECT_EQ(reg->manageEmails(), Level::Done);
    settle();
    auto* w = qobject_cast<EditEmails*>(area->activeSubWindow()->widget());
    ASSERT_NE(w, nullptr);
    waitLoaded(*w);
    // A second press opens no second window.
    EXPECT_EQ(reg->manageEmails(), Level::Done);
    settle();
    int windows = 0;
    for (QMdiSubWindow* s : area->subWindowList())
        windows += qobject_cast<EditEmails*>(s->widget()) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(EmailsWindowTest, AnUnreachableMailboxOpensNoWindow)
{
    ThreadContext c;
    // A wrong stored password fails the login, so the window is refused and the connection failure
    // is told.
    ASSERT_TRUE(setStoreMailPassword(c.dataFile(), QStringLiteral("wrong")));
    EXPECT_EQ(tm->StartProcedureByName(QStringLiteral("EditEmails")), StartResult::Refused);
    ASSERT_FALSE(prompts().messages().empty());
    EXPECT_EQ(prompts().messages().front().title, "Start Outlook");
    EXPECT_TRUE(prompts().messages().front().text.startsWith(QLatin1String("Couldn't connect to Outlook")));
}

} // namespace
} // namespace zarn::test
