/*
 * Sends e-mail over SMTP or SMTPS through libcurl, one queued message at a time. SendMail walks
 * the queue. For each message, sendOne checks the server name, parses the parties and checks the
 * attachments, then builds an SmtpTransfer (headers, envelope recipients, MIME body, options) and
 * runs it with net::performInBackground, while the caller's thread drains the shared Exchange into
 * the monitor's log and bar. Every refusal goes through ErrorTrap, which sets m_failed, clears
 * SUCCESS and builds EMAILERRORSTRING with no blind copy named. Init must answer Done before
 * SendMail sends anything; SendEmail and SendEmailFiles wrap the whole sequence for a single
 * message.
 */
#include "framework/net/EmailSenderClass.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "framework/net/CurlTransfer.h"
#include "framework/net/TransferMonitor.h"
#include "platform/AddressList.h"
#include "platform/Loopback.h"
#include "platform/Prompt.h"
#include "platform/UserFiles.h"

namespace zarn {

namespace {

constexpr int kErrorTextLimit = 1000;
constexpr int kLogBytes = 100; // of each server reply shown in the log box
// Seconds allowed for the connect and for each server reply, and the span over which less than one
// byte a second ends the transfer.
constexpr long kInactiveSeconds = 90;
constexpr int kMaxLine = 998; // longest line SMTP carries unencoded
const char* const kOrganization = "Quorvane";

struct Address {
    QString display;
    QString mailbox;
};

QString trimRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// Paths of the one-text form, split at "," and ";" outside double quotes.
QStringList splitPathList(const QString& text)
{
    QStringList out;
    QString piece;
    // Quote marks toggle this flag and are kept in the piece, so `"a,b.txt", c.txt` yields
    // `"a,b.txt"` and `c.txt`; SendEmail strips the quotes afterwards.
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            if (!piece.trimmed().isEmpty())
                out << piece.trimmed();
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (!piece.trimmed().isEmpty())
        out << piece.trimmed();
    return out;
}

// True only for printable ASCII (0x20..0x7e) plus CR, LF and tab. DEL and any non-ASCII character
// make it false, which sends the text to encoded words or quoted-printable.
bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0x7e
            || (c.unicode() < 0x20 && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t')))
            return false;
    return true;
}

// The mailbox goes into headers and RCPT lines as it stands. A blank, control character, angle
// bracket, double quote, comma or semicolon could break out of those lines, so any of them refuses
// it, as does an empty mailbox.
bool isPlainMailbox(const QString& m)
{
    if (m.isEmpty())
        return false;
    for (QChar c : m)
        if (c.isSpace() || c.unicode() < 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"')
            || c == QLatin1Char(',') || c == QLatin1Char(';'))
            return false;
    return true;
}

std::optional<Address> parseAddress(const QString& piece)
{
    Address a;
    const int lt = piece.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0) {
        const int gt = piece.indexOf(QLatin1Char('>'), lt);
        if (gt < 0 || !piece.mid(gt + 1).trimmed().isEmpty())
            return std::nullopt;
        a.mailbox = piece.mid(lt + 1, gt - lt - 1).trimmed();
        a.display = piece.left(lt).trimmed();
        if (a.display.size() >= 2 && a.display.startsWith(QLatin1Char('"')) && a.display.endsWith(QLatin1Char('"')))
            a.display = a.display.mid(1, a.display.size() - 2);
    } else {
        a.mailbox = piece.trimmed();
    }
    if (!isPlainMailbox(a.mailbox) || a.display.contains(QLatin1Char('\r')) || a.display.contains(QLatin1Char('\n')))
        return std::nullopt;
    return a;
}

// RFC 2047 words of a few characters each, folded onto continuation lines so
// that no header line grows past what SMTP carries.
QByteArray encodedWords(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // 30 UTF-16 units per word keeps each base64 word well inside a header line; a
        // 70-character text gives words of 30, 30 and 10.
        qsizetype n = qMin<qsizetype>(30, text.size() - i);
        // A word must not end between the halves of a surrogate pair, so the split moves back one
        // unit.
        if (i + n < text.size() && text.at(i + n).isLowSurrogate())
            --n;
        // Each word after the first begins a folded continuation line.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + text.mid(i, n).toUtf8().toBase64() + "?=";
        i += n;
    }
    return out;
}

