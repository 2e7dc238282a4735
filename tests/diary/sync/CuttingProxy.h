#pragma once

#include <functional>

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

namespace zarn::test {

// A proxy on 127.0.0.1 in front of a server on another local port, on a
// thread and event loop of its own: each request goes to the server, and a
// rule may spoil the answer on its way back, as a broken network or a
// misbehaving server would.
class CuttingProxy final : public QThread {
public:
    enum class Spoil {
        None,
        Cut,          // the body's first half, with a length that says so
        NotXml,       // a 207 whose body is a page of text
        ServerError,  // a 500 in place of the answer
        RefuseToken,  // a 403 valid-sync-token, never sent to the server
        Thin,         // every other <response> left out, the XML still whole
        Dropped,      // the request reaches the server, its answer never comes back
        Full,         // a 507 (insufficient storage), never sent to the server
        TooLarge,     // a 413 (content too large), never sent to the server
        Unavailable,  // a 503 (service unavailable), never sent to the server
        Forbidden,    // a 403 (forbidden), never sent to the server
        NotCalendar,  // in each <response> whose href holds "not-calendar", the item's data replaced by a line
                      // that is no iCalendar object or vCard, the XML still whole
        DataNotFound, // in each <response>, the item's data moved to a propstat of status 404 of its own (its
                      // ETag still 200), the XML still whole
        DataLeftOut,  // in each <response>, the item's data left out, the XML still whole
        EtagNotFound, // in each <response>, the ETag moved to a propstat of status 404 of its own
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray depth;
        QByteArray body;

        bool listing() const { return method == "PROPFIND" && depth == "1" && body.contains("getetag"); }
        bool syncReport() const { return method == "REPORT" && body.contains("sync-collection"); }
        bool multiget() const { return method == "REPORT" && body.contains("multiget"); }
        bool put() const { return method == "PUT"; }
    };
    using Rule = std::function<Spoil(const Request&)>;

    explicit CuttingProxy(int serverPort);
    ~CuttingProxy() override;

    QString url() const; // http://127.0.0.1:port/
    void setRule(Rule rule);
    // Answers spoilt so far.
    int spoilt() const;

protected:
    void run() override;

private:
    QByteArray answer(const QByteArray& request);

    int m_serverPort;
    quint16 m_port = 0;
    mutable QMutex m_lock;
    QWaitCondition m_ready;
    bool m_listening = false;
    Rule m_rule;
    int m_spoilt = 0;
};

} // namespace zarn::test
