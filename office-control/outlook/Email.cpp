#include "office-control/outlook/Email.h"

#include <gmime/gmime.h>

#include <mutex>

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace zarn::office::outlook {

namespace {

void initMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

QString fromUtf8(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The decoded text of a leaf part.
QString partText(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GMimeStream* mem = g_mime_stream_mem_new();
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    GMimeStream* filtered = g_mime_stream_filter_new(mem);
    if (charset && g_ascii_strcasecmp(charset, "utf-8") != 0) {
        if (GMimeFilter* f = g_mime_filter_charset_new(charset, "utf-8")) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), f);
            g_object_unref(f);
        }
    }
    g_mime_data_wrapper_write_to_stream(content, filtered);
    g_mime_stream_flush(filtered);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    QString out = QString::fromUtf8(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(filtered);
    g_object_unref(mem);
    return out;
}

struct Walker {
    QString text, html;
    std::vector<GMimePart*> attachments;
    std::vector<GMimePart*> inlineWithId;
};

void collect(GMimeObject*, GMimeObject* part, gpointer data)
{
    auto* w = static_cast<Walker*>(data);
    if (!GMIME_IS_PART(part))
        return;
    GMimePart* p = GMIME_PART(part);
    GMimeContentType* type = g_mime_object_get_content_type(part);
    GMimeContentDisposition* disp = g_mime_object_get_content_disposition(part);
    const bool attachment = disp && g_mime_content_disposition_is_attachment(disp);
    const bool named = g_mime_part_get_filename(p) != nullptr;
    if (!attachment && !named && g_mime_content_type_is_type(type, "text", "plain") && w->text.isEmpty()) {
        w->text = partText(p);
        return;
    }
    if (!attachment && !named && g_mime_content_type_is_type(type, "text", "html") && w->html.isEmpty()) {
        w->html = partText(p);
        return;
    }
    w->attachments.push_back(p);
}

Walker walk(GMimeMessage* m)
{
    Walker w;
    if (m)
        g_mime_message_foreach(m, &collect, &w);
    return w;
}

// A part the HTML text shows inline: its Content-ID is named by "cid:".
bool embedded(GMimePart* p, const QString& html)
{
    const char* id = g_mime_object_get_content_id(GMIME_OBJECT(p));
    if (!id || !*id || html.isEmpty())
        return false;
    return html.contains(QStringLiteral("cid:") + QString::fromUtf8(id), Qt::CaseInsensitive);
}

std::vector<GMimePart*> numbered(GMimeMessage* m)
{
    const Walker w = walk(m);
    std::vector<GMimePart*> out;
    for (GMimePart* p : w.attachments)
        if (!embedded(p, w.html))
            out.push_back(p);
    return out;
}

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

QStringList splitAddresses(const QString& list)
{
    QStringList out;
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[;,]"))))
        if (!part.trimmed().isEmpty())
            out.push_back(part.trimmed());
    return out;
}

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
    if (m_message)
        g_object_unref(m_message);
}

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

QString Email::textBody() const
{
    return walk(m_message).text;
}

QString Email::htmlBody() const
{
    return walk(m_message).html;
}

QStringList Email::attachmentNames() const
{
    QStringList out;
    for (GMimePart* p : numbered(m_message))
        out.push_back(fromUtf8(g_mime_part_get_filename(p)));
    return out;
}

bool Email::saveAttachment(int n, const QString& path, QString* error) const
{
    const std::vector<GMimePart*> parts = numbered(m_message);
    if (n < 1 || size_t(n) > parts.size()) {
        *error = QStringLiteral("The e-mail has no attachment number %1.").arg(n);
        return false;
    }
    GMimeDataWrapper* content = g_mime_part_get_content(parts[size_t(n - 1)]);
    GMimeStream* mem = g_mime_stream_mem_new();
    if (content)
        g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    const QByteArray data(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
    g_object_unref(mem);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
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
    char* mid = g_mime_utils_generate_message_id("zarn.invalid");
    g_mime_message_set_message_id(m, mid);
    g_free(mid);

    GMimeTextPart* text = g_mime_text_part_new_with_subtype(mail.html ? "html" : "plain");
    g_mime_text_part_set_text(text, mail.content.toUtf8().constData());
    GMimeObject* body = GMIME_OBJECT(text);
    if (!mail.attachments.isEmpty()) {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, body);
        g_object_unref(body);
        QMimeDatabase types;
        for (const QString& path : mail.attachments) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("The attachment %1 could not be read: %2").arg(path, f.errorString());
                g_object_unref(mixed);
                g_object_unref(m);
                return {};
            }
            const QByteArray bytes = f.readAll();
            const QString mime = types.mimeTypeForFile(path).name();
            const QStringList halves = mime.split(QLatin1Char('/'));
            GMimePart* part =
                g_mime_part_new_with_type(halves.value(0, QStringLiteral("application")).toUtf8().constData(),
                                          halves.value(1, QStringLiteral("octet-stream")).toUtf8().constData());
            g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
            g_mime_object_set_disposition(GMIME_OBJECT(part), "attachment");
            GMimeStream* s = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
            GMimeDataWrapper* w = g_mime_data_wrapper_new_with_stream(s, GMIME_CONTENT_ENCODING_DEFAULT);
            g_mime_part_set_content(part, w);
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
