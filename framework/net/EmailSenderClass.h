#pragma once

#include <deque>
#include <memory>

#include <QString>
#include <QStringList>

#include "platform/Status.h"

namespace zarn {

class TransferMonitor;

// One message. Address lists hold entries such as "ann@firm.com.au" or
// "Ann Lee <ann@firm.com.au>", separated by "," or ";". Attachments are file
// paths, each whole, whatever characters its name holds.
struct EmailMessage {
    QString ToList{};
    QString CcList{};
    QString BccList{}; // receives the message; never named in its headers
    QString From{};
    QString ReplyTo{};
    QString Subject{};
    QString Body{};
    bool Html = false; // Body is HTML, otherwise plain text
    QStringList Attachments{};
};

// Where and how to reach the SMTP server. TLS is required (STARTTLS, or
// implicit TLS on port 465) with certificate checks unless the server is on
// the loopback interface; a server that cannot do TLS is refused before any
// login or mail is sent. The password is read from the secrets file by the
// caller (SmtpPassword.h) and never written anywhere by the sender.
struct SmtpServer {
    QString Server{};
    int Port = 0;   // 0: the scheme's own port (25, or 465 for implicit TLS)
    QString User{}; // blank: no login
    QString Password{};
    QString caFile{};      // certificates to trust in place of the system's (a private CA)
    QStringList resolve{}; // "host:port:address" entries that pin a name to an address
};

// The SMTP sender behind SendEmail: builds the MIME message, talks SMTP through
// libcurl and reports progress to the "Sending Email" window when one is given.
// It lives for one SendEmail call.
class EmailSenderClass {
public:
    explicit EmailSenderClass(SmtpServer server);
    virtual ~EmailSenderClass();

    // Done, or NotAvailable when the SMTP library cannot be set up.
    virtual Level Init();
    void setMonitor(TransferMonitor* monitor) { m_monitor = monitor; }

    void queue(EmailMessage message) { m_queue.push_back(std::move(message)); }
    // Sends the queued messages in order and stops at the first failure.
    // SUCCESS is set only when every one of them went and no error occurred.
    void SendMail();

    bool SUCCESS = false;
    bool SILENTMODE = false;  // no message box for a sending error
    QString EMAILERRORSTRING; // the last error with the To and Cc lists (never Bcc)

protected:
    // A sending error: clears SUCCESS, shows "Sending failed" unless silent and
    // fills EMAILERRORSTRING.
    virtual void ErrorTrap(const QString& errorText, const QString& functionName);
    // Called after each message has been accepted by the server.
    virtual void MessageSent();

private:
    bool sendOne(const EmailMessage& message);

    SmtpServer m_server;
    std::deque<EmailMessage> m_queue;
    TransferMonitor* m_monitor = nullptr;
    bool m_failed = false;
    bool m_initialised = false;
};

// Sends one message by SMTP with the "Sending Email" window. Answers Done when
// sent, Failed when not (emailErrorText then holds EMAILERRORSTRING, otherwise
// it is emptied), NotAvailable when the sender could not be set up.
Level SendEmail(const QString& to, const QString& cc, const QString& bcc, const QString& from, const QString& replyTo,
                const QString& subject, const QString& body, const QString& attachments, const QString& server,
                const QString& user, const QString& password, bool html, int port, bool silent,
                QString* emailErrorText = nullptr);
// The same with the attachments as a list of paths, each taken whole. The
// call above reads its one text as paths separated by ";" or "," (a path
// holding either in double quotes).
Level SendEmailFiles(const QString& to, const QString& cc, const QString& bcc, const QString& from,
                     const QString& replyTo, const QString& subject, const QString& body,
                     const QStringList& attachments, const QString& server, const QString& user,
                     const QString& password, bool html, int port, bool silent, QString* emailErrorText = nullptr);

} // namespace zarn
