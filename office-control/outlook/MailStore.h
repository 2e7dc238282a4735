#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

// The practice's mailbox over IMAP: the messages of a mailbox since a day,
// one message's bytes, a move to the trash and a copy appended to a mailbox.
// An entry id is "<mailbox>/<UIDVALIDITY>/<UID>", so an id stays valid as
// long as the server keeps the mailbox's numbering. Failures are thrown as
// Failure.

typedef struct mailimap mailimap;
struct mailimap_set;

namespace zarn::office::outlook {

struct MailAccount {
    QString server;
    int port = 0; // 0: 993 (TLS); 143 takes STARTTLS
    QString user;
    QString password;
    QString smtpServer;
    int smtpPort = 0;
};

struct MailHeader {
    QString id;
    quint32 uid = 0;
    QDateTime received;
    QByteArray header; // the message's header block
    qint64 size = -1;  // octets as the server holds the message
};

class MailStore {
public:
    MailStore();
    ~MailStore();
    MailStore(const MailStore&) = delete;
    MailStore& operator=(const MailStore&) = delete;

    void connect(const MailAccount& account);
    bool connected() const { return m_imap != nullptr; }
    void disconnect();

    // The mailbox that carries a special use ("Sent", "Trash"), or a usual name.
    QString special(const QByteArray& use);
    // Messages of the mailbox received on or after the day (all without one),
    // oldest first, with their headers: one search and one fetch.
    std::vector<MailHeader> list(const QString& mailbox, std::optional<QDate> since);
    // The whole message as the server holds it; fresh asks the server for
    // what other sessions changed in the mailbox first. With facts, also its
    // internal date and size (header left empty).
    QByteArray fetch(const QString& id, bool fresh = false, MailHeader* facts = nullptr);
    void moveToTrash(const QString& id);
    void append(const QString& mailbox, const QByteArray& message, bool seen);

    // The UIDs of the mailbox received on or after since and before before
    // (server days; either open), above the UID given and below `below` (0:
    // no bound), newest first, with the mailbox's UIDVALIDITY; and the headers
    // of some of them, in their order.
    std::vector<quint32> searchUids(const QString& mailbox, std::optional<QDate> since, std::optional<QDate> before,
                                    quint32 above, quint32* validity, quint32 below = 0);
    std::vector<MailHeader> headersOf(const QString& mailbox, const std::vector<quint32>& uids);
    // The headers of the mailbox's newest `count` messages by number, newest
    // first, without a search: the number of messages is known from the
    // selection. *older is the UID every older message lies below, 0 when
    // these are all the mailbox holds.
    std::vector<MailHeader> newestHeaders(const QString& mailbox, int count, quint32* validity, quint32* older);

private:
    struct Parsed {
        QString mailbox;
        quint32 validity = 0;
        quint32 uid = 0;
    };
    Parsed parse(const QString& id) const;
    quint32 select(const QString& mailbox);
    // NOOP when the mailbox is selected (what other sessions changed), then SELECT.
    quint32 freshSelect(const QString& mailbox);
    // The headers, internal dates and sizes of a set of messages, by UID or by number.
    std::vector<MailHeader> fetchHeaders(const QString& mailbox, quint32 validity, mailimap_set* set, bool byUid);
    void check(int rc, const char* what);

    mailimap* m_imap = nullptr;
    MailAccount m_account;
    QString m_selected;
    quint32 m_validity = 0;
    QHash<QByteArray, QString> m_special;
};

// Entry ids of e-mails: "<mailbox>/<UIDVALIDITY>/<UID>".
QString mailId(const QString& mailbox, quint32 validity, quint32 uid);

} // namespace zarn::office::outlook
