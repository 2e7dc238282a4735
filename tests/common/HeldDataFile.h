#pragma once

// Another station holding a data file: its own connection in exclusive
// locking mode inside a transaction, so that no other connection can read
// the file until it lets go. The file's readers keep it from being taken,
// so every connection of the test is closed first (ThreadContext::close()).
// With a short busy wait (setBusyTimeout) a read then fails, as it would on
// a practice's shared drive.

#include <sqlite3.h>

#include <QString>

namespace zarn::test {

class HeldDataFile {
public:
    explicit HeldDataFile(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr)
                     == SQLITE_OK;
    }
    ~HeldDataFile() { release(); }
    HeldDataFile(const HeldDataFile&) = delete;
    HeldDataFile& operator=(const HeldDataFile&) = delete;

    bool held() const { return m_held; }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
        m_held = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

} // namespace zarn::test
