#pragma once

// The plain SQL the benchmarks time a window or a report beside: the same rows
// read straight from the data file.

#include <cstdio>
#include <initializer_list>
#include <vector>

#include <QString>

#include <sqlite3.h>

namespace zarn::bench {

// A read-only connection to a data file, closed with it. It reads the schema
// at once, so no timed statement pays for that.
class ReadOnlyDb {
public:
    explicit ReadOnlyDb(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db_, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    }
    ~ReadOnlyDb() { sqlite3_close(db_); }
    ReadOnlyDb(const ReadOnlyDb&) = delete;
    ReadOnlyDb& operator=(const ReadOnlyDb&) = delete;

    operator sqlite3*() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Sets a connection that writes beside the program's to the durability the
// program's connections take in the file's journal mode: synchronous=NORMAL
// in WAL, FULL otherwise. SQLite's default is FULL in both.
inline void programDurability(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        wal = sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
    sqlite3_finalize(st);
    sqlite3_exec(db, wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

// What the SELECT does with each row: only steps past it, or copies every
// text column out, as a list reading the row does.
enum class Read { StepOnly, Texts };

// `sql` stepped to its end, `binds` bound to ?1, ?2, ...; the number of rows,
// -1 (said on stdout) when the statement could not be prepared.
inline int plainSelect(sqlite3* db, const char* sql, std::initializer_list<int> binds = {}, Read read = Read::Texts)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::printf("SELECT failed: %s\n", sqlite3_errmsg(db));
        return -1;
    }
    int at = 0;
    for (const int value : binds)
        sqlite3_bind_int(st, ++at, value);
    std::vector<QString> texts;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        if (read == Read::Texts)
            for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
    }
    sqlite3_finalize(st);
    return rows;
}

} // namespace zarn::bench
