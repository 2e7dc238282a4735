#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace zarn {

// The conversion's own connection to a data file or side file. Converting
// writes tables outside the file managers, at layouts the dictionary does not
// know, so it works through a connection that makes nothing on opening. With
// `exclusive` the file is held in exclusive locking mode for as long as the
// connection lives: a file another connection has open is refused (busy).
class ConversionFile {
public:
    enum class Refusal { None, Busy, Failed };
    static std::unique_ptr<ConversionFile> open(const QString& path, bool exclusive, Refusal& refusal, QString& error);
    ~ConversionFile();
    ConversionFile(const ConversionFile&) = delete;
    ConversionFile& operator=(const ConversionFile&) = delete;

    sqlite3* db() const { return m_db; }
    const QString& path() const { return m_path; }
    // Runs a statement without results; false with errorText() set on failure.
    bool exec(const QByteArray& sql);
    QString errorText() const;
    // Whether a transaction is open (SQLite ends one itself after some errors).
    bool inTransaction() const;

private:
    ConversionFile() = default;
    sqlite3* m_db = nullptr;
    QString m_path;
};

// A prepared statement, finalised with the object.
class Statement {
public:
    Statement(sqlite3* db, const QByteArray& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_s; }
    explicit operator bool() const { return m_s != nullptr; }

private:
    sqlite3_stmt* m_s = nullptr;
};

} // namespace zarn
