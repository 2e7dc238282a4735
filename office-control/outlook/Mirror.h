#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

struct sqlite3;

// What the control last saw of one account's collections, in a small SQLite
// file of its own: each collection's sync token, each item's href, UID, ETag,
// last object and when that ETag was first seen (and whether the control
// itself wrote it), and the hrefs removed from the server.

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
    };

    QByteArray token(const QString& collection);
    bool setToken(const QString& collection, const QByteArray& token);
    std::optional<Row> item(const QString& href);
    QHash<QString, QByteArray> etags(const QString& collection);

    bool begin();
    bool commit();
    void rollback();

    // A new or changed item; firstSeen moves only with its ETag.
    bool put(const QString& collection, const Row& row, const QByteArray& sortKey);
    // The item is gone from the server; a tombstone keeps what it was.
    bool remove(const QString& href, bool ours);
    // Items of a collection sorted by their key, optionally only those whose
    // ETag appeared after `after` and was not written by the control.
    QStringList list(const QString& collection, std::optional<qint64> after);
    // Tombstones of a collection (not the control's own removals), optionally after a time.
    QStringList removed(const QString& collection, std::optional<qint64> after);
    std::optional<Row> tombstone(const QString& href);
    QString lastError() const;

private:
    bool exec(const char* sql);
    sqlite3* m_db = nullptr;
};

} // namespace zarn::office::outlook
