#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

class QTcpServer;

namespace zarn::test {

// A server on 127.0.0.1 (port 0) with a thread and event loop of its own, so
// that a blocking client call in the test never stalls it.
class ServerThread : public QThread {
public:
    quint16 port() const { return m_port; }

protected:
    // Makes the listener on the server's thread, listens and waits until it does.
    void startServer(std::function<QTcpServer*()> make);
    // Ends the thread; its sockets close. Derived destructors call it first.
    void stopServer();
    void run() override;

private:
    std::function<QTcpServer*()> m_make;
    QMutex m_readyLock;
    QWaitCondition m_ready;
    bool m_listening = false;
    quint16 m_port = 0;
};

struct SmtpServerOptions {
    QString certFile{}; // with keyFile: STARTTLS is offered
    QString keyFile{};
    QString rejectRecipient{}; // RCPT for an address containing this gets 550
};

// SMTP: EHLO (with STARTTLS when set up for it), AUTH PLAIN, MAIL, RCPT, DATA.
class SmtpTestServer final : public ServerThread {
public:
    using Options = SmtpServerOptions;
    struct Mail {
        QString from{};
        QStringList recipients{};
        QByteArray data{}; // as received, dot-stuffing undone
        bool overTls = false;
        QString user{};
        QString password{};
    };

    explicit SmtpTestServer(Options options = {});
    ~SmtpTestServer() override;

    std::vector<Mail> mails() const;
    QStringList commands() const; // every command line, in order, on every connection
    int connections() const;

    // Used by the server's sessions.
    void record(const Mail& m);
    void recordCommand(const QString& line);
    void countConnection();
    const Options& options() const { return m_options; }

private:
    Options m_options;
    mutable QMutex m_lock;
    std::vector<Mail> m_mails;
    QStringList m_commands;
    int m_connections = 0;
};

// HTTP/1.1 with fixed answers by path; any other path answers 404.
class HttpTestServer final : public ServerThread {
public:
    struct Response {
        int status = 200;
        QByteArray body{};
        qint64 declaredLength = -1; // Content-Length; -1: the body's size
        bool holdOpen = false;      // keep the connection open after the body
        QByteArray location{};      // a Location header (a redirect), when set
        int trickleMs = 0;          // when above 0: the body a byte at a time, this far apart
        int burstBytes = 1;         // with trickleMs: this many bytes at a time, the first at once
        bool noLength = false;      // no Content-Length: the body ends when the connection closes
    };

    explicit HttpTestServer(QHash<QString, Response> routes);
    ~HttpTestServer() override;

    QStringList userAgents() const;
    // The paths asked for, in order.
    QStringList paths() const;
    QString url(const QString& path) const;

    // Used by the server's sessions.
    Response responseFor(const QString& path) const;
    void recordUserAgent(const QString& agent);

private:
    QHash<QString, Response> m_routes;
    mutable QMutex m_lock;
    QStringList m_agents;
    mutable QStringList m_paths;
};

} // namespace zarn::test
