/*
 * Reads a MIME message with GMime and gives its decoded headers, text and HTML bodies and numbered
 * attachments, and builds outgoing messages. It also reads Subject, From and To from a plain
 * header block without GMime, and turns HTML into plain text. An Email parses its raw bytes once
 * when constructed. On first use, parts() walks the message tree and caches the first unnamed
 * plain and HTML bodies and the attachments the HTML does not show by "cid:". Those attachments
 * are numbered from 1 in walk order, so attachmentNames and saveAttachment agree on numbers.
 * compose returns CRLF bytes, or empty with an error when an attachment cannot be read.
 */
#include "office-control/outlook/Email.h"

#include <gmime/gmime.h>

#include <cstring>
#include <mutex>

#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include "office-control/HostFiles.h"

namespace zarn::office::outlook {

namespace {

// Runs g_mime_init once per process, whichever thread calls first; call_once makes any concurrent
// caller wait until it has finished.
void initMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// GMime getters give null for absent values; this maps them to an empty QString.
QString fromUtf8(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The decoded text of a leaf part, with "\n" line breaks.
QString partText(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream* mem = g_mime_stream_mem_new();
    // A part with no charset, or with utf-8, passes through unchanged; any other charset gets a
    // filter to UTF-8. When GMime has no filter for the named charset, the bytes pass unconverted
    // and are read as UTF-8.
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    GMimeStream* filtered = g_mime_stream_filter_new(mem);
    if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0) {
        if (GMimeFilter* f = g_mime_filter_charset_new(charset, "utf-8")) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), f);
            g_object_unref(f);
        }
    }
    // The data wrapper undoes the transfer encoding (base64, quoted-printable) as it writes, so
    // mem receives decoded bytes.
    g_mime_data_wrapper_write_to_stream(content, filtered);
    // Flushing pushes out what the charset filter may still buffer; without it the end of the text
    // could be missing from mem.
    g_mime_stream_flush(filtered);
    // The byte array belongs to the memory stream, so it is turned into a QString before the
    // streams are released.
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    QString out = QString::fromUtf8(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(filtered);
    g_object_unref(mem);
    // CRLF is replaced before lone CR, so "a\r\nb\rc" becomes "a\nb\nc" without doubled breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// Each mailbox becomes an addressEntry. A group contributes its members and not its own name, and
// an empty group adds nothing. Entries are joined with "; ", and a null list gives an empty
// string.
QString addressText(InternetAddressList* list)
{
    QStringList out;
    const int n = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(a)) {
            const QString members = addressText(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)));
            if (!members.isEmpty())
                out.push_back(members);
            continue;
        }
        out.push_back(addressEntry(fromUtf8(internet_address_get_name(a)),
                                   fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)))));
    }
    return out.join(QLatin1String("; "));
}

// Gives the first mailbox in list order, looking into groups depth first; null when there is none
// or the list is null.
InternetAddressMailbox* firstMailbox(InternetAddressList* list)
{
    const int n = list ? internet_address_list_length(list) : 0;
    for (int i = 0; i < n; ++i) {
        InternetAddress* a = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_MAILBOX(a))
            return INTERNET_ADDRESS_MAILBOX(a);
        if (INTERNET_ADDRESS_IS_GROUP(a))
            if (InternetAddressMailbox* m = firstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a))))
                return m;
    }
    return nullptr;
}

