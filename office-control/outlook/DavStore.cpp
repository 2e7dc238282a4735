/*
 * Keeps a local mirror of the calendar and contact collections on a WebDAV server (CalDAV and
 * CardDAV) and reads and writes their items through it. connect must come first: it checks the
 * address, opens the mirror file, finds the principal and its homes, finds or makes one collection
 * per kind, and starts a session. A refresh asks the server what changed since the token kept in
 * the mirror, falling back to a full listing when the server has forgotten that token. It fetches
 * the changed items in multiget reports and commits items, removals and the new token in one
 * mirror transaction. Saves and deletions are conditional on the ETag, and marks in the mirror
 * hold reservations and the content of saves not yet answered.
 */
#include "office-control/outlook/DavStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamReader>

#include "office-control/Control.h"

namespace zarn::office::outlook {

namespace {

// Only the root element and the sync-token are checked against this namespace URI; response, href,
// status and the properties are matched by local name alone.
const QString kDav = QStringLiteral("DAV:");

// One <response> of a multistatus: its href, its own status (a removed
// member of a sync report) and the properties found (status 200).
struct Response {
    // As the server wrote it; callers pass it through normal before comparing it with a path.
    QString href;
    // From the response's own status line, as a sync report gives a removed member; 0 when the
    // response has none.
    int status = 0;
    // readProp stores each property under its local name. Where the value sits in a nested
    // element, as an href inside current-user-principal does, the nested text is the value. A
    // later property of the same name replaces an earlier one.
    QHash<QString, QString> text;         // local name -> text (or the inner href)
    // Only the direct children count, for example ["collection", "calendar"] for a resourcetype. A
    // child with a name attribute, such as a comp of a component set, is listed by that
    // attribute's value.
    QHash<QString, QStringList> children; // local name -> child element names / comp names
};

// The responses in the order of the answer, and the report's new token; the token is empty when
// the answer had no top-level sync-token.
struct Multistatus {
    std::vector<Response> responses;
    QByteArray syncToken;
};

// Takes the code from an HTTP status line: "HTTP/1.1 404 Not Found" splits into three words and
// gives 404. A line of fewer than two words, or a second word that is no number, gives 0, which
// parseMultistatus treats as no status.
int statusOf(const QString& line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Reads the text of the current element and below; nested hrefs count too.
void readProp(QXmlStreamReader& x, const QString& name, Response& r)
{
    QString text;
    QStringList kids;
    // The reader stands on the property's start element. depth counts the open elements, so the
    // loop ends just after the matching end element and leaves the reader there for the caller's
    // loop.
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // Depth 2 is a direct child of the property; deeper elements add only their text.
            if (depth == 2) {
                const QString n = x.name().toString();
                const QString comp = x.attributes().value(QStringLiteral("name")).toString();
                kids.push_back(comp.isEmpty() ? n : comp);
            }
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: text += x.text(); break;
        default: break;
        }
    }
    // trimmed drops the indentation between nested elements, so an href inside a property compares
    // as plain text.
    r.text.insert(name, text.trimmed());
    r.children.insert(name, kids);
}

// An answer that is cut, not XML or not the multistatus asked for fails the
// request it answers (`what`): nothing is taken from half an answer.
[[noreturn]] void spoilt(const QString& what, const QString& why)
{
    // Every malformed or unexpected answer becomes one kErrorOfficeCall failure naming the
    // request, so a caller sees nothing of a partly read answer.
    throw Failure{kErrorOfficeCall, QStringLiteral("The server's answer to %1 could not be used (%2); nothing was "
                                                   "taken from it. Synchronise again later.")
                                        .arg(what, why)
                                        .toStdString()};
}

// A multistatus whose XML breaks inside, though it came whole: an item in it
// holds a character XML cannot carry (another program stored a control
// character in its text). Its items can still be read apart.
struct BrokenInside {
    // The reader's error text and line, carried up to the catch in multiget.
    QString why;
};

// With `itemsInside`, an answer broken inside throws BrokenInside.
Multistatus parseMultistatus(const QByteArray& body, const QString& what, bool itemsInside = false)
{
    // The sync token and every response pass through checks before they enter out, and any failure
    // throws, so a caller gets either the whole answer or nothing.
    Multistatus out;
    QXmlStreamReader x(body);
    // Set by the first start element once it proves to be DAV:multistatus; any other first element
    // fails the answer at once.
    bool rooted = false;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString n = x.name().toString();
        if (!rooted) {
            if (n != QLatin1String("multistatus") || x.namespaceUri() != kDav)
                spoilt(what, QStringLiteral("it is a <%1>, not a multistatus").arg(n));
            rooted = true;
            continue;
        }
        // Met here only outside a response, so this is the report's token and not a property of an
        // item.
        if (n == QLatin1String("sync-token") && x.namespaceUri() == kDav) {
            out.syncToken = x.readElementText().trimmed().toUtf8();
        } else if (n == QLatin1String("response")) {
            // r collects the href and the response's own status. found gathers the properties of
            // successful propstats only. answered records whether any status at all was seen.
            Response r;
            Response found;
            bool answered = false;
            // Reads on until this response's end element; elements of other names inside it are
            // stepped over.
            while (!(x.isEndElement() && x.name() == QLatin1String("response")) && !x.atEnd()) {
                x.readNext();
                if (!x.isStartElement())
                    continue;
                const QString e = x.name().toString();
                if (e == QLatin1String("href")) {
                    r.href = x.readElementText().trimmed();
                } else if (e == QLatin1String("status")) {
                    r.status = statusOf(x.readElementText());
                    answered = r.status != 0;
                } else if (e == QLatin1String("propstat")) {
                    Response ps;
                    int psStatus = 0;
                    // A propstat's status may come before or after its prop, so its properties are
                    // first held in ps and kept only once the status is known.
                    while (!(x.isEndElement() && x.name() == QLatin1String("propstat")) && !x.atEnd()) {
                        x.readNext();
                        if (!x.isStartElement())
                            continue;
                        if (x.name() == QLatin1String("status")) {
                            psStatus = statusOf(x.readElementText());
                        } else if (x.name() == QLatin1String("prop")) {
                            while (!(x.isEndElement() && x.name() == QLatin1String("prop")) && !x.atEnd()) {
                                x.readNext();
                                if (x.isStartElement())
                                    readProp(x, x.name().toString(), ps);
                            }
                        }
                    }
                    // A response counts as answered by its own status or by any propstat status,
                    // successful or not.
                    answered = answered || psStatus != 0;
                    // Properties of a failed propstat (a 404 for a property the server lacks) are
                    // dropped. Reading them later then gives an empty string, as if they had never
                    // been asked for.
                    if (psStatus >= 200 && psStatus < 300) {
                        found.text.insert(ps.text);
                        found.children.insert(ps.children);
                    }
                }
            }
            // A reader error stops the reading before the half-read response is kept; the error is
            // handled below.
            if (x.hasError())
                break;
            // An item without an href cannot be matched with anything asked for.
            if (r.href.isEmpty())
                spoilt(what, QStringLiteral("a response names no item"));
            // A response with neither its own status nor a propstat status says nothing about its
            // item, so the whole answer is refused.
            if (!answered)
                spoilt(what, QStringLiteral("the response for %1 has no status").arg(r.href));
            // A response whose only propstat failed keeps empty maps here, so every property of it
            // reads as empty.
            r.text = found.text;
            r.children = found.children;
            out.responses.push_back(std::move(r));
        }
    }
    if (x.hasError()) {
        const QString why = QStringLiteral("%1 at line %2").arg(x.errorString()).arg(x.lineNumber());
        // A cut answer ends early: only a whole one is read again in parts.
        if (itemsInside && rooted && x.error() == QXmlStreamReader::NotWellFormedError)
            throw BrokenInside{why};
        // Any other reader error, or one met when the caller did not ask for itemsInside, fails
        // the request.
        spoilt(what, why);
    }
    // Reached when the reader ended without an error and without any element.
    if (!rooted)
        spoilt(what, QStringLiteral("it is empty"));
    // Responses come back in document order; any duplicate hrefs are kept as they are.
    return out;
}

