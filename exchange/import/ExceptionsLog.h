#pragma once

#include <cstdio>

#include <QString>

namespace zarn {

// "Exceptions.txt" beside the data file an import fills: one entry a line
// (CR LF), at most 2000 characters, UTF-8. It is made anew when opened: an
// existing file (or a link of that name, never followed) is removed first
// and the new one is created exclusively, readable by its owner only.
//
// Entries and headers are counted apart, so a run can say how many rows it
// could not use.
class ExceptionsLog {
public:
    ExceptionsLog() = default;
    ~ExceptionsLog();
    ExceptionsLog(const ExceptionsLog&) = delete;
    ExceptionsLog& operator=(const ExceptionsLog&) = delete;

    // The log of the data file `dataFile`: its folder and "Exceptions.txt".
    static QString pathFor(const QString& dataFile);

    // False with errorText() set when it cannot be made.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    const QString& path() const { return m_path; }
    const QString& errorText() const { return m_error; }

    // A header entry (it may hold "\r\n" and TABs) and a row's entry.
    void header(const QString& text);
    void entry(const QString& text);
    // Entries written so far (headers not counted).
    int entries() const { return m_entries; }

private:
    void write(const QString& text);

    std::FILE* m_file = nullptr;
    QString m_path;
    QString m_error;
    int m_entries = 0;
};

} // namespace zarn
