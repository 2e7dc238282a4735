/*
 * Runs an HTTP relay on a thread of its own. run() listens on a free local port, hands that port
 * to the constructor waiting on m_lock and m_ready, then serves connections in the thread's event
 * loop. Each connection gathers bytes until split() finds a whole request; answer() then asks the
 * rule how to spoil it. Some spoils make up an error reply without contacting the server.
 * Otherwise the request is forwarded over a blocking socket, the reply is read to its end and
 * reshaped. Every reply is rebuilt with its own Content-Length and Connection: close, and the
 * socket is closed after one answer, so each connection carries exactly one request.
 */
#include "tests/diary/sync/CuttingProxy.h"

#include <memory>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace zarn::test {

namespace {

// An HTTP message split at its blank line; `complete` once the body its
// Content-Length announces has arrived (or, with none, when told).
struct Message {
    QByteArray head;
    QByteArray body;
    // Stays false, with head and body empty, until the blank line ending the head has arrived.
    bool complete = false;
};

// With "Content-Length: 10" and 6 body bytes, the message is not complete; with 14 bytes it is,
// and the body is cut to 10. Without a length, a request counts as complete at once, as if it had
// no body. A response without a length counts as complete only when `ended` says the stream has
// closed.
Message split(const QByteArray& data, bool ended)
{
    Message m;
    const qsizetype blank = data.indexOf("\r\n\r\n");
    if (blank < 0)
        return m;
    m.head = data.left(blank);
    m.body = data.mid(blank + 4);
    // Case-insensitive and multiline, so the header is found at the start of any line of the head.
    // It is static so it is compiled once for all calls.
    static const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
    const QRegularExpressionMatch found = length.match(QString::fromLatin1(m.head));
    if (found.hasMatch()) {
        const qsizetype want = found.captured(1).toLongLong();
        m.complete = m.body.size() >= want;
        // Drops any bytes beyond the announced length; if fewer have arrived, the body is left as
        // it is.
        m.body.truncate(want);
    } else {
        // An "HTTP/" head is a response, whose body may run until the server closes; anything else
        // is taken as a request.
        m.complete = ended || !m.head.startsWith("HTTP/");
    }
    return m;
}

// `name` must be given in lower case, because each header name is lowered before the comparison.
// Returns the first match, or an empty array when there is none. Splitting on '\n' leaves a
// trailing '\r' on each line, and trimming removes it.
QByteArray header(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The head without the headers about length and connection, and with `first` as its first line when given.
QByteArray rebuilt(const QByteArray& head, const QByteArray& first, const QByteArray& body)
{
    // Length, connection and transfer headers are dropped because the body may have been changed
    // and the connection is closed after one exchange; the correct length and "Connection: close"
    // are written at the end.
    QList<QByteArray> lines = head.split('\n');
    QByteArray out = (first.isEmpty() ? lines.front().trimmed() : first) + "\r\n";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A line without a colon gives indexOf -1, and left(-1) keeps the whole line, so such a
        // line is kept unless it equals one of the dropped names.
        const QByteArray name = lines[i].left(lines[i].indexOf(':')).trimmed().toLower();
        if (name == "content-length" || name == "connection" || name == "keep-alive" || name == "transfer-encoding"
            || name == "expect")
            continue;
        out += lines[i].trimmed() + "\r\n";
    }
    return out + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The body with each <response> of its multistatus (whatever its prefix)
// as `rewrite` leaves it, given the response and its index.
QByteArray rewritten(const QByteArray& body, const std::function<QString(const QString&, int)>& rewrite)
{
    // The backreference \1 makes the closing tag carry the same prefix as the opening one, and the
    // lazy .*? stops at the first such closing tag.
    static const QRegularExpression response(QStringLiteral("<([A-Za-z0-9]*:?)response\\b.*?</\\1response>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString text = QString::fromUtf8(body);
    QString out;
    qsizetype from = 0;
    int index = 0;
    // `index` counts the responses from 0 in document order; that count is what the rewrite
    // callbacks test.
    for (QRegularExpressionMatchIterator it = response.globalMatch(text); it.hasNext(); ++index) {
        const QRegularExpressionMatch m = it.next();
        // The text between two responses is copied unchanged, so the XML around them stays whole.
        out += text.mid(from, m.capturedStart() - from);
        out += rewrite(m.captured(), index);
        from = m.capturedEnd();
    }
    // Appends whatever follows the last response, such as the closing multistatus tag.
    return (out + text.mid(from)).toUtf8();
}

// Keeps the responses with indexes 0, 2, 4 and so on. Five responses leave three, which are the
// first, third and fifth.
QByteArray thinned(const QByteArray& body)
{
    return rewritten(body, [](const QString& response, int index) { return index % 2 == 0 ? response : QString(); });
}

// Only responses holding the text "not-calendar" anywhere are touched. Groups 1 and 4 keep the
// data element's own opening and closing tags around the replacement line.
QByteArray notCalendar(const QByteArray& body)
{
    static const QRegularExpression data(QStringLiteral(
                                             "(<([A-Za-z0-9]*:?)(calendar|address)-data\\b[^>]*>).*?(</\\2\\3-data>)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return rewritten(body, [](QString response, int) {
        if (response.contains(QLatin1String("not-calendar")))
            response.replace(data, QStringLiteral("\\1This is not a calendar.\\4"));
        return response;
    });
}

// The body with the first element named by `names` (whatever its prefix) of
// each <response> taken out of its propstat: into a propstat of its own
// whose status is 404 when `notFound`, else nowhere.
QByteArray withheld(const QByteArray& body, const QString& names, bool notFound)
{
    // `names` is an alternation placed inside the pattern, so this pattern is built on each call
    // rather than kept static. It matches either a self-closing element or one with content, and
    // only the first match in each response is taken out.
    const QRegularExpression element(QStringLiteral("<([A-Za-z0-9]*:?)(%1)\\b[^>]*?(/>|>.*?</\\1\\2>)").arg(names),
                                     QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression propstat(QStringLiteral("<([A-Za-z0-9]*:?)propstat\\b"));
    return rewritten(body, [&](QString response, int) {
        const QRegularExpressionMatch found = element.match(response);
        if (!found.hasMatch())
            return response;
        response.remove(found.capturedStart(), found.capturedLength());
        if (notFound) {
            // The new propstat borrows the prefix of the response's first propstat, so it uses the
            // same namespace prefix as the rest of the response.
            const QString dav = propstat.match(response).captured(1);
            // Inserted just before the response's closing tag, so the 404 propstat comes last in
            // the response.
            response.insert(response.lastIndexOf(QStringLiteral("</%1response>").arg(dav)),
                            QStringLiteral("<%1propstat><%1prop>%2</%1prop><%1status>HTTP/1.1 404 Not Found</%1status>"
                                           "</%1propstat>")
                                .arg(dav, found.captured()));
        }
        return response;
    });
}

} // namespace

// The lock is taken before start(), so the thread's wakeAll cannot come before the wait. The loop
// also rides out spurious wakeups. Once the constructor returns, m_port holds the listening port.
CuttingProxy::CuttingProxy(int serverPort) : m_serverPort(serverPort)
{
    QMutexLocker guard(&m_lock);
    start();
    while (!m_listening)
        m_ready.wait(&m_lock);
}

CuttingProxy::~CuttingProxy()
{
    // Ends the thread's exec() loop; wait() then joins the thread. The server and its sockets are
    // run() locals and are destroyed on that thread.
    quit();
    wait();
}

QString CuttingProxy::url() const
{
    // Reads m_port without the lock; it was set before the constructor returned and is never
    // changed afterwards.
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void CuttingProxy::setRule(Rule rule)
{
    // Locked because answer() reads m_rule on the proxy thread.
    QMutexLocker guard(&m_lock);
    m_rule = std::move(rule);
}

int CuttingProxy::spoilt() const
{
    QMutexLocker guard(&m_lock);
    return m_spoilt;
}

void CuttingProxy::run()
{
    // Port 0 lets the system choose a free port, which url() later reports.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // The server lives on this thread, so its connection signals and the socket lambdas all run in
    // this thread's event loop.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            // A shared buffer, copied into the lambda, outlives each call and gathers the bytes of
            // one request across several readyRead signals.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                // With `false`, a bodiless request is complete as soon as its head has arrived.
                if (!split(*received, false).complete)
                    return;
                // answer() blocks this thread while it talks to the server, so connections are
                // answered one at a time.
                socket->write(answer(*received));
                received->clear();
                // Qt sends the data already written before it closes. With Spoil::Dropped nothing
                // is written, so the client only sees the close.
                socket->disconnectFromHost();
            });
        }
    });
    {
        QMutexLocker guard(&m_lock);
        // Set under the lock together with m_listening, so the waiting constructor sees both
        // values.
        m_port = server.serverPort();
        m_listening = true;
        m_ready.wakeAll();
    }
    exec();
}

