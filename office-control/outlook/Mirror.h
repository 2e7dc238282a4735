#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_stmt;

// What the control last saw of one account's collections, in a small SQLite
// file of its own: each collection's sync token, each item's href, UID, ETag,
// last object and the one before it, when that ETag was first seen (and
// whether the control itself wrote it), the hrefs removed from the server,
// and the marks the caller keeps on addresses (see Mark).

namespace zarn::office::outlook {

class Mirror {
public:
    Mirror() = default;
    ~Mirror();
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    bool open(const QString& path, QString* error);
    bool isOpen() const { return m_db != nullptr; }

    struct Row {
        QString href;
        QString uid;
        QByteArray etag;
        QByteArray data;
        qint64 firstSeen = 0; // ms since the epoch, UTC
        bool ours = false;
        QByteArray base; // the object of the version before this one; empty when unknown
    };

    QByteArray token(const QString& collection);
    bool setToken(const QString& collection, const QByteArray& token);
    std::optional<Row> item(const QString& href);
    // Item `at` of a walk over hrefs: its href, ETag and object (the rest may
    // be left out). The items after it are read in the same read of the file
    // and kept for the walk's next steps; a write through this mirror drops
    // them.
    std::optional<Row> walked(const QStringList& hrefs, qsizetype at);
    QHash<QString, QByteArray> etags(const QString& collection);

    bool begin();
    bool commit();
    void rollback();

    // A new or changed item; firstSeen moves only with its ETag.
    bool put(const QString& collection, const Row& row, const QByteArray& sortKey);
    // The item is gone from the server; a tombstone keeps what it was.
    bool remove(const QString& href, bool ours);
    // The collection was brought up to date from the server now.
    bool refreshed(const QString& collection);
    // The caller took what the collection's refreshes since `since` brought:
    // only such a refresh counts in the lists' bound below. With
    // `removedListed` (the removed items were listed since), the removals
    // kept before `since` have been given again and are kept no longer.
    bool taken(const QString& collection, qint64 since, bool removedListed);
    // The caller kept the record of a removed item in the session begun at
    // `session`: removed lists give it whatever their time, until a session
    // after this one that lists it is taken without keeping it again. Lists
    // bounded by time would lose it once another station's run moved the
    // caller's time past this one. A tombstone that is not there (the item
    // came back) is left so.
    bool removalKept(const QString& collection, const QString& href, qint64 session);
    // Items of a collection sorted by their key, optionally only those whose
    // ETag appeared after `after` and was not written by the control. What the
    // first refresh at or after `after` (and before the current session began
    // at `session`) whose items were taken brought counts as before it: a run
    // starting at `after` took that. A refresh of a run that never finished
    // (killed, or broken off) counts for nothing.
    QStringList list(const QString& collection, std::optional<qint64> after, qint64 session);
    // Tombstones of a collection (not the control's own removals), optionally
    // after a time, counted as in list, with the removals kept.
    QStringList removed(const QString& collection, std::optional<qint64> after, qint64 session);
    std::optional<Row> tombstone(const QString& href);
    // This station's note of an item's address: reserved for a new item
    // whose first save has had no answer yet (`reserved`, the item's UID),
    // or the caller's stamp of its record when the two last agreed, with the
    // item's version then. A save not yet answered is noted before it goes.
    struct Mark {
        QString uid;
        QString stamp;
        bool reserved = false;
        QByteArray data;   // what a save not yet answered sent (a reserved item's first)
        QByteArray etag;   // the item's ETag when its record and it last agreed; empty when unknown
        QByteArray agreed; // the item's object then; empty when unknown
        QByteArray over;   // the object the unanswered save was sent over; empty for a new item
    };
    std::optional<Mark> mark(const QString& href);
    bool setMark(const QString& href, const Mark& mark);
    bool dropMark(const QString& href);
    // Gives an item seen in one version only the version before it.
    bool setBase(const QString& href, const QByteArray& base);
    // Whether list would give the item for the same times.
    bool changed(const QString& collection, const QString& href, qint64 after, qint64 session);
    QString lastError() const;

private:
    bool exec(const char* sql);
    std::optional<Row> walkedRow(const QString& href);
    bool addBase();      // to a mirror made before the column
    bool addAgreement(); // to a mirror whose marks were made before theirs
    bool addTaken();     // to a mirror whose refreshes were all taken as done
    bool addKept();      // to a mirror whose tombstones were made before the column
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_itemQuery = nullptr;
    sqlite3_stmt* m_putQuery = nullptr;
    sqlite3_stmt* m_untombQuery = nullptr;
    sqlite3_stmt* m_rowQuery = nullptr;
    // Where a list found each item: a walk reads its rows by rowid, not
    // through the index of hrefs. A row that moved since is found by href.
    QHash<QString, qint64> m_rowids;
    QHash<QString, std::optional<Row>> m_ahead;
    qint64 m_aheadChanges = -1; // the connection's count of changed rows when they were read
};

} // namespace zarn::office::outlook