// A header value from outside data: line breaks could start headers of their
// own, so they become blanks.
QByteArray headerText(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Short printable ASCII goes as it is; longer or non-ASCII text becomes encoded words, which
    // fold.
    if (isAscii(text) && text.size() < 900)
        return text.toLatin1();
    return encodedWords(text);
}

QByteArray formatAddress(const Address& a)
{
    if (a.display.isEmpty())
        return a.mailbox.toUtf8();
    QByteArray display;
    // Backslashes and quotes are escaped inside the quoted string: Ann "A" becomes "Ann \"A\"".
    if (isAscii(a.display)) {
        QString d = a.display;
        d.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        display = '"' + d.toLatin1() + '"';
    } else {
        display = encodedWords(a.display);
    }
    return display + " <" + a.mailbox.toUtf8() + '>';
}

QByteArray formatList(const std::vector<Address>& list)
{
    QByteArray out;
    // A fold is made before any address that would take the line past 76 bytes. With 50 used, a
    // 30-byte address folds, and the count restarts at 31: the leading blank plus the address.
    qsizetype lineLength = 10; // the header's name
    for (const Address& a : list) {
        const QByteArray one = formatAddress(a);
        if (!out.isEmpty()) {
            if (lineLength + one.size() > 76) {
                out += ",\r\n ";
                lineLength = 1;
            } else {
                out += ", ";
                lineLength += 2;
            }
        }
        out += one;
        lineLength += one.size();
    }
    return out;
}

// Text with CRLF line ends, as SMTP wants them.
QByteArray crlfText(QString text)
{
    // Every CRLF and every lone CR first becomes LF, then each LF becomes CRLF, so "a\r\nb\rc\n"
    // ends as "a\r\nb\r\nc\r\n" with no doubled breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
}

// True when any CRLF-separated line has more than kMaxLine bytes; the last line, which has no CRLF
// after it, is checked too.
bool hasLongLine(const QByteArray& text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf("\r\n", start);
        if (end < 0)
            end = text.size();
        if (end - start > kMaxLine)
            return true;
        start = end + 2;
    }
    return false;
}

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

void append(Slist& list, const QByteArray& item)
{
    // The call may return the same head it was given, so release comes before reset; otherwise the
    // unique_ptr would free the list it is about to hold. On null the old list stays as it was.
    curl_slist* l = curl_slist_append(list.get(), item.constData());
    if (l) {
        list.release();
        list.reset(l);
    }
}

struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;

// What the worker thread hands to the caller's thread.
struct Exchange {
    // Guards lines and lastRefusal; sent and total are atomics and need no lock.
    std::mutex lock;
    std::vector<QString> lines; // server replies for the log box
    QString lastRefusal;        // the last 4xx or 5xx reply
    std::atomic<curl_off_t> sent{0};
    std::atomic<curl_off_t> total{0};
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // Only the server's replies are kept: what the program sends includes the login.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    // Each line is cut to kLogBytes for the log box, while lastRefusal keeps the whole reply so
    // error() can quote it.
    auto* x = static_cast<Exchange*>(user);
    const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
    std::lock_guard<std::mutex> guard(x->lock);
    x->lines.push_back(line.left(kLogBytes));
    if (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5')))
        x->lastRefusal = line;
    return 0;
}

// Only the upload figures matter when sending; they feed the percentage computed in sendOne.
// Returning 0 never aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto* x = static_cast<Exchange*>(user);
    x->sent = ulnow;
    x->total = ultotal;
    return 0;
}