QByteArray CuttingProxy::answer(const QByteArray& data)
{
    // The data is already known to be whole, so `ended` is true.
    const Message asked = split(data, true);
    // The request line splits into method, path and version. value() gives an empty array for any
    // missing part.
    const QList<QByteArray> first = asked.head.left(asked.head.indexOf('\r')).split(' ');
    Request request;
    request.method = first.value(0);
    request.path = first.value(1);
    request.depth = header(asked.head, "depth");
    request.body = asked.body;
    Spoil spoil = Spoil::None;
    {
        QMutexLocker guard(&m_lock);
        // The rule runs while m_lock is held, so a rule must not call setRule() or spoilt(). The
        // count includes spoils that never reach the server.
        if (m_rule)
            spoil = m_rule(request);
        if (spoil != Spoil::None)
            ++m_spoilt;
    }
    // These spoils return before any connection is made, so the server never sees the request.
    if (spoil == Spoil::RefuseToken)
        return rebuilt("HTTP/1.1 403 Forbidden\r\nContent-Type: application/xml; charset=utf-8", {},
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:error xmlns:D=\"DAV:\"><D:valid-sync-token/>"
                       "</D:error>");
    if (spoil == Spoil::Full)
        return rebuilt("HTTP/1.1 507 Insufficient Storage\r\nContent-Type: text/plain", {}, "No room left\n");
    if (spoil == Spoil::TooLarge)
        return rebuilt("HTTP/1.1 413 Content Too Large\r\nContent-Type: text/plain", {}, "Too large\n");
    if (spoil == Spoil::Forbidden)
        return rebuilt("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain", {}, "Not yours\n");
    if (spoil == Spoil::ServerError)
        return rebuilt("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain", {}, "Internal error\n");
    if (spoil == Spoil::Unavailable)
        return rebuilt("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain", {}, "Down for maintenance\n");

    // A fresh blocking connection for each request, with waits of up to 60 seconds each.
    QTcpSocket server;
    server.connectToHost(QHostAddress::LocalHost, quint16(m_serverPort));
    if (!server.waitForConnected(60000))
        return rebuilt("HTTP/1.1 502 Bad Gateway", {}, {});
    // The forwarded head carries "Connection: close", so a reply without a length ends when the
    // server closes.
    server.write(rebuilt(asked.head, {}, asked.body));
    QByteArray reply;
    Message got;
    // Reads until the reply is complete. A timeout or a close ends the wait, and whatever arrived
    // is then taken as the whole reply.
    while (!(got = split(reply, false)).complete) {
        if (!server.waitForReadyRead(60000)) {
            got = split(reply, true);
            break;
        }
        reply += server.readAll();
    }
    switch (spoil) {
    // A body of 1000 bytes comes back as its first 500, with Content-Length 500, so the result is
    // valid HTTP carrying truncated content.
    case Spoil::Cut: return rebuilt(got.head, {}, got.body.left(got.body.size() / 2));
    case Spoil::NotXml:
        // Keeps the server's headers but replaces the status line with 207 and the body with plain
        // text.
        return rebuilt(got.head, "HTTP/1.1 207 Multi-Status", "The service is busy. Please try again later.\n");
    case Spoil::Thin: return rebuilt(got.head, {}, thinned(got.body));
    case Spoil::NotCalendar: return rebuilt(got.head, {}, notCalendar(got.body));
    case Spoil::DataNotFound:
        return rebuilt(got.head, {}, withheld(got.body, QStringLiteral("calendar-data|address-data"), true));
    case Spoil::DataLeftOut:
        return rebuilt(got.head, {}, withheld(got.body, QStringLiteral("calendar-data|address-data"), false));
    case Spoil::EtagNotFound: return rebuilt(got.head, {}, withheld(got.body, QStringLiteral("getetag"), true));
    case Spoil::Dropped: return {}; // the connection closes without a word
    // Spoil::None comes here; the answer passes through with only its length and connection
    // headers rewritten.
    default: return rebuilt(got.head, {}, got.body);
    }
}

} // namespace zarn::test
