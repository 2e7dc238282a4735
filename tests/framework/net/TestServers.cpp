/*
 * Runs small SMTP and HTTP servers on a background thread, so tests can reach them over loopback
 * while the test thread blocks in the code under test. ServerThread builds the listener inside
 * run(), so the listener and all of its sockets belong to that thread's event loop. startServer
 * blocks until the port is known, and stopServer ends the loop. Sessions parse what arrives and
 * call back into the owning SmtpTestServer or HttpTestServer, which keep what they record behind
 * m_lock for the test thread to read. The SMTP session accepts EHLO/HELO, STARTTLS, AUTH PLAIN,
 * MAIL, RCPT, DATA, RSET, NOOP and QUIT, and answers 502 to anything else.
 */
#include "tests/framework/net/TestServers.h"

#include <algorithm>

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace zarn::test {

void ServerThread::startServer(std::function<QTcpServer*()> make)
{
    m_make = std::move(make);
    // The lock is taken before start(), so run cannot set the flag and signal between the check
    // and the wait; wait releases the lock while blocked.
    QMutexLocker guard(&m_readyLock);
    start();
    // A loop, because a condition-variable wait can return without a signal.
    while (!m_listening)
        m_ready.wait(&m_readyLock);
}

void ServerThread::stopServer()
{
    // quit ends exec() in run and wait joins the thread; run's unique_ptr then destroys the
    // listener on the server thread.
    quit();
    wait();
}

void ServerThread::run()
{
    // Made here rather than in startServer, so the listener lives on the server thread.
    std::unique_ptr<QTcpServer> server(m_make());
    // Port 0 lets the system pick a free port, which is read back below.
    server->listen(QHostAddress::LocalHost, 0);
    {
        QMutexLocker guard(&m_readyLock);
        m_port = server->serverPort();
        m_listening = true;
        m_ready.wakeAll();
    }
    exec();
}

namespace {

// Reads CRLF lines from a socket as they arrive.
class LineSession : public QObject {
public:
    // Parented to the socket, so the session is deleted along with it when the socket is
    // deleteLater'd on disconnect.
    explicit LineSession(QTcpSocket* socket) : QObject(socket), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            m_buffer += m_socket->readAll();
            qsizetype end;
            // Handles every complete line in the buffer, while a partial line waits for the next
            // readyRead. After QUIT clears m_active, buffered lines are left unread.
            while (m_active && (end = m_buffer.indexOf("\r\n")) >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                onLine(line);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

protected:
    virtual void onLine(const QByteArray& line) = 0;
    void send(const QByteArray& text) { m_socket->write(text); }

    QTcpSocket* m_socket;
    QByteArray m_buffer;
    bool m_active = true;
};

class SmtpSession final : public LineSession {
public:
    // Greets at once, since in SMTP the server speaks first.
    SmtpSession(QSslSocket* socket, SmtpTestServer* owner) : LineSession(socket), m_ssl(socket), m_owner(owner)
    {
        send("220 zarn.test ESMTP ready\r\n");
    }

private:
    enum class State { Command, Data, AuthPlain };

    void onLine(const QByteArray& line) override
    {
        if (m_state == State::Data) {
            // A lone dot ends DATA. The mail is recorded along with whether TLS was up at that
            // moment, then cleared for another message on the same connection.
            if (line == ".") {
                m_mail.overTls = m_ssl->isEncrypted();
                m_owner->record(m_mail);
                m_mail = {};
                m_state = State::Command;
                send("250 2.0.0 Ok: queued\r\n");
            } else {
                // Undoes dot-stuffing: a line starting with two dots loses one, so a body line of
                // a single dot, sent as "..", is stored as ".".
                m_mail.data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
            }
            return;
        }
        // Every line outside DATA is logged, including the base64 reply to a bare AUTH PLAIN, and
        // commands() returns this list.
        m_owner->recordCommand(QString::fromUtf8(line));
        if (m_state == State::AuthPlain) {
            login(line);
            return;
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
        const QByteArray rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
        // STARTTLS is offered only when a certificate file was given and TLS is not yet up. After
        // the upgrade, EHLO stops listing it and a second STARTTLS gets 502.
        const bool tlsOffered = !m_owner->options().certFile.isEmpty() && !m_ssl->isEncrypted();
        if (verb == "EHLO" || verb == "HELO") {
            send("250-zarn.test\r\n");
            if (tlsOffered)
                send("250-STARTTLS\r\n");
            send("250-AUTH PLAIN\r\n250 8BITMIME\r\n");
        } else if (verb == "STARTTLS" && tlsOffered) {
            // The 220 is written and flushed in plain text before the handshake starts, so the
            // client reads it before switching.
            send("220 2.0.0 Ready to start TLS\r\n");
            m_ssl->flush();
            QSslConfiguration config = m_ssl->sslConfiguration();
            // value(0) gives a null certificate when the file holds none.
            config.setLocalCertificate(QSslCertificate::fromPath(m_owner->options().certFile).value(0));
            QFile key(m_owner->options().keyFile);
            key.open(QIODevice::ReadOnly);
            config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
            // VerifyNone: the server asks the client for no certificate.
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            m_ssl->setSslConfiguration(config);
            // Drops any plaintext already buffered, so nothing sent before the handshake is taken
            // as a command after it.
            m_buffer.clear();
            m_ssl->startServerEncryption();
        } else if (verb == "AUTH" && rest.toUpper().startsWith("PLAIN")) {
            // mid(5) drops "PLAIN". An initial response on the same line is used at once;
            // otherwise the 334 makes the next line the credentials.
            const QByteArray initial = rest.mid(5).trimmed();
            if (initial.isEmpty()) {
                m_state = State::AuthPlain;
                send("334 \r\n");
            } else {
                login(initial);
            }
        } else if (verb == "MAIL") {
            // Keeps the text after the first colon, so "FROM:<a@b>" gives "<a@b>", brackets and
            // any parameters included. Without a colon, indexOf gives -1 and the whole rest is
            // kept.
            m_mail.from = QString::fromUtf8(rest.mid(rest.indexOf(':') + 1)).trimmed();
            send("250 2.1.0 Ok\r\n");
        } else if (verb == "RCPT") {
            const QString to = QString::fromUtf8(rest.mid(rest.indexOf(':') + 1)).trimmed();
            const QString reject = m_owner->options().rejectRecipient;
            if (!reject.isEmpty() && to.contains(reject)) {
                send("550 5.1.1 " + to.toUtf8() + ": Recipient address rejected\r\n");
            } else {
                m_mail.recipients << to;
                send("250 2.1.5 Ok\r\n");
            }
        } else if (verb == "DATA") {
            m_state = State::Data;
            send("354 End data with <CR><LF>.<CR><LF>\r\n");
        } else if (verb == "QUIT") {
            send("221 2.0.0 Bye\r\n");
            m_active = false;
            // Made inactive first, so lines already buffered after QUIT are not processed.
            m_socket->disconnectFromHost();
        } else if (verb == "RSET" || verb == "NOOP") {
            // Both RSET and NOOP discard the message in progress.
            m_mail = {};
            send("250 2.0.0 Ok\r\n");
        } else {
            send("502 5.5.2 Command not recognised\r\n");
        }
    }

    void login(const QByteArray& encoded)
    {
        m_state = State::Command;
        // PLAIN carries authzid NUL user NUL password. value() gives empty for a missing piece, so
        // short input yields empty fields, and every login is accepted.
        const QList<QByteArray> parts = QByteArray::fromBase64(encoded).split('\0');
        m_mail.user = QString::fromUtf8(parts.value(1));
        m_mail.password = QString::fromUtf8(parts.value(2));
        send("235 2.7.0 Authentication successful\r\n");
    }

    QSslSocket* m_ssl;
    SmtpTestServer* m_owner;
    State m_state = State::Command;
    SmtpTestServer::Mail m_mail;
};

class SmtpListener final : public QTcpServer {
public:
    explicit SmtpListener(SmtpTestServer* owner) : m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // A QSslSocket from the start, so STARTTLS can upgrade the same connection; parented to
        // the listener.
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        m_owner->countConnection();
        // Not stored: the session is a child of the socket and goes with it.
        new SmtpSession(socket, m_owner);
    }

private:
    SmtpTestServer* m_owner;
};

// Answers one request per connection from the owner's routes. A route can declare a wrong length,
// omit the length, trickle the body on a timer or leave the connection open.
class HttpSession final : public QObject {
public:
    HttpSession(QTcpSocket* socket, HttpTestServer* owner) : QObject(socket), m_socket(socket), m_owner(owner)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void read()
    {
        // Only the first request on a connection is answered; later bytes are ignored.
        if (m_answered)
            return;
        m_buffer += m_socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        m_answered = true;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        // The second word of the request line: "GET /f?x=1 HTTP/1.1" gives "/f?x=1", and the query
        // is cut off below before lookup.
        const QByteArray target = lines.value(0).split(' ').value(1);
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("user-agent:"))
                m_owner->recordUserAgent(QString::fromUtf8(l.mid(11)).trimmed());
        const QString path =
            QString::fromUtf8(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
        const HttpTestServer::Response r = m_owner->responseFor(path);
        // A declaredLength of 0 or more replaces the real size, so a test can announce more bytes
        // than it sends.
        const qint64 length = r.declaredLength >= 0 ? r.declaredLength : r.body.size();
        const QByteArray reason = r.status == 200 ? "OK" : r.status == 404 ? "Not Found" : "Error";
        m_socket->write("HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason
                        + (r.location.isEmpty() ? QByteArray() : "\r\nLocation: " + r.location)
                        + (r.noLength ? QByteArray() : "\r\nContent-Length: " + QByteArray::number(length))
                        + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n"
                        + (r.trickleMs > 0 ? QByteArray() : r.body));
        if (r.trickleMs > 0) {
            // The body a few bytes at a time, held open while the client waits.
            auto* timer = new QTimer(this);
            // A burstBytes below 1 is treated as 1.
            const qsizetype burst = std::max(1, r.burstBytes);
            const auto send = [this, timer, body = r.body, burst, closes = r.noLength] {
                // A short last burst can take m_sent past the body size, which >= covers. Without
                // a Content-Length, the close is what ends the body for the client.
                if (m_sent >= body.size()) {
                    timer->stop();
                    if (closes)
                        m_socket->disconnectFromHost();
                    return;
                }
                m_socket->write(body.mid(m_sent, burst));
                m_sent += burst;
            };
            connect(timer, &QTimer::timeout, this, send);
            // Multi-byte bursts send the first one at once; single-byte trickles wait for the
            // first tick.
            if (burst > 1)
                send();
            timer->start(r.trickleMs);
            return;
        }
        // holdOpen leaves the connection to the client to close.
        if (!r.holdOpen)
            m_socket->disconnectFromHost(); // after what was written: short of the length, a drop
    }

    QTcpSocket* m_socket;
    HttpTestServer* m_owner;
    QByteArray m_buffer;
    bool m_answered = false;
    qsizetype m_sent = 0;
};

class HttpListener final : public QTcpServer {
public:
    explicit HttpListener(HttpTestServer* owner) : m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        new HttpSession(socket, m_owner);
    }

private:
    HttpTestServer* m_owner;
};

} // namespace

SmtpTestServer::SmtpTestServer(Options options) : m_options(std::move(options))
{
    // Returns only once the listener is up, so port() is valid as soon as the object exists.
    startServer([this] { return new SmtpListener(this); });
}

SmtpTestServer::~SmtpTestServer()
{
    // Joins the server thread before the recorded members that sessions write into are destroyed.
    stopServer();
}

std::vector<SmtpTestServer::Mail> SmtpTestServer::mails() const
{
    QMutexLocker guard(&m_lock);
    // Returns a copy made under the lock, because sessions append from the server thread.
    return m_mails;
}

QStringList SmtpTestServer::commands() const
{
    QMutexLocker guard(&m_lock);
    return m_commands;
}

int SmtpTestServer::connections() const
{
    QMutexLocker guard(&m_lock);
    return m_connections;
}

void SmtpTestServer::record(const Mail& m)
{
    QMutexLocker guard(&m_lock);
    m_mails.push_back(m);
}

void SmtpTestServer::recordCommand(const QString& line)
{
    QMutexLocker guard(&m_lock);
    m_commands << line;
}

void SmtpTestServer::countConnection()
{
    QMutexLocker guard(&m_lock);
    ++m_connections;
}

HttpTestServer::HttpTestServer(QHash<QString, Response> routes) : m_routes(std::move(routes))
{
    startServer([this] { return new HttpListener(this); });
}

HttpTestServer::~HttpTestServer()
{
    stopServer();
}

QStringList HttpTestServer::userAgents() const
{
    QMutexLocker guard(&m_lock);
    return m_agents;
}

QString HttpTestServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

QStringList HttpTestServer::paths() const
{
    QMutexLocker guard(&m_lock);
    return m_paths;
}

HttpTestServer::Response HttpTestServer::responseFor(const QString& path) const
{
    {
        QMutexLocker guard(&m_lock);
        // Every requested path is logged before lookup, whether it is routed or not.
        m_paths << path;
    }
    // The path arrives without its query. An unknown path gets a 404 with a small HTML body, which
    // the session sends with reason "Not Found".
    const auto it = m_routes.constFind(path);
    if (it != m_routes.constEnd())
        return *it;
    return Response{.status = 404, .body = "<html><body>Not Found</body></html>"};
}

void HttpTestServer::recordUserAgent(const QString& agent)
{
    QMutexLocker guard(&m_lock);
    m_agents << agent;
}

} // namespace zarn::test