// The parties of a message, read from its texts.
struct Parties {
    Address from;
    std::vector<Address> to, cc, bcc, replyTo;
};

// Why a message cannot go, and in which operation that was found.
struct Refusal {
    QString text;
    QString operation;
};

// Fills p from the message texts in the order From, To, Cc, Bcc, Reply-To and stops at the first
// bad address. A bad Bcc is reported without its text so that a blind copy is never named.
// Reply-To alone does not count as a recipient.
std::optional<Refusal> readParties(const EmailMessage& m, Parties& p)
{
    const std::optional<Address> from = parseAddress(m.From.trimmed());
    if (!from)
        return Refusal{QStringLiteral("The From address is not valid: ") + m.From.trimmed(),
                       QStringLiteral("SendMail")};
    p.from = *from;
    struct ListRef {
        const QString* text;
        std::vector<Address>* out;
        bool blind;
    } lists[] = {{&m.ToList, &p.to, false},
                 {&m.CcList, &p.cc, false},
                 {&m.BccList, &p.bcc, true},
                 {&m.ReplyTo, &p.replyTo, false}};
    for (const ListRef& l : lists) {
        for (const QString& piece : splitAddressList(*l.text)) {
            std::optional<Address> a = parseAddress(piece);
            if (!a)
                return Refusal{l.blind ? QStringLiteral("A Bcc address is not valid")
                                       : QStringLiteral("The address is not valid: ") + piece,
                               QStringLiteral("SendMail")};
            l.out->push_back(*a);
        }
    }
    if (p.to.empty() && p.cc.empty() && p.bcc.empty())
        return Refusal{QStringLiteral("No recipients were given"), QStringLiteral("SendMail")};
    return std::nullopt;
}

std::optional<Refusal> checkAttachments(const QStringList& attachments)
{
    for (const QString& path : attachments) {
        if (!QFileInfo(path).isFile())
            return Refusal{QStringLiteral("Attachment not found: ") + path, QStringLiteral("SendMail")};
        // The mail library reads a file through a descriptor of its own, and
        // its close would drop every lock this process holds on the file.
        if (std::optional<QString> refused = refusalOf(path))
            return Refusal{*refused, QStringLiteral("SendMail")};
    }
    return std::nullopt;
}

// Bcc is deliberately absent: blind copies go only to RCPT.
Slist messageHeaders(const EmailMessage& m, const Parties& p)
{
    Slist headers;
    append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    append(headers, "From: " + formatAddress(p.from));
    if (!p.to.empty())
        append(headers, "To: " + formatList(p.to));
    if (!p.cc.empty())
        append(headers, "Cc: " + formatList(p.cc));
    if (!p.replyTo.empty())
        append(headers, "Reply-To: " + formatList(p.replyTo));
    append(headers, "Subject: " + headerText(trimRight(m.Subject)));
    append(headers, QByteArray("Organization: ") + kOrganization);
    // The part after the first '@' of the sender's mailbox; when there is none, the Message-ID
    // takes a fixed domain instead.
    const QString domain = p.from.mailbox.section(QLatin1Char('@'), 1);
    append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
                        + (domain.isEmpty() ? QByteArray("zarn") : domain.toUtf8()) + '>');
    return headers;
}

Slist envelopeRecipients(const Parties& p)
{
    Slist recipients;
    // RCPT goes to each To, Cc and Bcc mailbox in that order, each in angle brackets; a mailbox
    // given twice is passed on twice.
    for (const auto* list : {&p.to, &p.cc, &p.bcc})
        for (const Address& a : *list)
            append(recipients, '<' + a.mailbox.toUtf8() + '>');
    return recipients;
}

