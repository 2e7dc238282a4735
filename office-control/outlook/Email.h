#pragma once

#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

// One e-mail as MIME, read or written with GMime: its headers, plain and
// HTML text and attachments. Inline parts that the HTML text refers to by
// "cid:" are embedded pictures, not attachments; every other attachment is
// numbered from 1 in the message's order.

typedef struct _GMimeMessage GMimeMessage;

namespace zarn::office::outlook {

struct OutgoingEmail {
    QString from;
    QStringList to, cc, bcc;
    QString subject;
    QString content;
    bool html = false;
    QStringList attachments; // paths
};

class Email {
public:
    explicit Email(const QByteArray& raw);
    ~Email();
    Email(const Email&) = delete;
    Email& operator=(const Email&) = delete;

    bool valid() const { return m_message != nullptr; }
    QString header(const char* name) const;
    QString subject() const;
    QString textBody() const;
    QString htmlBody() const;
    // Names of the attachments that are not embedded in the HTML text.
    QStringList attachmentNames() const;
    // Writes attachment number n (from 1) to path; false when there is none
    // of that number or it could not be written (why in error).
    bool saveAttachment(int n, const QString& path, QString* error) const;

    // The message to send, or empty with the reason (an attachment that
    // cannot be read stops it).
    static QByteArray compose(const OutgoingEmail& mail, QString* error);

private:
    GMimeMessage* m_message = nullptr;
};

// Addresses of a list written with "," or ";" between them.
QStringList splitAddresses(const QString& list);

} // namespace zarn::office::outlook
