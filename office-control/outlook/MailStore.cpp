/*
 * Talks IMAP through one libetpan connection for the configured account: connect() opens it with
 * TLS and, off this machine, accepts it only if libcurl verified the same server certificate, then
 * logs in. An e-mail is named by mailId() as mailbox, UIDVALIDITY and UID, and parse() splits that
 * back out. select() keeps the selected mailbox and its validity in m_selected and m_validity, so
 * a name whose validity no longer matches is refused. Every libetpan result goes through check(),
 * which throws Failure and drops the connection when its stream is broken. Special folders are
 * listed once per connection and cached in m_special.
 */
#include "office-control/outlook/MailStore.h"

#include <algorithm>
#include <list>
#include <mutex>

#include <curl/curl.h>
#include <libetpan/libetpan.h>

#include "office-control/Control.h"
#include "platform/Loopback.h"

namespace zarn::office::outlook {

namespace {

[[noreturn]] void failWith(const QString& text, int32_t number = kErrorOfficeCall)
{
    throw Failure{number, text.toStdString()};
}

// dt_zone is the offset as signed hours and minutes. Example: -0130 gives -1*60 + -30 = -90
// minutes, so a wall time of 10:00 becomes 11:30 UTC.
QDateTime fromImap(const mailimap_date_time* d)
{
    if (!d)
        return {};
    const int offsetMinutes = (d->dt_zone / 100) * 60 + (d->dt_zone % 100);
    // The wall clock less its offset, without a zone object for each message.
    const QDateTime wall(QDate(d->dt_year, d->dt_month, d->dt_day), QTime(d->dt_hour, d->dt_min, d->dt_sec), Qt::UTC);
    return wall.addSecs(-qint64(offsetMinutes) * 60);
}

// The server's certificate as checked by libcurl against the system's
// authorities and the host name: the DER of the server's own certificate, or
// empty with the reason. libetpan checks nothing itself, so its connection is
// taken only when it met the same certificate.
QByteArray verifiedCertificate(const QString& host, int port, QString* why)
{
    // A separate libcurl connection to the same host and port does the verification: peer and host
    // name checked, and CURLUSESSL_ALL makes it fail unless the connection is encrypted.
    CURL* c = curl_easy_init();
    if (!c) {
        *why = QStringLiteral("The network library could not be started.");
        return {};
    }
    const QByteArray url =
        (port == 993 ? QStringLiteral("imaps://%1:%2/") : QStringLiteral("imap://%1:%2/")).arg(host).arg(port).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // CONNECT_ONLY stops after the connection is set up, and CERTINFO keeps the chain it saw.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    QByteArray der;
    if (curl_easy_perform(c) != CURLE_OK) {
        *why =
            QStringLiteral("The mail server's certificate could not be verified: %1").arg(QString::fromUtf8(errorText));
    } else {
        curl_certinfo* info = nullptr;
        // certinfo[0] is the server's own certificate; its "Cert:" field holds PEM text, which
        // loses its armour lines and whitespace before base64 decoding gives the DER.
        if (curl_easy_getinfo(c, CURLINFO_CERTINFO, &info) == CURLE_OK && info && info->num_of_certs > 0)
            for (curl_slist* f = info->certinfo[0]; f; f = f->next) {
                const QByteArray field(f->data);
                if (!field.startsWith("Cert:"))
                    continue;
                QByteArray pem = field.mid(5);
                pem.replace("-----BEGIN CERTIFICATE-----", "").replace("-----END CERTIFICATE-----", "");
                der = QByteArray::fromBase64(pem.simplified().replace(" ", ""));
            }
        if (der.isEmpty())
            *why = QStringLiteral("The mail server's certificate could not be read.");
    }
    curl_easy_cleanup(c);
    return der;
}

// libetpan reads a literal until every byte has come, and takes a read of
// nothing as none come yet: a connection closed mid-answer would spin for
// ever. Its stream is given a driver that fails a read at the end instead.
struct FailingAtEnd {
    // readOrFail casts the stream's driver pointer to FailingAtEnd, which works only because
    // driver is the first member.
    mailstream_low_driver driver; // first: the stream's driver pointer is this struct's
    mailstream_low_driver* original;
};

// A read of zero bytes when some were asked for is turned into an error, so libetpan stops waiting
// on a closed connection.
ssize_t readOrFail(mailstream_low* s, void* buffer, size_t count)
{
    const ssize_t n = reinterpret_cast<FailingAtEnd*>(s->driver)->original->mailstream_read(s, buffer, count);
    return n == 0 && count > 0 ? -1 : n;
}

// A stream already using readOrFail is left alone. One wrapper is made per original driver and
// kept in a std::list, whose elements never move, so every stream pointing at it stays valid; the
// mutex guards that list between threads.
void failAtEnd(mailstream* stream)
{
    mailstream_low* low = stream ? mailstream_get_low(stream) : nullptr;
    if (!low || low->driver->mailstream_read == readOrFail)
        return;
    // One for each kind of connection, kept for every stream made of it.
    static std::mutex lock;
    static std::list<FailingAtEnd> made;
    const std::lock_guard<std::mutex> held(lock);
    auto it = std::find_if(made.begin(), made.end(), [&](const FailingAtEnd& f) { return f.original == low->driver; });
    if (it == made.end()) {
        made.push_back({*low->driver, low->driver});
        it = std::prev(made.end());
        it->driver.mailstream_read = readOrFail;
    }
    low->driver = &it->driver;
}

} // namespace

// Example: mailbox "Lists/dev", validity 5 and UID 42 give "Lists/dev/5/42".
QString mailId(const QString& mailbox, quint32 validity, quint32 uid)
{
    return mailbox + QLatin1Char('/') + QString::number(validity) + QLatin1Char('/') + QString::number(uid);
}

MailStore::MailStore() = default;

MailStore::~MailStore()
{
    disconnect();
}

// Logs out before freeing, clears the cached selection and special folders, and overwrites the
// held password with NULs.
void MailStore::disconnect()
{
    if (m_imap) {
        mailimap_logout(m_imap);
        mailimap_free(m_imap);
        m_imap = nullptr;
    }
    m_selected.clear();
    m_special.clear();
    m_account.password.fill(QLatin1Char('\0'));
}

// Any result but libetpan's three success codes throws, carrying the code as the failure number.
void MailStore::check(int rc, const char* what)
{
    if (rc == MAILIMAP_NO_ERROR || rc == MAILIMAP_NO_ERROR_AUTHENTICATED || rc == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
        return;
    QString detail;
    if (m_imap && m_imap->imap_response)
        detail = QString::fromUtf8(m_imap->imap_response);
    // The connection is freed without a logout, since it cannot carry one; methods that check
    // m_imap then report it as not connected.
    if (rc == MAILIMAP_ERROR_STREAM || rc == MAILIMAP_ERROR_CONNECTION_REFUSED || rc == MAILIMAP_ERROR_PARSE) {
        // The connection is gone, or out of step with the server after an
        // answer it could not read; the next call starts afresh.
        mailimap_free(m_imap);
        m_imap = nullptr;
        m_selected.clear();
        failWith(QStringLiteral("The mail server's answer to %1 was cut off or could not be read (%2).")
                     .arg(QString::fromLatin1(what))
                     .arg(rc),
                 rc);
    }
    failWith(QStringLiteral("The mail server refused %1 (%2)%3")
                 .arg(QString::fromLatin1(what))
                 .arg(rc)
                 .arg(detail.isEmpty() ? QString() : QStringLiteral(": ") + detail),
             rc);
}

// Port 993 uses TLS from the start; any other port connects plainly and, off this machine,
// upgrades with STARTTLS or fails. An empty server name fails with kErrorBadValue before anything
// is opened.
void MailStore::connect(const MailAccount& account)
{
    disconnect();
    if (account.server.trimmed().isEmpty())
        failWith(QStringLiteral("No mail server is set for this data file (Configure File, Outlook Synchronisation)."),
                 kErrorBadValue);
    m_account = account;
    const QByteArray host = account.server.trimmed().toUtf8();
    const bool loopback = isLoopbackHost(account.server);
    const int port = account.port > 0 ? account.port : 993;
    m_imap = mailimap_new(0, nullptr);
    // libetpan's network timeout, in seconds.
    mailimap_set_timeout(m_imap, 60);
    int rc;
    if (port == 993) {
        rc = mailimap_ssl_connect(m_imap, host.constData(), uint16_t(port));
    } else {
        rc = mailimap_socket_connect(m_imap, host.constData(), uint16_t(port));
        // Off this machine the password never goes out in the clear.
        if ((rc == MAILIMAP_NO_ERROR_NON_AUTHENTICATED) && !loopback) {
            rc = mailimap_socket_starttls(m_imap);
            if (rc != MAILIMAP_NO_ERROR) {
                mailimap_free(m_imap);
                m_imap = nullptr;
                failWith(QStringLiteral("The mail server %1 offers no encrypted connection.").arg(account.server));
            }
        }
    }
    if (rc != MAILIMAP_NO_ERROR_NON_AUTHENTICATED && rc != MAILIMAP_NO_ERROR_AUTHENTICATED) {
        mailimap_free(m_imap);
        m_imap = nullptr;
        failWith(QStringLiteral("The mail server %1 could not be reached on port %2.").arg(account.server).arg(port));
    }
    // The DER libetpan's stream shows must equal byte for byte the one libcurl verified; an empty
    // trusted copy or a stream without a certificate never matches.
    if (!loopback) {
        // Off this machine the certificate must be one the system trusts for the host.
        QString why;
        const QByteArray trusted = verifiedCertificate(QString::fromUtf8(host), port, &why);
        unsigned char* seen = nullptr;
        const ssize_t size = mailstream_ssl_get_certificate(m_imap->imap_stream, &seen);
        const bool same = !trusted.isEmpty() && size > 0
                          && QByteArray(reinterpret_cast<const char*>(seen), qsizetype(size)) == trusted;
        free(seen);
        if (!same) {
            mailimap_free(m_imap);
            m_imap = nullptr;
            failWith(
                why.isEmpty()
                    ? QStringLiteral("The mail server %1 did not show its verified certificate.").arg(account.server)
                    : why);
        }
    }
    // The stream is wrapped before the first command after the greeting, so the login and
    // everything after it cannot hang on a closed connection.
    failAtEnd(m_imap->imap_stream);
    const QByteArray user = account.user.toUtf8();
    // The UTF-8 copy of the password is wiped as soon as LOGIN has used it.
    QByteArray password = account.password.toUtf8();
    rc = mailimap_login(m_imap, user.constData(), password.constData());
    password.fill('\0');
    if (rc != MAILIMAP_NO_ERROR) {
        mailimap_free(m_imap);
        m_imap = nullptr;
        failWith(QStringLiteral("The mail server refused the user name or password."), rc);
    }
}

// The first call lists every mailbox once; each extension flag libetpan reports maps to its
// mailbox, and every mailbox is also keyed as "name:" plus its lower-cased name. A use without a
// flag falls back by name: Sent to a folder named sent, every other use to one named trash.
QString MailStore::special(const QByteArray& use)
{
    if (!m_imap)
        failWith(QStringLiteral("The mailbox is not connected."), kErrorNoObject);
    if (m_special.isEmpty()) {
        clist* result = nullptr;
        check(mailimap_list(m_imap, "", "*", &result), "LIST");
        for (clistiter* it = clist_begin(result); it; it = clist_next(it)) {
            auto* mb = static_cast<mailimap_mailbox_list*>(clist_content(it));
            const QString name = QString::fromUtf8(mb->mb_name);
            if (mb->mb_flag && mb->mb_flag->mbf_oflags)
                for (clistiter* f = clist_begin(mb->mb_flag->mbf_oflags); f; f = clist_next(f)) {
                    auto* o = static_cast<mailimap_mbx_list_oflag*>(clist_content(f));
                    if (o->of_type == MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT && o->of_flag_ext)
                        m_special.insert(QByteArray(o->of_flag_ext), name);
                }
            m_special.insert("name:" + name.toLower().toUtf8(), name);
        }
        mailimap_list_result_free(result);
    }
    if (m_special.contains(use))
        return m_special.value(use);
    const QByteArray fallback = use == "Sent" ? "name:sent" : "name:trash";
    if (m_special.contains(fallback))
        return m_special.value(fallback);
    failWith(QStringLiteral("The mailbox has no %1 folder.").arg(QString::fromLatin1(use)));
}

// m_selected is cleared before SELECT, so a failed select leaves no mailbox counted as selected. A
// server that sends no selection information gives validity 0.
quint32 MailStore::select(const QString& mailbox)
{
    if (!m_imap)
        failWith(QStringLiteral("The mailbox is not connected."), kErrorNoObject);
    if (m_selected == mailbox)
        return m_validity;
    m_selected.clear();
    check(mailimap_select(m_imap, mailbox.toUtf8().constData()), "SELECT");
    m_validity = m_imap->imap_selection_info ? quint32(m_imap->imap_selection_info->sel_uidvalidity) : 0;
    m_selected = mailbox;
    return m_validity;
}

// The id is split at its last two slashes, so a mailbox name may hold slashes; an empty mailbox, a
// non-number or a zero UID is refused. Example: "Lists/dev/5/42" gives "Lists/dev", 5 and 42.
MailStore::Parsed MailStore::parse(const QString& id) const
{
    const qsizetype b = id.lastIndexOf(QLatin1Char('/'));
    const qsizetype a = b > 0 ? id.lastIndexOf(QLatin1Char('/'), b - 1) : -1;
    Parsed p;
    bool ok1 = false, ok2 = false;
    if (a > 0) {
        p.mailbox = id.left(a);
        p.validity = id.mid(a + 1, b - a - 1).toUInt(&ok1);
        p.uid = id.mid(b + 1).toUInt(&ok2);
    }
    if (!ok1 || !ok2 || !p.uid)
        failWith(QStringLiteral("%1 is not the entry id of an e-mail.").arg(id), kErrorBadValue);
    return p;
}

std::vector<MailHeader> MailStore::list(const QString& mailbox, std::optional<QDate> since)
{
    quint32 validity = 0;
    // since limits by date; no UID bounds apply, so the search reaches the newest message.
    std::vector<quint32> uids = searchUids(mailbox, since, std::nullopt, 0, &validity);
    // Oldest first: messages received in the same second keep their order of arrival.
    std::sort(uids.begin(), uids.end());
    std::vector<MailHeader> out = headersOf(mailbox, uids);
    std::stable_sort(out.begin(), out.end(),
                     [](const MailHeader& a, const MailHeader& b) { return a.received < b.received; });
    return out;
}

QByteArray MailStore::fetch(const QString& id, bool fresh, MailHeader* facts)
{
    const Parsed p = parse(id);
    // A NOOP on the already selected mailbox lets the server report changes before the fetch; a
    // different mailbox is selected afresh anyway.
    if (fresh && m_selected == p.mailbox)
        check(mailimap_noop(m_imap), "NOOP");
    if (select(p.mailbox) != p.validity)
        failWith(QStringLiteral("The e-mail %1 is no longer in the mailbox (its numbering changed).").arg(id), 404);
    mailimap_set* set = mailimap_set_new_single(p.uid);
    mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
    // BODY.PEEK[] fetches the whole message without setting its seen flag.
    mailimap_fetch_type_new_fetch_att_list_add(type,
                                               mailimap_fetch_att_new_body_peek_section(mailimap_section_new(nullptr)));
    if (facts) {
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
        mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_rfc822_size());
    }
    clist* rows = nullptr;
    const int rc = mailimap_uid_fetch(m_imap, set, type, &rows);
    mailimap_fetch_type_free(type);
    mailimap_set_free(set);
    check(rc, "FETCH");
    QByteArray out;
    bool found = false;
    for (clistiter* it = clist_begin(rows); it; it = clist_next(it)) {
        auto* msg = static_cast<mailimap_msg_att*>(clist_content(it));
        for (clistiter* a = clist_begin(msg->att_list); a; a = clist_next(a)) {
            auto* item = static_cast<mailimap_msg_att_item*>(clist_content(a));
            if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC)
                continue;
            mailimap_msg_att_static* s = item->att_data.att_static;
            if (s->att_type == MAILIMAP_MSG_ATT_BODY_SECTION) {
                auto* sec = s->att_data.att_body_section;
                out = QByteArray(sec->sec_body_part, qsizetype(sec->sec_length));
                found = true;
            } else if (facts && s->att_type == MAILIMAP_MSG_ATT_INTERNALDATE) {
                facts->received = fromImap(s->att_data.att_internal_date);
            } else if (facts && s->att_type == MAILIMAP_MSG_ATT_RFC822_SIZE) {
                facts->size = qint64(s->att_data.att_rfc822_size);
            }
        }
    }
    mailimap_fetch_list_free(rows);
    if (!found)
        failWith(QStringLiteral("The e-mail %1 could not be found in the mailbox.").arg(id), 404);
    if (facts) {
        facts->id = id;
        // When the server sent no size the body's own length is taken.
        if (facts->size < 0)
            facts->size = out.size();
    }
    return out;
}