MimePtr messageBody(CURL* h, const EmailMessage& m)
{
    MimePtr mime(curl_mime_init(h));
    // Trailing blanks of the body are dropped and its line ends made CRLF before the part is
    // built, so the 7bit test sees the text as it will be sent.
    const QByteArray body = crlfText(trimRight(m.Body));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_data(part, body.constData(), size_t(body.size()));
    curl_mime_type(part, m.Html ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    // 7bit only when the text really is: anything else goes quoted-printable.
    const bool sevenBit = !m.Html && isAscii(QString::fromUtf8(body)) && !hasLongLine(body);
    curl_mime_encoder(part, sevenBit ? "7bit" : "quoted-printable");
    // The library reads each attachment from its path, names it by its file name only and encodes
    // it as base64.
    for (const QString& path : m.Attachments) {
        part = curl_mime_addpart(mime.get());
        curl_mime_filedata(part, QFile::encodeName(path).constData());
        curl_mime_filename(part, QFileInfo(path).fileName().toUtf8().constData());
        curl_mime_encoder(part, "base64");
    }
    return mime;
}

// One message's transfer: everything the library reads while it runs, kept
// until it has ended.
struct SmtpTransfer {
    QByteArray url;
    QByteArray mailFrom;
    QByteArray user;
    QByteArray password;
    QByteArray caFile;
    Slist resolve;
    Slist headers;
    Slist recipients;
    MimePtr mime;
    bool plain = false; // no TLS: only to this machine, and not on the TLS port
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Exchange exchange;

    void setOptions(CURL* h);
    // The library's error, the server's last refusal and no blind copy named.
    QString error(CURLcode rc, const std::vector<Address>& bcc) const;
};

void SmtpTransfer::setOptions(CURL* h)
{
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS are allowed, so the server string cannot switch the library to another
    // protocol.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Mail that leaves the machine is never sent, nor a login given, in clear.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // Pins host names to the addresses given in the server settings.
    if (resolve)
        curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get());
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    // With a MIME mail the library takes these as the message's own header lines.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Each message gets its own connection, which is closed afterwards.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kInactiveSeconds);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, kInactiveSeconds);
    // Less than one byte a second for kInactiveSeconds ends the transfer as failed.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kInactiveSeconds);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Verbose mode is what makes the library call onDebug; without it the log box and lastRefusal
    // stay empty.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &exchange);
    // Progress must be switched on, or onProgress is never called and the bar stays at 0.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);
}

QString SmtpTransfer::error(CURLcode rc, const std::vector<Address>& bcc) const
{
    QString text;
    // A server that cannot meet the CURLUSESSL_ALL demand gets its own plain message instead of
    // the library's text.
    if (rc == CURLE_USE_SSL_FAILED)
        text = QStringLiteral("The mail server does not offer a secure connection");
    else
        text = errorBuffer[0] ? QString::fromUtf8(errorBuffer).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
    const QString refusal = exchange.lastRefusal;
    if (!refusal.isEmpty() && !text.contains(refusal))
        text += QStringLiteral(" (") + refusal + QLatin1Char(')');
    // A server's refusal may quote the recipient; a blind copy stays unnamed.
    for (const Address& a : bcc)
        text.replace(a.mailbox, QStringLiteral("(Bcc)"), Qt::CaseInsensitive);
    return text;
}

} // namespace

EmailSenderClass::EmailSenderClass(SmtpServer server) : m_server(std::move(server)) {}

EmailSenderClass::~EmailSenderClass() = default;

// Checks that a handle can be made and that the library lists smtps among its protocols;
// m_initialised keeps the answer for SendMail.
Level EmailSenderClass::Init()
{
    m_initialised = false;
    if (!net::makeCurl())
        return Level::NotAvailable;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    bool smtp = false;
    for (const char* const* p = info->protocols; p && *p; ++p)
        smtp = smtp || qstrcmp(*p, "smtps") == 0;
    m_initialised = smtp;
    return smtp ? Level::Done : Level::NotAvailable;
}