// An href as a path, percent-encoded the one way, whatever form the server used.
QString normal(const QString& href)
{
    return QUrl::fromEncoded(href.toUtf8()).path(QUrl::FullyEncoded);
}

// Collection paths are compared with a trailing slash, so "/dav/cal" and "/dav/cal/" match.
QString withSlash(QString s)
{
    if (!s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

// For text put into the XML request bodies: the escaping replaces <, >, & and the double quote, so
// a token or href cannot break the body.
QByteArray escaped(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

// What the server said with a refusal, as one short line: its text with
// any markup taken out; empty when it said nothing readable.
QString serverWords(const QByteArray& body)
{
    // Static, so the pattern is compiled once. Only the first 4096 bytes are read, every "<...>"
    // run is removed and whitespace is collapsed; text over 200 characters is cut to 200 and "..."
    // is added.
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    QString text = QString::fromUtf8(body.left(4096)).remove(markup).simplified();
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("...");
    return text;
}

// What a refused request tells: its status and the server's words.
QString refusal(const HttpReply& r, const QByteArray& method, const QString& what)
{
    // 401, 404 and 412 get fixed wording; any other status is named with the method and the
    // target.
    QString text;
    // Every text names the status, so a refused write can be told by it.
    if (r.status == 401)
        text = QStringLiteral("The server answered 401: it refused the user name or password.");
    else if (r.status == 404)
        text = QStringLiteral("The server answered 404: the item could not be found on the server.");
    else if (r.status == 412)
        text = QStringLiteral("The server answered 412: the item was changed by someone else; the change was not "
                              "saved.");
    else
        text = QStringLiteral("The server answered %1 to %2 %3.").arg(r.status).arg(QString::fromLatin1(method), what);
    // An empty or markup-only body adds nothing.
    if (const QString words = serverWords(r.body); !words.isEmpty())
        text += QStringLiteral(" It said: ") + words;
    return text;
}

// Always throws, choosing the error code from how far the request got.
[[noreturn]] void fail(const HttpReply& r, const QByteArray& method, const QString& what)
{
    // Status 0 means no HTTP status came back. sent tells a request that went out and was never
    // answered (kErrorNoAnswer) from one that never reached the server.
    if (r.status == 0 && r.sent)
        throw Failure{kErrorNoAnswer, QStringLiteral("The server's answer to %1 %2 never came (%3).")
                                          .arg(QString::fromLatin1(method), what, r.error)
                                          .toStdString()};
    if (r.status == 0)
        throw Failure{kErrorOfficeCall,
                      QStringLiteral("The server could not be reached: %1").arg(r.error).toStdString()};
    // The HTTP status itself becomes the failure's code, for example 412 for a version conflict,
    // so callers can tell refusals apart by code.
    throw Failure{int32_t(r.status), refusal(r, method, what).toStdString()};
}

// An item could not be read again before a write on it (the server refused
// the GET, or its answer never came): the write was not made.
[[noreturn]] void notReadAgain(const HttpReply& r, const QString& href)
{
    // Unlike fail, both cases carry kErrorNotReadAgain; the HTTP status appears only in the text
    // built by refusal.
    if (r.status == 0)
        throw Failure{kErrorNotReadAgain,
                      QStringLiteral("The server's answer to GET %1 never came (%2).").arg(href, r.error).toStdString()};
    throw Failure{kErrorNotReadAgain, refusal(r, "GET", href).toStdString()};
}

// Headers for MKCOL, which is sent without a Depth header.
const QList<QByteArray> kXml = {"Content-Type: application/xml; charset=utf-8"};

// Depth 0 asks about the target alone, Depth 1 about it and its direct members.
QList<QByteArray> xmlDepth(const char* depth)
{
    return {"Content-Type: application/xml; charset=utf-8", QByteArray("Depth: ") + depth};
}

// The kinds kept in CalDAV calendars; only these get a supported-calendar-component-set when
// makeCollection creates their collection.
bool isCalendarKind(Kind k)
{
    return k == Kind::Appointment || k == Kind::Task || k == Kind::Note;
}

} // namespace

// The file name depends only on the address and user joined by a newline, so the same account
// always opens the same mirror. Two users of one server get separate files. The name holds the
// first 16 hex digits of the SHA-256 digest.
QString mirrorPath(const DavAccount& account)
{
    const QByteArray id = QCryptographicHash::hash((account.address + QLatin1Char('\n') + account.user).toUtf8(),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
    return QDir(account.mirrorFolder).filePath(QStringLiteral("store-%1.mirror").arg(QString::fromLatin1(id)));
}

DavStore::DavStore() = default;
DavStore::~DavStore() = default;

// Hrefs here are paths; the scheme and authority come from connect.
QString DavStore::url(const QString& href) const
{
    return m_origin + href;
}

// Forgets which kinds were refreshed and which removed lists were served, and stamps the start in
// milliseconds. The mirror calls below take that stamp as the session's boundary.
void DavStore::beginSession()
{
    m_served.clear();
    m_removedListed.clear();
    m_sessionStart = QDateTime::currentMSecsSinceEpoch();
}

// The mirror stays open and the set-aside items in m_unreadable are kept; only the server-side
// state and the session's lists are dropped.
void DavStore::disconnect()
{
    m_connected = false;
    m_collections.clear();
    m_served.clear();
    m_removedListed.clear();
}

// disconnect runs first and m_connected is set only at the end, so a throw anywhere in between
// leaves the store disconnected with no collections.
void DavStore::connect(const DavAccount& account)
{
    disconnect();
    const QUrl base(account.address.trimmed());
    if (account.address.trimmed().isEmpty() || !base.isValid()
        || (base.scheme() != QLatin1String("https") && base.scheme() != QLatin1String("http")) || base.host().isEmpty())
        throw Failure{kErrorBadValue,
                      "No calendar and contacts server is set for this data file (Configure File, Outlook "
                      "Synchronisation)."};
    // Basic authentication sends the password as it is: over TLS only, off this machine.
    if (const QString why = clearTextRefusal(account.address.trimmed()); !why.isEmpty())
        throw Failure{kErrorBadValue, why.toStdString()};
    // Kept before the discovery requests, since principal reads the address again from m_account.
    m_account = account;
    m_origin = base.scheme() + QStringLiteral("://") + base.authority(QUrl::FullyEncoded);
    m_http.setCredentials(account.user, account.password);
    // The mirror is opened before any server request, so a missing mirror folder fails before the
    // network is used.
    openMirror(account);
    findCollections();
    beginSession();
    m_connected = true;
}

// Opened once and kept across reconnects; while it is open, the folder of a later account is not
// used.
void DavStore::openMirror(const DavAccount& account)
{
    if (m_mirror.isOpen())
        return;
    if (account.mirrorFolder.isEmpty())
        throw Failure{kErrorNoObject, "No folder is set for the store's mirror (SetDavAccount)."};
    QString error;
    // mirrorPath is derived again for the message only; it gives the same path for the same
    // account.
    if (!m_mirror.open(mirrorPath(account), &error))
        throw Failure{kErrorOfficeCall, QStringLiteral("The store's mirror %1 could not be opened: %2")
                                            .arg(mirrorPath(account), error)
                                            .toStdString()};
}

// Tries the well-known CalDAV address first, then the address as given. A 401 or a missing answer
// fails at once, and other non-207 answers move on to the next start. The first response with a
// current-user-principal wins, and when neither start names one, the given path itself is taken as
// the principal.
QString DavStore::principal()
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                            "<D:current-user-principal/></D:prop></D:propfind>";
    QUrl base(m_account.address.trimmed());
    // An address with no path starts at "/".
    const QString path = base.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : base.path(QUrl::FullyEncoded);
    // The well-known address first, then the address as given.
    for (const QString& start : {QStringLiteral("/.well-known/caldav"), path}) {
        const HttpReply r = m_http.request("PROPFIND", url(start), body, xmlDepth("0"));
        if (r.status == 401 || r.status == 0)
            fail(r, "PROPFIND", start);
        // Anything but a multistatus (a redirect, a page) is no answer here.
        if (r.status != 207)
            continue;
        for (const Response& resp : parseMultistatus(r.body, QStringLiteral("PROPFIND ") + start).responses)
            if (!resp.text.value(QStringLiteral("current-user-principal")).isEmpty())
                return normal(resp.text.value(QStringLiteral("current-user-principal")));
    }
    return withSlash(path);
}

// Goes from the principal to its calendar and address-book homes; a home the server does not name
// falls back to the principal. Each distinct home is listed at Depth 1, once only when both are
// the same path. Each kind then takes the first collection of the right type whose display name is
// exactly its kind word; any kind without one gets a newly made collection.
void DavStore::findCollections()
{
    const QString who = principal();
    const QByteArray homes = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\" "
                             "xmlns:C=\"urn:ietf:params:xml:ns:caldav\" xmlns:A=\"urn:ietf:params:xml:ns:carddav\">"
                             "<D:prop><C:calendar-home-set/><A:addressbook-home-set/></D:prop></D:propfind>";
    const HttpReply r = m_http.request("PROPFIND", url(who), homes, xmlDepth("0"));
    if (!r.ok())
        fail(r, "PROPFIND", who);
    QString calendarHome = who, cardHome = who;
    for (const Response& resp : parseMultistatus(r.body, QStringLiteral("PROPFIND ") + who).responses) {
        if (!resp.text.value(QStringLiteral("calendar-home-set")).isEmpty())
            calendarHome = normal(resp.text.value(QStringLiteral("calendar-home-set")));
        if (!resp.text.value(QStringLiteral("addressbook-home-set")).isEmpty())
            cardHome = normal(resp.text.value(QStringLiteral("addressbook-home-set")));
    }
    calendarHome = withSlash(calendarHome);
    cardHome = withSlash(cardHome);

    const QByteArray list = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\" "
                            "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:resourcetype/><D:displayname/>"
                            "<C:supported-calendar-component-set/></D:prop></D:propfind>";
    // Listings by home path, so a shared home is asked for only once.
    QHash<QString, std::vector<Response>> byHome;
    for (const QString& home : {calendarHome, cardHome}) {
        if (byHome.contains(home))
            continue;
        const HttpReply l = m_http.request("PROPFIND", url(home), list, xmlDepth("1"));
        if (!l.ok())
            fail(l, "PROPFIND", home);
        byHome.insert(home, parseMultistatus(l.body, QStringLiteral("PROPFIND ") + home).responses);
    }
    for (Kind kind : {Kind::Appointment, Kind::Task, Kind::Note, Kind::Contact}) {
        const QString home = kind == Kind::Contact ? cardHome : calendarHome;
        const QString word = kindWord(kind);
        QString found;
        for (const Response& resp : byHome.value(home)) {
            const QStringList types = resp.children.value(QStringLiteral("resourcetype"));
            const bool right = kind == Kind::Contact ? types.contains(QLatin1String("addressbook"))
                                                     : types.contains(QLatin1String("calendar"));
            // The display name must equal the kind word exactly; a collection of the right type
            // under another name is not used.
            if (right && resp.text.value(QStringLiteral("displayname")) == word) {
                found = withSlash(normal(resp.href));
                break;
            }
        }
        if (found.isEmpty())
            found = makeCollection(home, kind);
        // Keyed by int(kind); folderName and collectionHref read it back.
        m_collections.insert(int(kind), Collection{found, word});
    }
}

// The path is the home plus the kind word in lower case plus a slash, so home "/h/" and word
// "Tasks" would give "/h/tasks/". MKCOL with a resourcetype of calendar or addressbook makes it a
// CalDAV or CardDAV collection.
QString DavStore::makeCollection(const QString& home, Kind kind)
{
    const QString href = home + kindWord(kind).toLower() + QLatin1Char('/');
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:mkcol xmlns:D=\"DAV:\" "
                      "xmlns:C=\"urn:ietf:params:xml:ns:caldav\" xmlns:A=\"urn:ietf:params:xml:ns:carddav\">"
                      "<D:set><D:prop><D:resourcetype><D:collection/>";
    body += kind == Kind::Contact ? "<A:addressbook/>" : "<C:calendar/>";
    body += "</D:resourcetype><D:displayname>" + escaped(kindWord(kind)) + "</D:displayname>";
    // Limits a new calendar to the one component this kind stores.
    if (isCalendarKind(kind))
        body += "<C:supported-calendar-component-set><C:comp name=\"" + componentName(kind)
                + "\"/></C:supported-calendar-component-set>";
    body += "</D:prop></D:set></D:mkcol>";
    const HttpReply r = m_http.request("MKCOL", url(href), body, kXml);
    if (!r.ok())
        fail(r, "MKCOL", href);
    return href;
}

// Before connect, or for a kind not found, QHash::value gives an empty name.
QString DavStore::folderName(Kind kind) const
{
    return m_collections.value(int(kind)).name;
}

// Empty before connect; checkedHref and the mirror calls then work against an empty collection
// path.
QString DavStore::collectionHref(Kind kind) const
{
    return m_collections.value(int(kind)).href;
}

// The set-aside list is cleared before the sync, so after a refresh it names only what this sync
// could not read. tokenAfter relies on that.
void DavStore::refresh(Kind kind)
{
    const QString collection = collectionHref(kind);
    m_unreadable.remove(int(kind));
    sync(kind, collection);
    // 0 means refreshed but no list served yet; refreshFor adds the bits.
    m_served.insert(int(kind), 0);
}

// Bit 1 stands for the item list and bit 2 for the removed list. A kind is refreshed when it has
// not been served this session, or when the list asked for was already served since the last
// refresh. For example, list gives a refresh and 1, then the removed list gives no refresh and 3,
// then list again gives a refresh, 0, then 1.
void DavStore::refreshFor(Kind kind, bool removedList)
{
    const int list = removedList ? 2 : 1;
    if (!m_served.contains(int(kind)) || (m_served.value(int(kind)) & list))
        refresh(kind);
    m_served[int(kind)] |= list;
    if (removedList)
        m_removedListed.insert(int(kind));
}

// Sends the mirror's token for the collection, and the answer lists each member changed or removed
// since it; an empty token asks for all. Only ETags are asked for, and the changed items' contents
// come from multiget.
void DavStore::sync(Kind kind, const QString& collection)
{
    const QByteArray token = m_mirror.token(collection);
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:sync-collection xmlns:D=\"DAV:\">"
                            "<D:sync-token>"
                            + escaped(QString::fromUtf8(token))
                            + "</D:sync-token><D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop>"
                              "</D:sync-collection>";
    const HttpReply r = m_http.request("REPORT", url(collection), body, xmlDepth("0"));
    if (!r.ok()) {
        // A token the server has forgotten: list the ETags instead.
        if ((r.status == 403 || r.status == 409) && r.body.contains("valid-sync-token")) {
            fallback(kind, collection);
            return;
        }
        fail(r, "REPORT", collection);
    }
    const QString what = QStringLiteral("the sync report of ") + collection;
    const Multistatus ms = parseMultistatus(r.body, what);
    // Without its new token the report is not the one asked for.
    if (ms.syncToken.isEmpty())
        spoilt(what, QStringLiteral("it carries no sync token"));
    const QHash<QString, QByteArray> known = m_mirror.etags(collection);
    QStringList changed, gone;
    for (const Response& resp : ms.responses) {
        const QString href = normal(resp.href);
        // The collection may list itself; it is no item.
        if (href == collection)
            continue;
        // Only the server's own word removes an item.
        if (resp.status == 404) {
            // A removal of an item the mirror never held changes nothing.
            if (known.contains(href))
                gone.push_back(href);
            continue;
        }
        const QByteArray etag = resp.text.value(QStringLiteral("getetag")).toUtf8();
        // An item the mirror does not know has an empty known ETag, so it always counts as
        // changed.
        if (etag.isEmpty() || known.value(href) != etag)
            changed.push_back(href);
    }
    // Items that cannot be read are set aside inside multiget and are neither taken nor counted as
    // gone.
    std::vector<std::unique_ptr<Item>> items = multiget(kind, collection, changed);
    take(collection, items, gone, tokenAfter(kind, collection, ms.syncToken));
}

// Runs after the multiget, so m_unreadable holds what this refresh set aside.
QByteArray DavStore::tokenAfter(Kind kind, const QString& collection, const QByteArray& token)
{
    // An item not read keeps the token it was listed after, so the next refresh lists it again.
    return m_unreadable.value(int(kind)).isEmpty() ? token : m_mirror.token(collection);
}

// PROPFIND at Depth 0 for the sync-token property. Only a response for the collection itself
// counts, compared with a trailing slash, and when several match the last one wins.
QByteArray DavStore::collectionToken(const QString& collection)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                            "<D:sync-token/></D:prop></D:propfind>";
    const HttpReply t = m_http.request("PROPFIND", url(collection), body, xmlDepth("0"));
    if (!t.ok())
        fail(t, "PROPFIND", collection);
    const QString what = QStringLiteral("the request for the sync token of ") + collection;
    QByteArray token;
    for (const Response& resp : parseMultistatus(t.body, what).responses)
        if (withSlash(normal(resp.href)) == collection)
            token = resp.text.value(QStringLiteral("sync-token")).toUtf8();
    if (token.isEmpty())
        spoilt(what, QStringLiteral("it carries no sync token"));
    return token;
}

// Builds the same outcome as sync from a full Depth 1 listing: changed items by ETag, and gone
// items as those the mirror knows but the listing lacks. The token is read before and after the
// listing and must not differ.
void DavStore::fallback(Kind kind, const QString& collection)
{
    const QString what = QStringLiteral("the listing of ") + collection;
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
                            "<D:getetag/><D:resourcetype/></D:prop></D:propfind>";
    // An item missing from a listing is taken as removed only when the
    // collection's token is the same before and after it: the listing is then
    // the whole collection at that token, and nothing changed meanwhile is
    // missed next time.
    for (int attempt = 1;; ++attempt) {
        // The token before the listing is the one kept, since the listing is known to show the
        // collection at that token.
        const QByteArray token = collectionToken(collection);
        const HttpReply r = m_http.request("PROPFIND", url(collection), body, xmlDepth("1"));
        if (!r.ok())
            fail(r, "PROPFIND", collection);
        const Multistatus listing = parseMultistatus(r.body, what);
        if (collectionToken(collection) != token) {
            // Up to three listings are tried; if the token moves during the third, the refresh
            // fails.
            if (attempt < 3)
                continue;
            spoilt(what, QStringLiteral("the collection kept changing while it was listed"));
        }
        const QHash<QString, QByteArray> known = m_mirror.etags(collection);
        QSet<QString> present;
        QStringList changed;
        bool self = false;
        for (const Response& resp : listing.responses) {
            const QString href = normal(resp.href);
            if (withSlash(href) == collection) {
                self = true;
                continue;
            }
            // Sub-collections are not items and are neither read nor counted as present.
            if (resp.children.value(QStringLiteral("resourcetype")).contains(QLatin1String("collection")))
                continue;
            present.insert(href);
            // One listed without its version is read, as the sync report reads it: an
            // unknown item's missing ETag is no match for the mirror's none.
            const QByteArray etag = resp.text.value(QStringLiteral("getetag")).toUtf8();
            if (etag.isEmpty() || known.value(href) != etag)
                changed.push_back(href);
        }
        // A Depth 1 listing starts with the collection itself.
        if (!self)
            spoilt(what, QStringLiteral("it does not list the collection itself"));
        QStringList gone;
        // Every mirror row of the collection that the listing lacks is a candidate removal.
        for (auto it = known.begin(); it != known.end(); ++it)
            if (!present.contains(it.key()))
                gone.push_back(it.key());
        // A listing that leaves out an item the server does not say is gone
        // is not the whole collection: a new item left out with it would be
        // missed for good once its token is kept.
        for (const QString& href : gone) {
            const HttpReply g = m_http.request("GET", url(href));
            if (g.status == 0)
                fail(g, "GET", href);
            // Only 404 or 410 confirms a removal; any other answer, even a 200, fails the whole
            // refresh, so nothing is taken from this listing.
            if (g.status != 404 && g.status != 410)
                spoilt(what, QStringLiteral("it leaves out %1, which the server does not say is gone").arg(href));
        }
        std::vector<std::unique_ptr<Item>> items = multiget(kind, collection, changed);
        // Takes the token read before the listing, kept back as tokenAfter decides when items were
        // set aside.
        take(collection, items, gone, tokenAfter(kind, collection, token));
        return;
    }
}

// An empty list sends no report and returns no items.
std::vector<std::unique_ptr<Item>> DavStore::multiget(Kind kind, const QString& collection, const QStringList& hrefs)
{
    std::vector<std::unique_ptr<Item>> items;
    if (!hrefs.isEmpty())
        multiget(kind, collection, hrefs, items);
    return items;
}

// Every item read, from the report or by a single GET, lands in items. Items the server could not
// give are set aside, so one bad item does not fail the others.
void DavStore::multiget(Kind kind, const QString& collection, const QStringList& hrefs,
                        std::vector<std::unique_ptr<Item>>& items)
{
    const bool card = kind == Kind::Contact;
    QByteArray body = card ? "<?xml version=\"1.0\" encoding=\"utf-8\"?><A:addressbook-multiget xmlns:D=\"DAV:\" "
                             "xmlns:A=\"urn:ietf:params:xml:ns:carddav\"><D:prop><D:getetag/><A:address-data/>"
                             "</D:prop>"
                           : "<?xml version=\"1.0\" encoding=\"utf-8\"?><C:calendar-multiget xmlns:D=\"DAV:\" "
                             "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/>"
                             "</D:prop>";
    for (const QString& h : hrefs)
        body += "<D:href>" + escaped(h) + "</D:href>";
    body += card ? "</A:addressbook-multiget>" : "</C:calendar-multiget>";
    // Depth 1 with the hrefs in the body; the answer holds one response per href asked for.
    const HttpReply r = m_http.request("REPORT", url(collection), body, xmlDepth("1"));
    if (!r.ok())
        fail(r, "REPORT", collection);
    const QString what = QStringLiteral("the multiget of ") + collection;
    const QString dataName = card ? QStringLiteral("address-data") : QStringLiteral("calendar-data");
    Multistatus ms;
    // itemsInside lets a well-formed-looking but broken answer be split instead of failing the
    // refresh.
    try {
        ms = parseMultistatus(r.body, what, true);
    } catch (const BrokenInside& broken) {
        // Asked for again in halves, down to each item alone: every item
        // that can be read is, and the one that breaks the answer is read
        // by itself.
        if (hrefs.size() == 1) {
            readAlone(kind, hrefs.front(), items);
        } else {
            // Halves by count: five hrefs go as two and three, and so on down to single hrefs,
            // each of which readAlone fetches by GET. Items from every part gather in the same
            // vector.
            multiget(kind, collection, hrefs.mid(0, hrefs.size() / 2), items);
            multiget(kind, collection, hrefs.mid(hrefs.size() / 2), items);
        }
        return;
    }
    // The hrefs come already normalised from sync or fallback, so they compare with the normalised
    // response hrefs.
    QSet<QString> unanswered(hrefs.begin(), hrefs.end());
    QStringList notWhole;
    for (const Response& resp : ms.responses) {
        const QString href = normal(resp.href);
        unanswered.remove(href);
        const QByteArray etag = resp.text.value(QStringLiteral("getetag")).toUtf8();
        const QByteArray data = resp.text.value(dataName).toUtf8();
        // A status of its own (404 or any other), or its data or version in
        // no propstat of 200: whether it is gone, unreadable or there after
        // all only its own GET tells.
        if ((resp.status != 0 && resp.status / 100 != 2) || etag.isEmpty() || data.isEmpty()) {
            notWhole.push_back(href);
            continue;
        }
        taken(std::make_unique<Item>(kind, href, etag, data, false), items);
    }
    // An answer that leaves out any href asked for fails the whole multiget, and with it the
    // refresh.
    if (!unanswered.isEmpty())
        spoilt(what,
               QStringLiteral("%1 of the %2 items asked for are not in it").arg(unanswered.size()).arg(hrefs.size()));
    // Read only after the whole answer has passed the check above.
    for (const QString& href : notWhole)
        readAlone(kind, href, items);
}

// Fetches one item by GET. No answer fails the refresh, and a 404 drops the item. Another refusal
// sets it aside with the server's words, and a readable answer goes to taken with the GET's own
// ETag.
void DavStore::readAlone(Kind kind, const QString& href, std::vector<std::unique_ptr<Item>>& items)
{
    const HttpReply r = m_http.request("GET", url(href));
    if (r.status == 0)
        fail(r, "GET", href);
    // Removed since it was listed: the next report says so. Any other
    // refusal keeps it listed until it is read.
    if (r.status == 404)
        return;
    if (!r.ok()) {
        setAside(kind, href, refusal(r, "GET", href));
        return;
    }
    taken(std::make_unique<Item>(kind, href, r.etag, r.body, false), items);
}

// Only items whose data parsed are kept. Any other is set aside with a reason naming the format
// expected, a vCard for contacts and an iCalendar object for the rest.
void DavStore::taken(std::unique_ptr<Item> item, std::vector<std::unique_ptr<Item>>& items)
{
    if (item->parsed()) {
        items.push_back(std::move(item));
        return;
    }
    const bool card = item->kind() == Kind::Contact;
    setAside(item->kind(), item->href(),
             QStringLiteral("What the server holds for it is no %1.")
                 .arg(card ? QStringLiteral("vCard") : QStringLiteral("iCalendar object")));
}

void DavStore::setAside(Kind kind, const QString& href, const QString& why)
{
    // Neither taken nor counted as gone: it waits, named, for a refresh that can read it.
    m_unreadable[int(kind)].push_back(Unreadable{href, why});
}

// The static empty list lets the returned reference stay valid for a kind with nothing set aside.
const QList<DavStore::Unreadable>& DavStore::unreadable(Kind kind) const
{
    static const QList<Unreadable> none;
    const auto it = m_unreadable.constFind(int(kind));
    return it == m_unreadable.cend() ? none : *it;
}

// The && chain stops at the first mirror call that fails, and any throw, including one from
// remember, rolls the transaction back before it passes on.
void DavStore::take(const QString& collection, const std::vector<std::unique_ptr<Item>>& items, const QStringList& gone,
                    const QByteArray& token)
{
    // All of one answer or nothing: the items, the removals and the token.
    if (!m_mirror.begin())
        throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
    try {
        for (const auto& item : items)
            remember(collection, *item, false);
        bool ok = true;
        for (const QString& href : gone)
            ok = ok && m_mirror.remove(href, false);
        // The token and the refreshed mark are written only after every item and removal
        // succeeded.
        ok = ok && m_mirror.setToken(collection, token) && m_mirror.refreshed(collection);
        if (!ok || !m_mirror.commit())
            throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
    } catch (...) {
        m_mirror.rollback();
        throw;
    }
}

// ours is true only from save and remove, the writes of this store; rows taken from the server
// pass false. The item's sortKey goes with the row.
void DavStore::remember(const QString& collection, const Item& item, bool ours)
{
    Mirror::Row row;
    row.href = item.href();
    row.uid = item.uid();
    row.etag = item.etag();
    row.data = item.data();
    row.ours = ours;
    if (!m_mirror.put(collection, row, item.sortKey()))
        throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
}

// Passes the session start and whether the kind's removed list was served this session; a false
// return from the mirror becomes a failure.
void DavStore::itemsTaken(Kind kind)
{
    if (!m_mirror.taken(collectionHref(kind), m_sessionStart, m_removedListed.contains(int(kind))))
        throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
}

// The entry id is checked against the kind's collection before the mirror is asked.
void DavStore::removalKept(Kind kind, const QString& entryId)
{
    if (!m_mirror.removalKept(collectionHref(kind), checkedHref(kind, entryId.trimmed()), m_sessionStart))
        throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
}

// With no changedAfter, the time limit is passed on to the mirror as empty.
QStringList DavStore::list(Kind kind, std::optional<qint64> changedAfter)
{
    return m_mirror.list(collectionHref(kind), changedAfter, m_sessionStart);
}

bool DavStore::changedSince(Kind kind, const QString& href, qint64 after)
{
    return m_mirror.changed(collectionHref(kind), href, after, m_sessionStart);
}

// The base is the version a first save sent, stored by setStamp once that save is found on the
// server. The item has no ETag, and a row without a base gives nullptr.
std::unique_ptr<Item> DavStore::before(Kind kind, const QString& href)
{
    const std::optional<Mirror::Row> row = m_mirror.item(href);
    if (!row || row->base.isEmpty())
        return nullptr;
    return std::make_unique<Item>(kind, row->href, QByteArray(), row->base, false);
}

// Empty when there is no mark, when the address is only reserved, or when no agreed version is
// kept. Otherwise true when the agreed ETag is unknown or differs from the current one.
std::optional<bool> DavStore::changedSinceAgreed(const Item& current)
{
    const std::optional<Mirror::Mark> mark = m_mirror.mark(current.href());
    if (!mark || mark->reserved || mark->agreed.isEmpty())
        return std::nullopt;
    // A version not known by its ETag (a first save's, found later) may have changed.
    return mark->etag.isEmpty() || mark->etag != current.etag();
}

// The same conditions as changedSinceAgreed; the item carries the agreed data and its ETag, which
// may be empty.
std::unique_ptr<Item> DavStore::agreedVersion(Kind kind, const QString& href)
{
    const std::optional<Mirror::Mark> mark = m_mirror.mark(href);
    if (!mark || mark->reserved || mark->agreed.isEmpty())
        return nullptr;
    return std::make_unique<Item>(kind, href, mark->etag, mark->agreed, false);
}

// Empty unless a save has recorded what it sent and no answer has cleared it; over is what that
// save replaced.
std::optional<DavStore::Unanswered> DavStore::unanswered(const QString& href)
{
    const std::optional<Mirror::Mark> mark = m_mirror.mark(href);
    if (!mark || mark->data.isEmpty())
        return std::nullopt;
    return Unanswered{mark->data, mark->over};
}

QStringList DavStore::removed(Kind kind, std::optional<qint64> after)
{
    return m_mirror.removed(collectionHref(kind), after, m_sessionStart);
}

std::unique_ptr<Item> DavStore::fromMirror(Kind kind, const QString& href)
{
    return fromMirror(kind, href, m_mirror.item(href));
}

// The row for hrefs[at] comes through the mirror's walked rather than a lookup by href.
std::unique_ptr<Item> DavStore::fromMirror(Kind kind, const QStringList& hrefs, qsizetype at)
{
    return fromMirror(kind, hrefs[at], m_mirror.walked(hrefs, at));
}

// Without a live row the mirror's tombstone is tried, so a removed item can still be read; nullptr
// when neither exists.
std::unique_ptr<Item> DavStore::fromMirror(Kind kind, const QString& href, std::optional<Mirror::Row> row)
{
    if (!row)
        row = m_mirror.tombstone(href);
    return row ? std::make_unique<Item>(kind, row->href, row->etag, row->data, false) : nullptr;
}

// Throws on any refusal or missing answer; etag must point to storage, as it is always written.
QByteArray DavStore::getOrThrow(const QString& href, QByteArray* etag)
{
    const HttpReply r = m_http.request("GET", url(href));
    if (!r.ok())
        fail(r, "GET", href);
    *etag = r.etag;
    return r.body;
}

// Accepts only a direct member of the kind's collection. With collection "/c/", "/c/x.ics" passes,
// while "/d/x.ics" and "/c/sub/x.ics" throw kErrorBadValue.
QString DavStore::checkedHref(Kind kind, const QString& entryId) const
{
    const QString href = normal(entryId);
    const QString collection = collectionHref(kind);
    // An entry id of another collection is an item of another kind.
    if (href.isEmpty() || !href.startsWith(collection) || href.mid(collection.size()).contains(QLatin1Char('/')))
        throw Failure{kErrorBadValue,
                      QStringLiteral("%1 is not an item of %2.").arg(entryId, folderName(kind)).toStdString()};
    return href;
}

// When betweenLists holds and the mirror row has both an ETag and data, the item comes from the
// mirror without a request and fromMirror is set. Otherwise it is fetched from the server. Either
// way checkReserved runs before the item is returned.
std::unique_ptr<Item> DavStore::find(Kind kind, const QString& entryId, bool* fromMirror)
{
    *fromMirror = false;
    if (betweenLists(kind)) {
        const QString href = checkedHref(kind, entryId);
        if (auto row = m_mirror.item(href); row && !row->etag.isEmpty() && !row->data.isEmpty()) {
            auto item = std::make_unique<Item>(kind, row->href, row->etag, row->data, false);
            if (!item->ofKind())
                throw Failure{kErrorBadValue,
                              QStringLiteral("%1 is not an item of %2.").arg(entryId, folderName(kind)).toStdString()};
            checkReserved(*item);
            *fromMirror = true;
            return item;
        }
    }
    std::unique_ptr<Item> item = fetch(kind, entryId);
    checkReserved(*item);
    return item;
}

// Brings an item up to the server's current version. A 404 fails with the 404 code, and any other
// refusal with kErrorNotReadAgain. When the ETag is unchanged, the item stays as it is.
void DavStore::reread(Item& item)
{
    const HttpReply r = m_http.request("GET", url(item.href()));
    if (r.status == 404)
        fail(r, "GET", item.href());
    if (!r.ok())
        notReadAgain(r, item.href());
    const QByteArray& etag = r.etag;
    const QByteArray& data = r.body;
    if (etag == item.etag())
        return;
    // The mirror is written only when it lacks the row or holds another ETag, and the row is not
    // marked ours.
    item.rebase(etag, data);
    if (!m_mirror.item(item.href()) || m_mirror.item(item.href())->etag != etag) {
        // Seen here first: the next refresh counts it as known.
        Item seen(item.kind(), item.href(), etag, data, false);
        remember(collectionHref(item.kind()), seen, false);
    }
}

// Always reads the server, unlike find. An item of another type at that address is refused, and a
// new or changed version is written to the mirror.
std::unique_ptr<Item> DavStore::fetch(Kind kind, const QString& entryId)
{
    const QString href = checkedHref(kind, entryId);
    const QString collection = collectionHref(kind);
    QByteArray etag;
    const QByteArray data = getOrThrow(href, &etag);
    auto item = std::make_unique<Item>(kind, href, etag, data, false);
    if (!item->ofKind())
        throw Failure{kErrorBadValue,
                      QStringLiteral("%1 is not an item of %2.").arg(entryId, folderName(kind)).toStdString()};
    if (!m_mirror.item(href) || m_mirror.item(href)->etag != etag) {
        // Seen here first: the next refresh counts it as known.
        remember(collection, *item, false);
    }
    return item;
}

// A new item is not yet on the server. With no entry id it gets a fresh UUID as both its UID and
// its file name, collection plus UUID plus .vcf or .ics.
std::unique_ptr<Item> DavStore::create(Kind kind, const QString& entryId)
{
    const QString extension = kind == Kind::Contact ? QStringLiteral(".vcf") : QStringLiteral(".ics");
    if (entryId.trimmed().isEmpty()) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return std::make_unique<Item>(kind, collectionHref(kind) + uid + extension, QByteArray(),
                                      Item::blank(kind, uid), true);
    }
    // The address chosen for it before: its name is its UID, as when it was chosen.
    const QString href = checkedHref(kind, entryId.trimmed());
    // The last path segment, percent-decoded and without the extension, becomes the UID:
    // "/c/abc.ics" gives "abc".
    QString name = QUrl::fromPercentEncoding(href.mid(collectionHref(kind).size()).toUtf8());
    if (name.endsWith(extension))
        name.chop(extension.size());
    // An entry id that is only the collection path, or only the extension, leaves no name.
    if (name.isEmpty())
        throw Failure{kErrorBadValue,
                      QStringLiteral("%1 is not an address for a new item.").arg(entryId).toStdString()};
    return std::make_unique<Item>(kind, href, QByteArray(), Item::blank(kind, name), true);
}