void MailStore::moveToTrash(const QString& id)
{
    const Parsed p = parse(id);
    // The trash folder is looked up before the message's mailbox is selected, since listing does
    // not change the selection.
    const QString trash = special("Trash");
    if (select(p.mailbox) != p.validity)
        failWith(QStringLiteral("The e-mail %1 is no longer in the mailbox (its numbering changed).").arg(id), 404);
    mailimap_set* set = mailimap_set_new_single(p.uid);
    int rc;
    if (p.mailbox == trash) {
        // Already in the trash: removed for good.
        mailimap_flag_list* flags = mailimap_flag_list_new_empty();
        mailimap_flag_list_add(flags, mailimap_flag_new_deleted());
        mailimap_store_att_flags* att = mailimap_store_att_flags_new_add_flags_silent(flags);
        rc = mailimap_uid_store(m_imap, set, att);
        mailimap_store_att_flags_free(att);
        if (rc == MAILIMAP_NO_ERROR)
            rc = mailimap_uid_expunge(m_imap, set);
    } else {
        rc = mailimap_uid_move(m_imap, set, trash.toUtf8().constData());
    }
    mailimap_set_free(set);
    check(rc, "MOVE");
}

void MailStore::append(const QString& mailbox, const QByteArray& message, bool seen)
{
    if (!m_imap)
        failWith(QStringLiteral("The mailbox is not connected."), kErrorNoObject);
    mailimap_flag_list* flags = mailimap_flag_list_new_empty();
    if (seen)
        mailimap_flag_list_add(flags, mailimap_flag_new_seen());
    const int rc = mailimap_append(m_imap, mailbox.toUtf8().constData(), flags, nullptr, message.constData(),
                                   size_t(message.size()));
    mailimap_flag_list_free(flags);
    if (m_selected == mailbox)
        m_selected.clear();
    check(rc, "APPEND");
}