void EmailSenderClass::SendMail()
{
    // Both flags start over, so a sender can be reused for a new run.
    SUCCESS = false;
    m_failed = false;
    if (!m_initialised) {
        ErrorTrap(QStringLiteral("The mail sender was not initialised"), QStringLiteral("SendMail"));
        return;
    }
    // A message leaves the queue only after it was sent. On a failure it stays at the front for
    // ErrorTrap to name, and the rest stay queued.
    while (!m_queue.empty() && !m_failed) {
        if (!sendOne(m_queue.front()))
            break;
        MessageSent();
        m_queue.pop_front();
    }
    SUCCESS = !m_failed && m_queue.empty();
}

void EmailSenderClass::MessageSent()
{
    // This runs before the sent message is popped, so left still counts it: with 3 queued the
    // status reads "Sending 2 email(s)", and with fewer than 2 it is cleared.
    const qsizetype left = qsizetype(m_queue.size());
    if (!m_monitor)
        return;
    if (left < 2)
        m_monitor->setStatus(QString());
    else
        m_monitor->setStatus(QStringLiteral("Sending %1 email(s)").arg(left - 1));
}

void EmailSenderClass::ErrorTrap(const QString& errorText, const QString& functionName)
{
    Q_UNUSED(functionName);
    m_failed = true;
    SUCCESS = false;
    if (m_monitor)
        m_monitor->setStatus(QStringLiteral("Error: ") + errorText);
    if (!SILENTMODE)
        showMessage(QStringLiteral("Sending failed"), QStringLiteral("Error sending email : ||") + errorText,
                    Icon::Exclamation);
    // The text goes to the callers' logs, so the blind copies are left out.
    QString text = QStringLiteral("Error sending email : ") + errorText;
    // The To and Cc of the message at the front, the one being sent, are added; its Bcc never is.
    if (!m_queue.empty()) {
        const QString to = trimRight(m_queue.front().ToList);
        const QString cc = trimRight(m_queue.front().CcList);
        if (!to.isEmpty())
            text += QStringLiteral(" : To = ") + to;
        if (!cc.isEmpty())
            text += QStringLiteral(" : Cc = ") + cc;
    }
    EMAILERRORSTRING = text.left(kErrorTextLimit);
}

bool EmailSenderClass::sendOne(const EmailMessage& m)
{
    const auto refuse = [this](const Refusal& r) {
        ErrorTrap(r.text, r.operation);
        return false;
    };
    // The checks run before any connection and each ends the message through ErrorTrap: server
    // name, then parties, then attachments, then the library handle.
    const QString host = m_server.Server.trimmed();
    if (host.isEmpty())
        return refuse({QStringLiteral("No mail server was given"), QStringLiteral("Connect")});
    if (!net::isPlainHost(host))
        return refuse({QStringLiteral("The mail server name is not valid: ") + host, QStringLiteral("Connect")});
    Parties parties;
    if (const std::optional<Refusal> r = readParties(m, parties))
        return refuse(*r);
    if (const std::optional<Refusal> r = checkAttachments(m.Attachments))
        return refuse(*r);
    net::CurlPtr curl = net::makeCurl();
    if (!curl)
        return refuse({QStringLiteral("The mail library could not be started"), QStringLiteral("SendMail")});
    CURL* h = curl.get();

    SmtpTransfer t;
    t.headers = messageHeaders(m, parties);
    t.recipients = envelopeRecipients(parties);
    t.mime = messageBody(h, m);
    const bool implicitTls = m_server.Port == 465;
    t.plain = isLoopbackHost(host) && !implicitTls;
    t.url = (implicitTls ? "smtps://" : "smtp://") + net::urlHost(host).toUtf8();
    // A port of 0 or less leaves the scheme's default port.
    if (m_server.Port > 0)
        t.url += ':' + QByteArray::number(m_server.Port);
    for (const QString& r : m_server.resolve)
        append(t.resolve, r.toUtf8());
    // The envelope sender is the From mailbox alone, without its display name.
    t.mailFrom = '<' + parties.from.mailbox.toUtf8() + '>';
    t.user = trimRight(m_server.User).toUtf8();
    t.password = trimRight(m_server.Password).toUtf8();
    t.caFile = QFile::encodeName(m_server.caFile);
    // The lists, MIME body and error buffer are handed to the library as pointers into t, so t
    // must be complete here and outlive the transfer below.
    t.setOptions(h);

    if (m_monitor)
        m_monitor->appendLog(QStringLiteral("Connecting to ") + host);
    Exchange& exchange = t.exchange;
    // The callback swaps the pending lines out under the lock, so the worker waits only briefly,
    // and then feeds the monitor. With 300 of 1200 bytes sent the bar shows 25; with no total
    // known it shows 0.
    const CURLcode rc = net::performInBackground(h, [&] {
        if (!m_monitor)
            return;
        std::vector<QString> lines;
        {
            std::lock_guard<std::mutex> guard(exchange.lock);
            lines.swap(exchange.lines);
        }
        for (const QString& l : lines)
            m_monitor->appendLog(l);
        const curl_off_t total = exchange.total;
        m_monitor->setProgress(total > 0 ? int(qMin<curl_off_t>(100, exchange.sent * 100 / total)) : 0);
    });
    if (rc == CURLE_OK)
        return true;
    // The message names the library's failure and the server's last refusal, with every Bcc
    // mailbox masked.
    return refuse({t.error(rc, parties.bcc), QStringLiteral("SendMail")});
}