// A part the HTML text shows inline: its Content-ID is named by "cid:" and
// not merely the start of a longer one.
bool embedded(GMimeObject* p, const QString& html)
{
    const char* id = g_mime_object_get_content_id(p);
    if (!id || !*id || html.isEmpty())
        return false;
    const QString want = QStringLiteral("cid:") + QString::fromUtf8(id);
    for (qsizetype at = html.indexOf(want, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(want, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + want.size();
        // An occurrence that ends the text counts as a match.
        if (after >= html.size())
            return true;
        const QChar c = html.at(after);
        if (!c.isLetterOrNumber() && c != QLatin1Char('@') && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('_'))
            return true;
    }
    return false;
}

// Filled during one foreach walk: the first inline plain and HTML bodies, and every other leaf or
// forwarded message, in walk order.
struct Walker {
    QString text, html;
    std::vector<GMimeObject*> attachments;
};

// The g_mime_message_foreach callback; the first argument, the parent, is not needed.
void collect(GMimeObject*, GMimeObject* part, gpointer data)
{
    auto* w = static_cast<Walker*>(data);
    if (GMIME_IS_MESSAGE_PART(part)) {
        // A forwarded message is an attachment of its own.
        w->attachments.push_back(part);
        return;
    }
    // Multiparts themselves are skipped, since the walk visits their children separately.
    if (!GMIME_IS_PART(part))
        return;
    GMimePart* p = GMIME_PART(part);
    GMimeContentType* type = g_mime_object_get_content_type(part);
    GMimeContentDisposition* disp = g_mime_object_get_content_disposition(part);
    const bool attachment = disp && g_mime_content_disposition_is_attachment(disp);
    const bool named = g_mime_part_get_filename(p) != nullptr;
    // A text part is a body only when it has neither an attachment disposition nor a file name.
    // Once a body of that type is set, a later unnamed inline part of the same type is neither
    // body nor attachment.
    if (!attachment && !named && g_mime_content_type_is_type(type, "text", "plain")) {
        if (w->text.isEmpty())
            w->text = partText(p);
        return;
    }
    if (!attachment && !named && g_mime_content_type_is_type(type, "text", "html")) {
        if (w->html.isEmpty())
            w->html = partText(p);
        return;
    }
    // Everything else lands here, inline images included; parts() later drops the ones the HTML
    // shows by cid.
    w->attachments.push_back(part);
}

// What a part is called: its file name, a forwarded message's subject, or a
// made-up name with the type's usual extension.
QString nameOf(GMimeObject* part, int number)
{
    if (GMIME_IS_PART(part))
        if (const char* name = g_mime_part_get_filename(GMIME_PART(part)); name && *name)
            return QString::fromUtf8(name);
    // The disposition's filename parameter also covers message parts, which
    // g_mime_part_get_filename does not serve.
    if (const char* name = g_mime_object_get_content_disposition_parameter(part, "filename"); name && *name)
        return QString::fromUtf8(name);
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        QString subject = inner ? fromUtf8(g_mime_message_get_subject(inner)).trimmed() : QString();
        // Slashes are replaced so the subject can serve as a file name.
        subject.replace(QLatin1Char('/'), QLatin1Char(' '));
        return (subject.isEmpty() ? QStringLiteral("message") : subject) + QStringLiteral(".eml");
    }
    GMimeContentType* type = g_mime_object_get_content_type(part);
    char* mime = type ? g_mime_content_type_get_mime_type(type) : nullptr;
    // number is the attachment's 1-based position. image/png gives "attachment-3.png"; an unknown
    // or absent type gives an empty suffix, so the name is plain "attachment-3".
    const QString suffix = QMimeDatabase().mimeTypeForName(fromUtf8(mime)).preferredSuffix();
    g_free(mime);
    return QStringLiteral("attachment-%1").arg(number) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// Each string is parsed as an address list and may hold several addresses; a string that does not
// parse adds nothing.
void addAddresses(GMimeMessage* m, GMimeAddressType type, const QStringList& list)
{
    InternetAddressList* target = g_mime_message_get_addresses(m, type);
    for (const QString& a : list) {
        InternetAddressList* parsed = internet_address_list_parse(nullptr, a.toUtf8().constData());
        if (parsed) {
            internet_address_list_append(target, parsed);
            g_object_unref(parsed);
        }
    }
}

} // namespace


// m_message stays null when raw does not parse as a message; every accessor checks it and then
// gives empty values.
Email::Email(const QByteArray& raw)
{
    initMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    m_message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
}

Email::~Email()
{
    // Parts holds raw pointers into the tree owned by m_message, so it is released before the
    // message.
    m_parts.reset();
    if (m_message)
        g_object_unref(m_message);
}

// Decodes RFC 2047 encoded words and trims; empty when the header or the message is missing.
QString Email::header(const char* name) const
{
    if (!m_message)
        return {};
    const char* v = g_mime_object_get_header(GMIME_OBJECT(m_message), name);
    if (!v)
        return {};
    char* decoded = g_mime_utils_header_decode_text(nullptr, v);
    const QString out = fromUtf8(decoded);
    g_free(decoded);
    return out.trimmed();
}

QString Email::subject() const
{
    return m_message ? fromUtf8(g_mime_message_get_subject(m_message)) : QString();
}

struct Email::Parts {
    QString text, html;
    std::vector<GMimeObject*> numbered;
    QStringList names;
};

// Built on the first call of any accessor and cached. Numbers count only kept attachments: for
// [cid-referenced image, report.pdf], the PDF is number 1 and is named "report.pdf".
const Email::Parts& Email::parts() const
{
    if (!m_parts) {
        m_parts = std::make_unique<Parts>();
        Walker w;
        if (m_message)
            g_mime_message_foreach(m_message, &collect, &w);
        m_parts->text = w.text;
        m_parts->html = w.html;
        for (GMimeObject* p : w.attachments)
            if (!embedded(p, w.html)) {
                m_parts->numbered.push_back(p);
                m_parts->names.push_back(nameOf(p, int(m_parts->numbered.size())));
            }
    }
    return *m_parts;
}

QString Email::textBody() const
{
    const Parts& p = parts();
    // Text derived from the HTML is used only when there is no plain body.
    return p.text.isEmpty() && !p.html.isEmpty() ? htmlText(p.html) : p.text;
}

QString Email::htmlBody() const
{
    return parts().html;
}

// Gives the first From mailbox's display name, else its address. When From holds no mailbox at
// all, it gives the decoded From header as written.
QString Email::senderName() const
{
    InternetAddressMailbox* from = m_message ? firstMailbox(g_mime_message_get_from(m_message)) : nullptr;
    if (!from)
        return header("From");
    const QString name = fromUtf8(internet_address_get_name(INTERNET_ADDRESS(from))).trimmed();
    return name.isEmpty() ? fromUtf8(internet_address_mailbox_get_addr(from)) : name;
}

QString Email::senderAddress() const
{
    InternetAddressMailbox* from = m_message ? firstMailbox(g_mime_message_get_from(m_message)) : nullptr;
    return from ? fromUtf8(internet_address_mailbox_get_addr(from)) : QString();
}

QString Email::recipients(const char* name) const
{
    if (!m_message)
        return {};
    // Any name other than Cc or Bcc, compared case-insensitively, reads the To addresses.
    const GMimeAddressType type = g_ascii_strcasecmp(name, "Cc") == 0    ? GMIME_ADDRESS_TYPE_CC
                                  : g_ascii_strcasecmp(name, "Bcc") == 0 ? GMIME_ADDRESS_TYPE_BCC
                                                                         : GMIME_ADDRESS_TYPE_TO;
    return addressText(g_mime_message_get_addresses(m_message, type));
}

// Gives 0 for low, 1 for normal and 2 for high. Importance is checked first, then X-Priority's
// leading digit (1–2 high, 4–5 low), then Priority; the first header that decides wins.
// "X-Priority: 2 (High)" gives 2.
int Email::importance() const
{
    const QString importance = header("Importance").toLower();
    if (importance == QLatin1String("high"))
        return 2;
    if (importance == QLatin1String("low"))
        return 0;
    const QString priority = header("X-Priority");
    if (priority.startsWith(QLatin1Char('1')) || priority.startsWith(QLatin1Char('2')))
        return 2;
    if (priority.startsWith(QLatin1Char('4')) || priority.startsWith(QLatin1Char('5')))
        return 0;
    const QString urgency = header("Priority").toLower();
    if (urgency == QLatin1String("urgent"))
        return 2;
    if (urgency == QLatin1String("non-urgent"))
        return 0;
    return 1;
}

// Gives 0 unless Sensitivity names personal (1), private (2) or company-confidential (3), compared
// case-insensitively.
int Email::sensitivity() const
{
    const QString s = header("Sensitivity").toLower();
    if (s == QLatin1String("personal"))
        return 1;
    if (s == QLatin1String("private"))
        return 2;
    if (s == QLatin1String("company-confidential"))
        return 3;
    return 0;
}

QStringList Email::attachmentNames() const
{
    return parts().names;
}

// n is 1-based, as in attachmentNames. error is written without a null check, so it must point to
// a string.
bool Email::saveAttachment(int n, const QString& path, QString* error) const
{
    const std::vector<GMimeObject*>& numbered = parts().numbered;
    if (n < 1 || size_t(n) > numbered.size()) {
        *error = QStringLiteral("The e-mail has no attachment number %1.").arg(n);
        return false;
    }
    GMimeObject* part = numbered[size_t(n - 1)];
    GMimeStream* mem = g_mime_stream_mem_new();
    // A forwarded message is written whole as MIME text (an .eml file); any other part is written
    // as its decoded content.
    if (GMIME_IS_MESSAGE_PART(part)) {
        if (GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)))
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, mem);
    } else if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part))) {
        g_mime_data_wrapper_write_to_stream(content, mem);
    }
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    const QByteArray data(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(mem);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed save
    // leaves an existing file as it was.
    QSaveFile out(path);
    if (!openHostFile(out, QIODevice::WriteOnly, error))
        return false;
    // A short write or a failed commit reports the file's own error; the temporary file is
    // discarded and path is left untouched.
    if (out.write(data) != data.size() || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

QByteArray Email::compose(const OutgoingEmail& mail, QString* error)
{
    initMime();
    GMimeMessage* m = g_mime_message_new(TRUE);
    addAddresses(m, GMIME_ADDRESS_TYPE_FROM, {mail.from});
    addAddresses(m, GMIME_ADDRESS_TYPE_TO, mail.to);
    addAddresses(m, GMIME_ADDRESS_TYPE_CC, mail.cc);
    g_mime_message_set_subject(m, mail.subject.toUtf8().constData(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(m, now);
    g_date_time_unref(now);
    // The Message-ID's domain is a fixed ".invalid" name, so it names no real host.
    char* mid = g_mime_utils_generate_message_id("zarn.invalid");
    g_mime_message_set_message_id(m, mid);
    g_free(mid);

    GMimeTextPart* text = g_mime_text_part_new_with_subtype(mail.html ? "html" : "plain");
    g_mime_text_part_set_text(text, mail.content.toUtf8().constData());
    GMimeObject* body = GMIME_OBJECT(text);
    // With attachments, the body becomes the first child of a multipart/mixed. Each add takes its
    // own reference, so the local references are dropped right after.
    if (!mail.attachments.isEmpty()) {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        QMimeDatabase types;
        for (const QString& path : mail.attachments) {
            QString why;
            const std::optional<QByteArray> read = readHostFile(path, &why);
            // The first unreadable attachment ends the whole compose. Every object made so far is
            // released and empty bytes are returned, with the path and reason in error.
            if (!read) {
                *error = QStringLiteral("The attachment %1 could not be read: %2").arg(path, why);
                g_object_unref(mixed);
                g_object_unref(m);
                return {};
            }
            const QByteArray& bytes = *read;
            // The type from the bytes already read: the file is not opened again.
            const QString mime = types.mimeTypeForFileNameAndData(path, bytes).name();
            // The type name is split into its two halves; a missing half falls back to
            // application/octet-stream.
            const QStringList halves = mime.split(QLatin1Char('/'));
            GMimePart* part =
                g_mime_part_new_with_type(halves.value(0, QStringLiteral("application")).toUtf8().constData(),
                                          halves.value(1, QStringLiteral("octet-stream")).toUtf8().constData());
            g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
            g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
            GMimeStream* s = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
            GMimeDataWrapper* w = g_mime_data_wrapper_new_with_stream(s, GMIME_CONTENT_ENCODING_DEFAULT);
            g_mime_part_set_content(part, w);
            // Base64 is set explicitly so binary content travels as 7-bit lines.
            g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
            g_object_unref(w);
            g_object_unref(s);
            g_mime_multipart_add(mixed, GMIME_OBJECT(part));
            g_object_unref(part);
        }
        body = GMIME_OBJECT(mixed);
        g_mime_message_set_mime_part(m, body);
        g_object_unref(mixed);
    } else {
        g_mime_message_set_mime_part(m, body);
        g_object_unref(body);
    }
    // A null string from GMime gives empty bytes.
    char* out = g_mime_object_to_string(GMIME_OBJECT(m), nullptr);
    QByteArray raw(out ? out : "");
    g_free(out);
    g_object_unref(m);
    // Lines end in CRLF on the wire.
    raw.replace("\r\n", "\n");
    raw.replace("\n", "\r\n");
    return raw;
}

} // namespace zarn::office::outlook

namespace zarn::office::outlook {

// Gives "Name <address>", or the bare address when the trimmed name is empty or equals the
// address.
QString addressEntry(QString name, const QString& address)
{
    name = name.trimmed();
    if (name.isEmpty() || name == address)
        return address;
    // A name holding a separator is quoted, so the list splits back as it was.
    static const QRegularExpression special(QStringLiteral("[,;<>()\"\\\\@:\\[\\]]"));
    if (name.contains(special))
        name = QLatin1Char('"')
               + name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""))
               + QLatin1Char('"');
    return QStringLiteral("%1 <%2>").arg(name, address);
}

namespace {

bool isWsp(char c)
{
    return c == ' ' || c == '\t';
}

// Trims only spaces and tabs, never CR or LF.
QByteArrayView trimmedWsp(QByteArrayView s)
{
    while (!s.isEmpty() && isWsp(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isWsp(s.back()))
        s.chop(1);
    return s;
}

// The RFC 5322 atext set: letters, digits and the listed symbols.
bool isAtext(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

// Atoms joined by single dots.
bool isDotAtom(QByteArrayView s)
{
    // "a.b" passes; ".a", "a..b", "a." and the empty string fail.
    bool atomStarted = false;
    for (const char c : s) {
        if (c == '.') {
            if (!atomStarted)
                return false;
            atomStarted = false;
        } else if (isAtext(c)) {
            atomStarted = true;
        } else {
            return false;
        }
    }
    return atomStarted;
}

// The split is at the first '@'. A second '@' makes the domain fail, since '@' is not atext, and
// quoted local parts or domain literals are not accepted.
bool isPlainAddress(QByteArrayView s)
{
    const qsizetype at = s.indexOf('@');
    return at > 0 && isDotAtom(s.first(at)) && isDotAtom(s.sliced(at + 1));
}

struct PlainMailbox {
    QByteArrayView name, address;
};

// "address", "Name <address>" or "\"Name\" <address>", the name of atoms,
// dots and blanks or quoted without escapes.
bool plainMailbox(QByteArrayView entry, PlainMailbox& out)
{
    entry = trimmedWsp(entry);
    const qsizetype lt = entry.indexOf('<');
    // Without '<' the whole entry is the address and the name is empty.
    if (lt < 0) {
        out = {{}, entry};
        return isPlainAddress(entry);
    }
    if (!entry.endsWith('>'))
        return false;
    // The address is whatever lies between the first '<' and the final '>', so "A <b@c> x>" yields
    // "b@c> x", which then fails.
    out.address = entry.sliced(lt + 1, entry.size() - lt - 2);
    if (!isPlainAddress(out.address))
        return false;
    QByteArrayView name = trimmedWsp(entry.first(lt));
    // A quoted name may hold anything but another quote or a backslash.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.sliced(1, name.size() - 2);
        if (name.contains('"') || name.contains('\\'))
            return false;
    } else {
        if (!name.isEmpty() && !isAtext(name.front()))
            return false;
        for (const char c : name)
            if (!isAtext(c) && c != '.' && !isWsp(c))
                return false;
    }
    out.name = name;
    return true;
}

// The entries of a one-line address list split at commas outside quotes.
bool plainMailboxes(QByteArrayView value, std::vector<PlainMailbox>& out)
{
    // An empty or blank value succeeds with no entries. A trailing comma makes an empty entry,
    // which fails.
    if (trimmedWsp(value).isEmpty())
        return true;
    bool quoted = false;
    qsizetype start = 0;
    // The loop runs one index past the end so that the last entry is handled at i == size. In
    // `a@b, "X, Y" <c@d>` the quoted comma is skipped, giving two entries.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && value[i] == '"')
            quoted = !quoted;
        if (i < value.size() && (quoted || value[i] != ','))
            continue;
        PlainMailbox m;
        if (!plainMailbox(value.sliced(start, i - start), m))
            return false;
        out.push_back(m);
        start = i + 1;
    }
    // An unmatched quote fails the whole list.
    return !quoted;
}

// The bytes are already known to be printable ASCII or tab, so Latin-1 decoding gives the same
// text as ASCII.
QString latin1(QByteArrayView s)
{
    return QString::fromLatin1(s.data(), s.size());
}

} // namespace

// Reads only Subject, From and To by hand. It gives nothing whenever the block leaves plain ASCII,
// simple syntax or unambiguous fields, rather than guessing what a full parse would make of it.
std::optional<ListedHeaders> plainListedHeaders(const QByteArray& block)
{
    // Each field's value as the block holds it, folds included.
    std::optional<QByteArrayView> subject, from, to;
    std::optional<QByteArrayView>* field = nullptr;
    qsizetype valueStart = 0;
    for (qsizetype pos = 0; pos < block.size();) {
        const qsizetype nl = block.indexOf('\n', pos);
        // Every line must end in CRLF. indexOf's -1 (no newline left) and a line starting with
        // '\n' both fail this test.
        if (nl <= pos || block[nl - 1] != '\r')
            return std::nullopt; // a bare line break or a block cut short
        const QByteArrayView line(block.constData() + pos, nl - 1 - pos);
        // Bytes outside printable ASCII are refused, with tab as the only control byte allowed.
        for (const char c : line)
            if (uchar(c) >= 0x7f || (uchar(c) < 0x20 && c != '\t'))
                return std::nullopt;
        // The empty line that ends the header stops the scan; anything after it is not read.
        if (line.isEmpty())
            break;
        // A folded line is accepted only while the current field is Subject, From or To. A fold of
        // any other field, or one before any field, makes the block unreadable here.
        if (isWsp(line.front())) {
            if (!field)
                return std::nullopt;
        } else {
            // A field name must be non-empty and hold no blanks before its colon.
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return std::nullopt;
            for (const char c : line.first(colon))
                if (isWsp(c))
                    return std::nullopt;
            const QByteArrayView name = line.first(colon);
            field = name.compare("Subject", Qt::CaseInsensitive) == 0 ? &subject
                    : name.compare("From", Qt::CaseInsensitive) == 0  ? &from
                    : name.compare("To", Qt::CaseInsensitive) == 0    ? &to
                                                                     : nullptr;
            if (field && field->has_value())
                return std::nullopt; // twice: the message decides how they combine
            // The value starts right after the colon, its leading blank included.
            valueStart = pos + colon + 1;
        }
        // The view is stretched to the end of each line, so after folds it runs from the colon to
        // the last continuation, inner CRLFs included.
        if (field)
            *field = QByteArrayView(block.constData() + valueStart, nl - 1 - valueStart);
        pos = nl + 1;
    }

    // Encoded words are the parser's to decode, in whatever charset they name.
    for (const std::optional<QByteArrayView>* f : {&subject, &from, &to})
        if (f->has_value() && (*f)->contains("=?"))
            return std::nullopt;
    ListedHeaders out;
    if (subject) {
        QByteArray unfolded = subject->toByteArray();
        // Removing CRLF keeps the next line's leading blank: " a\r\n b" becomes " a b" and, once
        // trimmed, "a b".
        unfolded.replace("\r\n", "");
        out.subject = latin1(trimmedWsp(unfolded));
    }
    std::vector<PlainMailbox> senders, recipients;
    // From and To must not be folded, and From needs at least one mailbox; only the first sender
    // is used.
    if (!from || from->contains('\n') || !plainMailboxes(*from, senders) || senders.empty())
        return std::nullopt;
    if (to && (to->contains('\n') || !plainMailboxes(*to, recipients)))
        return std::nullopt;
    const QString name = latin1(senders.front().name).trimmed();
    out.senderAddress = latin1(senders.front().address);
    // The sender name falls back to the address, as senderName does.
    out.senderName = name.isEmpty() ? out.senderAddress : name;
    QStringList entries;
    for (const PlainMailbox& m : recipients)
        entries.push_back(addressEntry(latin1(m.name), latin1(m.address)));
    // Recipients are written as addressEntry values joined by "; ", the same form addressText
    // gives.
    out.to = entries.join(QLatin1String("; "));
    return out;
}

// Works by regular expressions alone. Hidden elements are dropped, source whitespace is collapsed,
// breaks and block boundaries become newlines and cell ends become tabs. Then tags are removed,
// character references decoded, lines trimmed and runs of empty lines reduced.
QString htmlText(const QString& html)
{
    QString s = html;
    // What is never shown.
    static const QRegularExpression hidden(QStringLiteral("<(head|style|script|title)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // Comments go first, so a commented-out head or script tag cannot open a hidden match.
    s.remove(comment).remove(hidden);
    // Collapsing before break tags become "\n" means only markup creates line breaks, never
    // newlines in the source.
    s.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(
        QStringLiteral("</(p|div|tr|li|h[1-6]|table|blockquote|pre)\\s*>|<(p|div|tr|li|h[1-6]|table)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    s.replace(lineBreak, QStringLiteral("\n"));
    // Both opening and closing block tags add a break; the doubled breaks later collapse to one
    // blank line.
    s.replace(blockEnd, QStringLiteral("\n"));
    static const QRegularExpression cell(QStringLiteral("</t[dh]\\s*>"), QRegularExpression::CaseInsensitiveOption);
    s.replace(cell, QStringLiteral("\t"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Tags are removed before references are decoded, so "&lt;b&gt;" ends as the literal text
    // "<b>" and is not stripped.
    s.remove(tag);
    // Character references.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                               {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},
                                               {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")},
                                               {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QString e = m.captured(1);
        QString r = m.captured(0);
        if (e.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // "&#x41;" and "&#65;" both give "A". Zero, values above U+10FFFF and unknown names
            // such as "&copy;" stay as written.
            const uint code = e.at(1) == QLatin1Char('x') || e.at(1) == QLatin1Char('X') ? e.mid(2).toUInt(&ok, 16)
                                                                                         : e.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF)
                r = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (named.contains(e.toLower())) {
            r = named.value(e.toLower());
        }
        out += r;
        last = m.capturedEnd();
    }
    out += s.mid(last);
    // Non-breaking spaces become plain spaces so the trimming below removes them at line ends.
    out.replace(QChar(0xA0), QLatin1Char(' '));
    // Blanks around line breaks and runs of empty lines.
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l = l.trimmed();
    QString text;
    // Lines ["a", "", "", "b"] give "a\n\nb". Leading and trailing empty lines are dropped
    // entirely.
    int empty = 0;
    for (const QString& l : lines) {
        if (l.isEmpty()) {
            ++empty;
            continue;
        }
        if (!text.isEmpty())
            text += empty > 0 ? QStringLiteral("\n\n") : QStringLiteral("\n");
        text += l;
        empty = 0;
    }
    return text;
}

} // namespace zarn::office::outlook