// Selecting a mailbox that is already selected sends NOOP first so the server reports what
// changed.
quint32 MailStore::freshSelect(const QString& mailbox)
{
    // What other sessions delivered or removed since the mailbox was selected.
    if (m_imap && m_selected == mailbox)
        check(mailimap_noop(m_imap), "NOOP");
    return select(mailbox);
}

// Searches UIDs above above and, when below is not 0, below below, optionally by date, and returns
// them newest first. Interval end 0 means "*": above 10, below 20 searches 11:19; above 10, below
// 0 searches 11:*; above 10, below 11 also searches 11:*, and the filter below then keeps nothing.
std::vector<quint32> MailStore::searchUids(const QString& mailbox, std::optional<QDate> since,
                                           std::optional<QDate> before, quint32 above, quint32* validity, quint32 below)
{
    // Messages delivered since matter only to a search that reaches the newest.
    *validity = below ? select(mailbox) : freshSelect(mailbox);
    mailimap_search_key* key = mailimap_search_key_new_multiple_empty();
    // "UID n:*" always matches the newest message, so the bounds are checked below too.
    mailimap_search_key_multiple_add(key, mailimap_search_key_new_uid(
                                              mailimap_set_new_interval(above + 1, below > above + 1 ? below - 1 : 0)));
    if (since)
        mailimap_search_key_multiple_add(key, mailimap_search_key_new_since(
                                                  mailimap_date_new(since->day(), since->month(), since->year())));
    if (before)
        mailimap_search_key_multiple_add(key, mailimap_search_key_new_before(
                                                  mailimap_date_new(before->day(), before->month(), before->year())));
    clist* found = nullptr;
    const int rc = mailimap_uid_search(m_imap, nullptr, key, &found);
    mailimap_search_key_free(key);
    check(rc, "SEARCH");
    std::vector<quint32> uids;
    for (clistiter* it = clist_begin(found); it; it = clist_next(it))
        if (const uint32_t uid = *static_cast<uint32_t*>(clist_content(it)); uid > above && (!below || uid < below))
            uids.push_back(uid);
    mailimap_search_result_free(found);
    std::sort(uids.begin(), uids.end(), std::greater<>());
    return uids;
}