// Marks a new item's address as reserved under the stamp, with its UID, so checkReserved can later
// tell this item from another one found there.
void DavStore::reserve(const Item& item, const QString& stamp)
{
    if (!item.isNew())
        throw Failure{kErrorBadValue, "Only a new item's address is reserved."};
    // Reserved again under another stamp, it keeps what an unanswered save sent.
    Mirror::Mark mark{item.uid(), stamp, true};
    if (const std::optional<Mirror::Mark> was = m_mirror.mark(item.href());
        was && was->reserved && was->uid == item.uid())
        mark.data = was->data;
    if (!m_mirror.setMark(item.href(), mark))
        throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
}

// Reads the mark only; there is no server request.
bool DavStore::reserved(Kind kind, const QString& entryId)
{
    const std::optional<Mirror::Mark> mark = m_mirror.mark(checkedHref(kind, entryId.trimmed()));
    return mark && mark->reserved;
}

// An empty string when the address has no mark.
QString DavStore::stampOf(Kind kind, const QString& entryId)
{
    const std::optional<Mirror::Mark> mark = m_mirror.mark(checkedHref(kind, entryId.trimmed()));
    return mark ? mark->stamp : QString();
}

// An empty stamp drops the mark. Any other stamp replaces the mark with a non-reserved one holding
// the agreed version. A false return from the mirror throws kErrorOfficeCall.
void DavStore::setStamp(Kind kind, const QString& entryId, const QString& stamp)
{
    const QString href = checkedHref(kind, entryId.trimmed());
    // A reserved item found there is the first save arrived: what it sent is
    // the version before any change of another program's seen since.
    const std::optional<Mirror::Mark> was = m_mirror.mark(href);
    const std::optional<Mirror::Row> there = m_mirror.item(href);
    // Arrived: the mark was a reservation with saved content, and the mirror now holds an item at
    // that address with the same UID.
    const bool arrived = was && was->reserved && there && !was->data.isEmpty() && there->uid == was->uid;
    bool ok = !arrived || m_mirror.setBase(href, was->data);
    if (ok && stamp.isEmpty()) {
        ok = m_mirror.dropMark(href);
    } else if (ok) {
        // The version they agree on: the mirror's (the one just saved or
        // taken), or what an arrived first save sent, whose ETag is known
        // only when the server holds it unchanged.
        Mirror::Mark mark{was ? was->uid : QString(), stamp, false, {}, {}, {}, {}};
        if (arrived) {
            mark.agreed = was->data;
            // The server's ETag belongs to the agreed version only when the mirror's data is byte
            // for byte what was sent; otherwise it is left empty.
            mark.etag = there->data == was->data ? there->etag : QByteArray();
        } else if (there) {
            mark.uid = there->uid;
            mark.agreed = there->data;
            mark.etag = there->etag;
        }
        ok = m_mirror.setMark(href, mark);
    }
    if (!ok)
        throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
}

