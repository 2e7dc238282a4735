#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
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
// ETags when the server no longer knows the mirror's token. An answer cut
// short, not XML or not the multistatus asked for fails the refresh and the
// mirror stays as it was, but for a multiget whose XML breaks inside (an item
// holding a character XML cannot carry): its items are asked for again in
// parts, down to one alone, read by itself. An item listed but not given
// whole (a status of its own, or its data or ETag in no propstat of 200) is
// read by itself too, and one its GET answers 404 for is left to the next
// report, which tells it removed. One that cannot be
// read even so, or whose data is no iCalendar object or vCard at all, is kept
// aside as unreadable, neither taken nor gone, and the collection's
// token stays where it was so the next refresh lists it again. A listing
// removes the items it leaves out only when the collection's sync token is
// the same before and after it, and fails the refresh when the server does
// not say (404 or 410) that each of them is gone. A session (from connecting or starting the
// control again) refreshes each collection once for its two lists, the items
// and the removed ones: what changes on the server after that refresh has a
// later first-seen time in the mirror at the next session's refresh, so the
// next run sees it; what a session's refresh brought counts as seen by the
// next runs only once its caller says it took it (itemsTaken). A removal the
// caller kept (removalKept) is listed by every removed list until a run that
// listed it is taken without keeping it again. A run's
// updates, made between its two lists, take their items from that refresh's
// mirror rather than reading each again. Saves and
// deletions are conditional on the ETag the control holds (the mirror's, for
// an item it took from there); when the server refuses one because the item
// changed, the control reads it again, makes its writes again and tries once
// more. Failures are thrown as Failure.

namespace zarn::office::outlook {

// The control's error when the address reserved for a new item holds an
// item of another program's.
constexpr int32_t kErrorAddressTaken = 1409;
// The control's error when a request went out and its answer never came:
// whether the server acted on it is not known.
constexpr int32_t kErrorNoAnswer = 1408;
// The control's error when an item the control holds could not be read
// again from the server before a write on it: the write was not made.
constexpr int32_t kErrorNotReadAgain = 1410;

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
    // Opens the account's mirror alone, for reading what it holds without a
    // connection; throws Failure when it cannot be opened.
    void openMirror(const DavAccount& account);
    bool connected() const { return m_connected; }
    void disconnect();

    // The collection's display name ("Appointment" ...), the item's "Folder".
    QString folderName(Kind kind) const;
    QString collectionHref(Kind kind) const;

    // Starts a session: the next list of each kind refreshes its mirror.
    void beginSession();
    // Brings the mirror of the kind's collection up to date.
    void refresh(Kind kind);
    // Brings the mirror up to date for one of the kind's lists: a refresh
    // of this session serves each list once, so a run's removed items and
    // its changed ones come from one sync report, and a list read again
    // refreshes again.
    void refreshFor(Kind kind, bool removedList);
    // True between the two lists of a run: the kind's refresh of this
    // session has served the removed items and not yet the items, so the
    // mirror is as fresh as the run's own view of the server.
    bool betweenLists(Kind kind) const { return m_served.value(int(kind), 0) == 2; }
    // The caller took what this session's lists of the kind gave: the
    // session's refresh counts as taken by a run starting at the caller's
    // time given to them. Without this (a run killed or broken off) the next
    // lists give those changes again.
    void itemsTaken(Kind kind);
    // The caller kept the record of the item at `entryId`, removed by another
    // program: the next runs' removed lists give it again, whatever their
    // time, until one of them is taken without keeping it again. Nothing to
    // do for an item no longer removed.
    void removalKept(Kind kind, const QString& entryId);
    // The kind's hrefs sorted by its key; changed after a time, when given.
    QStringList list(Kind kind, std::optional<qint64> changedAfter);
    QStringList removed(Kind kind, std::optional<qint64> after);
    // Whether the item's last version seen came from another program after
    // the time, counted as list counts it.
    bool changedSince(Kind kind, const QString& href, qint64 after);
    // The version of the item before the mirror's, when it is known.
    std::unique_ptr<Item> before(Kind kind, const QString& href);
    // Whether the item changed on the server since its record and it last
    // agreed on this station, judged by its version against the one this
    // station's mark keeps of that agreement; nothing when no mark keeps one.
    std::optional<bool> changedSinceAgreed(const Item& current);
    // The item as it was when its record and it last agreed; null when unknown.
    std::unique_ptr<Item> agreedVersion(Kind kind, const QString& href);
    // A save of the item that had no answer: what it sent and the object it
    // was sent over (empty for a new item). Forgotten once a save is
    // answered or the record and the item agree again.
    struct Unanswered {
        QByteArray sent;
        QByteArray over;
    };
    std::optional<Unanswered> unanswered(const QString& href);

