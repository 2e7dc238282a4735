#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "office-control/outlook/Http.h"
#include "office-control/outlook/Item.h"
#include "office-control/outlook/Mirror.h"

// The calendar, tasks, notes and contacts of one CalDAV/CardDAV account. The
// collections are found from the server's well-known address and the
// principal's home sets, and made when missing: "Appointment" (events),
// "Task" (to-dos), "Note" (journal entries) and "Contact" (an address book).
// An item's entry id is its href. A refresh brings the account's mirror up
// to date with one sync report and one multiget, falling back to a listing of
// ETags when the server no longer knows the mirror's token. Saves and
// deletions are conditional on the ETag the control read; when the server
// refuses one because the item changed, the control reads it again, makes
// its writes again and tries once more. Failures are thrown as Failure.

namespace zarn::office::outlook {

struct DavAccount {
    QString address; // the server's address, e.g. https://dav.example.org/
    QString user;
    QString password;
    QString mirrorFolder; // where the account's mirror file lives
};

class DavStore {
public:
    DavStore();
    ~DavStore();

    // Discovery and the four collections; throws on failure.
    void connect(const DavAccount& account);
    bool connected() const { return m_connected; }
    void disconnect();

    // The collection's display name ("Appointment" ...), the item's "Folder".
    QString folderName(Kind kind) const;
    QString collectionHref(Kind kind) const;

    // Brings the mirror of the kind's collection up to date.
    void refresh(Kind kind);
    // The kind's hrefs sorted by its key; changed after a time, when given.
    QStringList list(Kind kind, std::optional<qint64> changedAfter);
    QStringList removed(Kind kind, std::optional<qint64> after);

    // The item as the mirror has it (a walk reads no more from the server).
    std::unique_ptr<Item> fromMirror(Kind kind, const QString& href);
    // The item as the server has it now; throws when it is not there or of another collection.
    std::unique_ptr<Item> fetch(Kind kind, const QString& href);
    std::unique_ptr<Item> create(Kind kind);
    void save(Item& item);
    void remove(Item& item);

    Mirror& mirror() { return m_mirror; }

private:
    struct Collection {
        QString href;
        QString name;
    };
    QString url(const QString& href) const;
    QString principal();
    void findCollections();
    QString makeCollection(const QString& home, Kind kind);
    void sync(Kind kind, const QString& collection);
    void fallback(Kind kind, const QString& collection);
    void multiget(Kind kind, const QString& collection, const QStringList& hrefs);
    void remember(const QString& collection, const Item& item, bool ours);
    QByteArray getOrThrow(const QString& href, QByteArray* etag);

    Http m_http;
    DavAccount m_account;
    QString m_origin; // scheme://host:port
    QHash<int, Collection> m_collections;
    Mirror m_mirror;
    bool m_connected = false;
};

// The mirror file of an account inside its folder.
QString mirrorPath(const DavAccount& account);

} // namespace zarn::office::outlook