// Compares the item's UID with a reservation's; an unreserved mark, or none, passes.
void DavStore::checkReserved(const Item& item)
{
    // Only this item is taken for its reservation: anything else there is another program's.
    if (const std::optional<Mirror::Mark> mark = m_mirror.mark(item.href());
        mark && mark->reserved && item.uid() != mark->uid)
        throw Failure{kErrorAddressTaken,
                      QStringLiteral("The address %1 reserved for a new item holds another program's item.")
                          .arg(item.href())
                          .toStdString()};
}

// Only the first attempt may answer a 412 by reading the server's version and trying once more. A
// second 412, or any other refusal, fails with the status as its code.
void DavStore::save(Item& item)
{
    const QByteArray type = item.kind() == Kind::Contact ? "Content-Type: text/vcard; charset=utf-8"
                                                         : "Content-Type: text/calendar; charset=utf-8";
    for (int attempt = 0;; ++attempt) {
        // An existing item is only ever replaced in the version that was read.
        if (!item.isNew() && item.etag().isEmpty())
            throw Failure{kErrorBadValue, "The item has no version to save over; read it again first."};
        // If-None-Match: * makes the server refuse a new item whose address is already taken;
        // If-Match makes it refuse one changed since it was read.
        const QByteArray condition = item.isNew() ? QByteArray("If-None-Match: *") : "If-Match: " + item.etag();
        // What a save sends, and over what, is kept until it is answered: a
        // reserved address's first save, and a save of an item this station
        // has linked, whose answer may be lost after the server took it.
        std::optional<Mirror::Mark> mark = m_mirror.mark(item.href());
        // An existing item without a mark gets one here, so what this save sends is kept even if
        // the answer is lost.
        if (!item.isNew() && !mark)
            mark = Mirror::Mark{item.uid(), {}, false, {}, {}, {}, {}};
        // Written before the PUT, so a save whose answer never comes leaves its content and its
        // base in the mirror.
        if (mark && (mark->reserved || !item.isNew())) {
            mark->data = item.data();
            mark->over = item.isNew() ? QByteArray() : item.asRead();
            if (!m_mirror.setMark(item.href(), *mark))
                throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
        }
        const HttpReply r = m_http.request("PUT", url(item.href()), item.data(), {type, condition});
        if (r.ok()) {
            // Answered: a reservation of its address has served.
            if (mark && (mark->reserved || !item.isNew())) {
                // The mark stays, no longer reserved and with no pending save; its stamp and
                // agreed version are kept.
                mark->reserved = false;
                mark->data.clear();
                mark->over.clear();
                if (!m_mirror.setMark(item.href(), *mark))
                    throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
            }
            QByteArray etag = r.etag;
            QByteArray data = item.data();
            if (etag.isEmpty()) {
                // The server changed what it stored: take its copy and version.
                data = getOrThrow(item.href(), &etag);
            }
            // The item takes the new ETag first; only when the server's copy differs from what was
            // sent is it rebased onto that copy.
            item.saved(etag);
            if (item.data() != data)
                item.rebase(etag, data);
            // Kept as ours, so the mirror can tell this store's write from another program's
            // change.
            remember(collectionHref(item.kind()), item, true);
            return;
        }
        // Refused: nothing arrived. Only a save with no answer stays noted.
        const auto refused = [&] {
            if (mark && !mark->reserved && !item.isNew()) {
                mark->data.clear();
                mark->over.clear();
                if (!m_mirror.setMark(item.href(), *mark))
                    throw Failure{kErrorOfficeCall, m_mirror.lastError().toStdString()};
            }
        };
        // The server holds a newer version: the item is rebased onto it and the save runs again
        // with the new ETag.
        if (r.status == 412 && attempt == 0 && !item.isNew()) {
            const HttpReply now = m_http.request("GET", url(item.href()));
            if (!now.ok()) {
                refused();
                if (now.status == 404)
                    fail(now, "GET", item.href());
                notReadAgain(now, item.href());
            }
            item.rebase(now.etag, now.body);
            continue;
        }
        // With no status at all the PUT may still have arrived, so its pending content stays in
        // the mark.
        if (r.status != 0)
            refused();
        fail(r, "PUT", item.href());
    }
}