    // The item as the mirror has it (a walk reads no more from the server).
    std::unique_ptr<Item> fromMirror(Kind kind, const QString& href);
    // The same for item `at` of a walk over hrefs, read a batch at a time.
    std::unique_ptr<Item> fromMirror(Kind kind, const QStringList& hrefs, qsizetype at);
    // The item as the server has it now; throws when it is not there or of another collection.
    std::unique_ptr<Item> fetch(Kind kind, const QString& href);
    // Between the lists of a run, the item as the run's refresh left it in
    // the mirror, without a request (*fromMirror true); else as fetch reads it.
    std::unique_ptr<Item> find(Kind kind, const QString& href, bool* fromMirror);
    // Reads the item again; the writes made on it are made again on a newer
    // copy. Throws when it is gone, and kErrorNotReadAgain when it cannot be read.
    void reread(Item& item);
    // A new item of the kind, at `entryId` (an address of the kind's
    // collection named before its first save) or at one made up now.
    std::unique_ptr<Item> create(Kind kind, const QString& entryId = {});
    // Reserves the address of a new item on this station before its first
    // save, with the caller's `stamp` of its record: until a save of it is
    // answered, the item found there is refused when it is not this one (its
    // UID), so another program's item is never taken for it.
    void reserve(const Item& item, const QString& stamp);
    // Whether the address is reserved and its first save has had no answer.
    bool reserved(Kind kind, const QString& entryId);
    // The caller's stamp of the item's record when the two last agreed (or
    // of a reservation); empty when none. An empty `stamp` forgets it.
    QString stampOf(Kind kind, const QString& entryId);
    void setStamp(Kind kind, const QString& entryId, const QString& stamp);
    void save(Item& item);
    void remove(Item& item);

    // The items of the kind its last refresh could not read, with why.
    struct Unreadable {
        QString href;
        QString why;
    };
    const QList<Unreadable>& unreadable(Kind kind) const;

    Mirror& mirror() { return m_mirror; }

private:
    // Throws kErrorAddressTaken for an item found at an address reserved for another.
    void checkReserved(const Item& item);
    // The item of a row read from the mirror, else of its tombstone.
    std::unique_ptr<Item> fromMirror(Kind kind, const QString& href, std::optional<Mirror::Row> row);
    struct Collection {
        QString href;
        QString name;
    };
    QString url(const QString& href) const;
    QString checkedHref(Kind kind, const QString& entryId) const;
    QString principal();
    void findCollections();
    QString makeCollection(const QString& home, Kind kind);
    void sync(Kind kind, const QString& collection);
    void fallback(Kind kind, const QString& collection);
    QByteArray collectionToken(const QString& collection);
    std::vector<std::unique_ptr<Item>> multiget(Kind kind, const QString& collection, const QStringList& hrefs);
    void multiget(Kind kind, const QString& collection, const QStringList& hrefs,
                  std::vector<std::unique_ptr<Item>>& items);
    // One item a multiget did not give whole, or broke inside, read by itself.
    void readAlone(Kind kind, const QString& href, std::vector<std::unique_ptr<Item>>& items);
    // An item read from the server joins `items`; one whose data is no
    // iCalendar object or vCard at all is set aside.
    void taken(std::unique_ptr<Item> item, std::vector<std::unique_ptr<Item>>& items);
    // An item this refresh could not read, with why.
    void setAside(Kind kind, const QString& href, const QString& why);
    // The token a refresh stores: the new one, or the old while an item waits unread.
    QByteArray tokenAfter(Kind kind, const QString& collection, const QByteArray& token);
    // Stores one refresh's answers in the mirror, all or nothing.
    void take(const QString& collection, const std::vector<std::unique_ptr<Item>>& items, const QStringList& gone,
              const QByteArray& token);
    void remember(const QString& collection, const Item& item, bool ours);
    QByteArray getOrThrow(const QString& href, QByteArray* etag);

    Http m_http;
    DavAccount m_account;
    QString m_origin; // scheme://host:port
    QHash<int, Collection> m_collections;
    Mirror m_mirror;
    bool m_connected = false;
    // Kinds refreshed in this session, with the lists (1 items, 2 removed)
    // served since their refresh.
    QHash<int, int> m_served;
    QSet<int> m_removedListed; // kinds whose removed items this session listed
    QHash<int, QList<Unreadable>> m_unreadable;
    qint64 m_sessionStart = 0; // ms since the epoch
};

// The mirror file of an account inside its folder.
QString mirrorPath(const DavAccount& account);

} // namespace zarn::office::outlook
