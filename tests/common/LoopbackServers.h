#pragma once

#include <memory>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

// Real servers on 127.0.0.1 for tests, run straight from their packaged
// binaries under a folder of the test's own: a CalDAV/CardDAV server and an
// IMAP server. Each picks a free port (retried three times when another
// process takes it first), dies with the test process, and is stopped with
// SIGTERM, then SIGKILL after five seconds. A missing binary fails clearly.
// Each start gives the server a probe account with a password of that start
// alone, and the server is taken for started only once it signs that
// account on: another process listening on the port (another test's
// server, say) never stands in for it.
namespace zarn::test {

class LoopbackServer {
public:
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const;
    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }
    // Why the server did not start, with its output.
    QString failure() const { return m_failure; }
    void stop();

protected:
    LoopbackServer() = default;
    // Writes the configuration for port, answers the program and its
    // arguments; the configuration has the probe account.
    virtual bool configure(int port, QString* program, QStringList* args) = 0;
    bool start();
    // One start on `port`: false, with the failure, when the server cannot
    // listen there or another answers on it.
    bool startOnce(int port);

    // Whether the server answering on `port` signed the probe account on.
    enum class Answer { Own, Foreign, None };
    virtual Answer probe(int port) const = 0;
    static QString probeUser() { return QStringLiteral("zarn-probe"); }
    // The probe account's password, new at each start.
    QString probePassword() const { return m_probePassword; }

    QTemporaryDir m_dir;

private:
    QString m_probePassword;

    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_failure;
};

// The packaged CalDAV/CardDAV server with plain htpasswd users.
class RadicaleServer : public LoopbackServer {
public:
    // Users as "name" -> password; started at once (check running()).
    explicit RadicaleServer(const QList<QPair<QString, QString>>& users);
    ~RadicaleServer() override;
    QString url() const; // http://127.0.0.1:port/
    QString storageFolder() const;
    // Indexes the items filed straight into the folder of `collection` (as
    // "/user/name/") and starts their history, with the server's own code, a
    // process per core, as the server itself would on its first listing of
    // them, one at a time. False, with why in *failure, when any could not be
    // indexed.
    bool indexFiledItems(const QString& collection, QString* failure) const;

protected:
    bool configure(int port, QString* program, QStringList* args) override;
    Answer probe(int port) const override;

private:
    QList<QPair<QString, QString>> m_users;
};

// The packaged IMAP server with a passwd-file of plain passwords and a
// Maildir per user, filled by APPEND.
class DovecotServer : public LoopbackServer {
public:
    explicit DovecotServer(const QList<QPair<QString, QString>>& users);
    ~DovecotServer() override;

protected:
    bool configure(int port, QString* program, QStringList* args) override;
    Answer probe(int port) const override;

private:
    QList<QPair<QString, QString>> m_users;
};

} // namespace zarn::test