// Conditional on the ETag read; a 412 is answered once by reading the item again, and a 404 at
// either step counts as success.
void DavStore::remove(Item& item)
{
    if (item.isNew())
        throw Failure{kErrorNoObject, "The item has not been saved."};
    // A row is written first if the mirror has none, so the removal can be recorded against it as
    // ours.
    auto gone = [&] {
        if (!m_mirror.item(item.href()))
            remember(collectionHref(item.kind()), item, true);
        m_mirror.remove(item.href(), true);
    };
    for (int attempt = 0;; ++attempt) {
        QList<QByteArray> headers;
        if (item.etag().isEmpty())
            throw Failure{kErrorBadValue, "The item has no version to delete; read it again first."};
        headers.push_back("If-Match: " + item.etag());
        const HttpReply r = m_http.request("DELETE", url(item.href()), {}, headers);
        // A 404 means the item is already gone, which is what the deletion was for.
        if (r.ok() || r.status == 404) {
            gone();
            return;
        }
        if (r.status == 412 && attempt == 0) {
            const HttpReply now = m_http.request("GET", url(item.href()));
            if (now.status == 404) {
                // Removed meanwhile: what the deletion was for.
                gone();
                return;
            }
            if (!now.ok())
                notReadAgain(now, item.href());
            // Deletes once more with the server's current ETag; a second 412 fails with that
            // status.
            item.rebase(now.etag, now.body);
            continue;
        }
        // Any other status fails with that status as its code.
        fail(r, "DELETE", item.href());
    }
}

} // namespace zarn::office::outlook