Level SendEmail(const QString& to, const QString& cc, const QString& bcc, const QString& from, const QString& replyTo,
                const QString& subject, const QString& body, const QString& attachments, const QString& server,
                const QString& user, const QString& password, bool html, int port, bool silent, QString* emailErrorText)
{
    QStringList files;
    // A path may be wrapped in double quotes to carry a comma or semicolon. One pair of outer
    // quotes is removed, so `"a;b.pdf"` becomes a;b.pdf.
    for (QString piece : splitPathList(attachments)) {
        if (piece.size() >= 2 && piece.startsWith(QLatin1Char('"')) && piece.endsWith(QLatin1Char('"')))
            piece = piece.mid(1, piece.size() - 2).trimmed();
        files << piece;
    }
    return SendEmailFiles(to, cc, bcc, from, replyTo, subject, body, files, server, user, password, html, port, silent,
                          emailErrorText);
}

Level SendEmailFiles(const QString& to, const QString& cc, const QString& bcc, const QString& from,
                     const QString& replyTo, const QString& subject, const QString& body,
                     const QStringList& attachments, const QString& server, const QString& user,
                     const QString& password, bool html, int port, bool silent, QString* emailErrorText)
{
    // The window lives for the whole call and is handed to the sender only after Init succeeds.
    std::unique_ptr<TransferMonitor> window = makeTransferMonitor(TransferKind::Email);
    SmtpServer smtp;
    smtp.Server = server.trimmed();
    smtp.Port = port;
    smtp.User = user;
    smtp.Password = password;
    EmailSenderClass sender(smtp);
    sender.SILENTMODE = silent;
    if (sender.Init() != Level::Done) {
        showMessage(QString(), QStringLiteral("Couldn't initialise the SMTP Mail Object"));
        return Level::NotAvailable;
    }
    sender.setMonitor(window.get());
    EmailMessage message;
    message.ToList = to;
    message.CcList = cc;
    message.BccList = bcc;
    message.From = from;
    message.ReplyTo = replyTo;
    message.Subject = subject;
    message.Body = body;
    message.Html = html;
    message.Attachments = attachments;
    sender.queue(message);
    sender.SendMail();
    // On success the caller's error text is cleared. On failure it receives EMAILERRORSTRING,
    // which names To and Cc but no Bcc.
    if (sender.SUCCESS) {
        if (emailErrorText)
            emailErrorText->clear();
        return Level::Done;
    }
    if (emailErrorText)
        *emailErrorText = sender.EMAILERRORSTRING;
    return Level::Failed;
}

} // namespace zarn
