#pragma once

// A table of a data file that cannot be read for a while: another program
// has renamed it behind the process's back, so every statement on it fails
// in SQLite itself with the file's own error. Unlike a lock held elsewhere
// (HeldDataFile), this reaches reads made inside the process's own write
// transaction, where no other station's lock can. The table gets its name
// back when this goes out of scope (or on restore()).
//
//     {
//         UnreadableTable journal(file->path(), QStringLiteral("Journal"));
//         EXPECT_FALSE(removeReceipt(*ctx, code));   // refused with the file error
//     }

#include <sqlite3.h>

#include <QString>

namespace zarn::test {

class UnreadableTable {
public:
    UnreadableTable(const QString& path, const QString& table) : m_table(table)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_db, 2000);
        // The schema names the program's own collation; a rename parses the
        // schema again (it orders nothing here, so any order serves).
        sqlite3_create_collation(m_db, "ZARN_NOCASE", SQLITE_UTF8, nullptr, &compare);
        m_hidden = rename(m_table, hiddenName());
    }
    ~UnreadableTable()
    {
        restore();
        if (m_db)
            sqlite3_close(m_db);
    }
    UnreadableTable(const UnreadableTable&) = delete;
    UnreadableTable& operator=(const UnreadableTable&) = delete;

    bool hidden() const { return m_hidden; }
    // Why the table could not be taken away, when it could not.
    const QString& error() const { return m_error; }
    void restore()
    {
        if (m_hidden)
            m_hidden = !rename(hiddenName(), m_table);
    }

private:
    static int compare(void*, int na, const void* a, int nb, const void* b)
    {
        return QString::fromUtf8(static_cast<const char*>(a), na)
            .compare(QString::fromUtf8(static_cast<const char*>(b), nb), Qt::CaseInsensitive);
    }
    QString hiddenName() const { return m_table + QStringLiteral(" (taken away)"); }
    bool rename(const QString& from, const QString& to)
    {
        const QByteArray sql = "ALTER TABLE \"" + from.toUtf8() + "\" RENAME TO \"" + to.toUtf8() + '"';
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return false;
    }

    sqlite3* m_db = nullptr;
    QString m_table;
    QString m_error;
    bool m_hidden = false;
};

} // namespace zarn::test
