#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

// One e-mail as MIME, read or written with GMime: its headers (RFC 2047
// words decoded), plain and HTML text and attachments (RFC 2231 names
// decoded). Inline parts that the HTML text refers to by "cid:" are embedded
// pictures, not attachments; every other attachment is numbered from 1 in the
// message's order. Text comes back with "\n" line breaks.

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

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
    // The plain text part, or else the text of the HTML part.
    QString textBody() const;
    QString htmlBody() const;
    // "From": the sender's name (the address when it has none) and address.
    QString senderName() const;
    QString senderAddress() const;
    // "To", "Cc" or "Bcc" as "Name <address>" entries joined by "; ".
    QString recipients(const char* header) const;
    // 0 low, 1 normal, 2 high; from Importance, X-Priority or Priority.
    int importance() const;
    // 0 normal, 1 personal, 2 private, 3 confidential; from Sensitivity.
    int sensitivity() const;
    // Names of the attachments that are not embedded in the HTML text.
    QStringList attachmentNames() const;
    // Writes attachment number n (from 1) to path; false when there is none
    // of that number or it could not be written (why in error).
    bool saveAttachment(int n, const QString& path, QString* error) const;

    // The message to send, or empty with the reason (an attachment that
    // cannot be read stops it).
    static QByteArray compose(const OutgoingEmail& mail, QString* error);

private:
    struct Parts;
    const Parts& parts() const;

    GMimeMessage* m_message = nullptr;
    mutable std::unique_ptr<Parts> m_parts;
};

// The text an HTML document shows, for a message without a plain part.
QString htmlText(const QString& html);

// One address of a list as Email::recipients gives it: "Name <address>",
// the name quoted when it holds a separator, or the address alone.
QString addressEntry(QString name, const QString& address);

// What the e-mail list shows of a message, read from its header block alone,
// without building the message: only where each of those fields is plain
// (printable ASCII, no encoded words, addresses of the simple forms on one
// line, each field once). Nothing otherwise, and the caller parses the message
// with Email, which gives the same values for the plain ones.
struct ListedHeaders {
    QString subject;
    QString senderName, senderAddress; // as Email::senderName and senderAddress
    QString to;                        // as Email::recipients("To")
};
std::optional<ListedHeaders> plainListedHeaders(const QByteArray& block);

} // namespace zarn::office::outlook