// The headers come back in the order of uids, and a UID the server did not answer for is left out.
// The mailbox is selected even for an empty list.
std::vector<MailHeader> MailStore::headersOf(const QString& mailbox, const std::vector<quint32>& uids)
{
    const quint32 validity = select(mailbox);
    if (uids.empty())
        return {};
    mailimap_set* set = mailimap_set_new_empty();
    for (const quint32 uid : uids)
        mailimap_set_add_single(set, uid);
    std::vector<MailHeader> fetched = fetchHeaders(mailbox, validity, set, true);
    QHash<quint32, qsizetype> at;
    for (qsizetype i = 0; i < qsizetype(fetched.size()); ++i)
        at.insert(fetched[std::size_t(i)].uid, i);
    // A message removed meanwhile is simply not there.
    std::vector<MailHeader> out;
    for (const quint32 uid : uids)
        if (const auto it = at.constFind(uid); it != at.constEnd())
            out.push_back(std::move(fetched[std::size_t(it.value())]));
    return out;
}

// Works by sequence number: with 100 messages and count 30, first is 71 and 71:100 is fetched, and
// anything other than 30 answers throws. Results are sorted by descending UID; older gets the
// smallest UID fetched when messages before first exist, otherwise stays 0.
std::vector<MailHeader> MailStore::newestHeaders(const QString& mailbox, int count, quint32* validity, quint32* older)
{
    *validity = freshSelect(mailbox);
    *older = 0;
    const quint32 exists = m_imap->imap_selection_info ? m_imap->imap_selection_info->sel_exists : 0;
    if (!exists || count <= 0)
        return {};
    const quint32 first = exists > quint32(count) ? exists - quint32(count) + 1 : 1;
    mailimap_set* set = mailimap_set_new_interval(first, exists);
    std::vector<MailHeader> out = fetchHeaders(mailbox, *validity, set, false);
    // Numbers are not removed under a FETCH: each one asked for answers, or the answer was cut.
    if (out.size() != std::size_t(exists - first + 1))
        failWith(QStringLiteral("The mail server answered for %1 of the newest %2 messages.")
                     .arg(out.size())
                     .arg(exists - first + 1));
    std::sort(out.begin(), out.end(), [](const MailHeader& a, const MailHeader& b) { return a.uid > b.uid; });
    if (first > 1)
        *older = out.back().uid;
    return out;
}

// Fetches UID, internal date, size and BODY.PEEK[HEADER] for the set, by UID or by sequence number
// as byUid says. The set is freed here, so callers must not use it afterwards. Rows without a UID
// are dropped, and each kept header gets its id from mailbox and validity.
std::vector<MailHeader> MailStore::fetchHeaders(const QString& mailbox, quint32 validity, mailimap_set* set, bool byUid)
{
    mailimap_fetch_type* type = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid());
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_internaldate());
    mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_rfc822_size());
    mailimap_fetch_type_new_fetch_att_list_add(type,
                                               mailimap_fetch_att_new_body_peek_section(mailimap_section_new_header()));
    clist* rows = nullptr;
    const int rc = byUid ? mailimap_uid_fetch(m_imap, set, type, &rows) : mailimap_fetch(m_imap, set, type, &rows);
    mailimap_fetch_type_free(type);
    mailimap_set_free(set);
    check(rc, "FETCH");
    std::vector<MailHeader> out;
    for (clistiter* it = clist_begin(rows); it; it = clist_next(it)) {
        auto* msg = static_cast<mailimap_msg_att*>(clist_content(it));
        MailHeader h;
        for (clistiter* a = clist_begin(msg->att_list); a; a = clist_next(a)) {
            auto* item = static_cast<mailimap_msg_att_item*>(clist_content(a));
            if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC)
                continue;
            mailimap_msg_att_static* s = item->att_data.att_static;
            if (s->att_type == MAILIMAP_MSG_ATT_UID)
                h.uid = s->att_data.att_uid;
            else if (s->att_type == MAILIMAP_MSG_ATT_INTERNALDATE)
                h.received = fromImap(s->att_data.att_internal_date);
            else if (s->att_type == MAILIMAP_MSG_ATT_RFC822_SIZE)
                h.size = qint64(s->att_data.att_rfc822_size);
            else if (s->att_type == MAILIMAP_MSG_ATT_BODY_SECTION && s->att_data.att_body_section)
                h.header = QByteArray(s->att_data.att_body_section->sec_body_part,
                                      qsizetype(s->att_data.att_body_section->sec_length));
        }
        if (h.uid) {
            h.id = mailId(mailbox, validity, h.uid);
            out.push_back(std::move(h));
        }
    }
    mailimap_fetch_list_free(rows);
    return out;
}

} // namespace zarn::office::outlook
