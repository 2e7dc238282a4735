#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zarn {

// Text in Windows-1252, the code page MYOB reads its import files in. A
// character the code page cannot hold becomes "?" and is counted in
// *replaced, so the caller can say how many were lost.
QByteArray toWindows1252(QStringView text, int* replaced);

// One MYOB import file being written. The lines go to a temporary file in the
// target folder, made exclusively, readable by its owner only and never
// through a symbolic link; commit() renames it over the final name, so a
// reader never sees half a file. discard() removes the temporary and any file
// of the final name left by an earlier run, so a failed writer leaves no file
// of its kind.
class MYOBExportFile {
public:
    MYOBExportFile() = default;
    MYOBExportFile(const MYOBExportFile&) = delete;
    MYOBExportFile& operator=(const MYOBExportFile&) = delete;
    ~MYOBExportFile();

    // False with *error set (the system's text) when the temporary cannot be made.
    bool create(const QString& folder, const QString& name, QString* error);
    bool isOpen() const { return m_fd >= 0; }
    // The folder and name joined, as messages show it.
    QString path() const;

    // Appends the line in Windows-1252 with CR LF.
    bool append(const QString& line, QString* error);
    bool commit(QString* error);
    void discard();

    // Characters written as "?" since create().
    int replaced() const { return m_replaced; }

private:
    bool flush(QString* error);
    void closeFiles();

    int m_dirFd = -1;
    int m_fd = -1;
    QString m_folder;
    QString m_name;
    QByteArray m_tempName;
    QByteArray m_buffer;
    int m_replaced = 0;
};

// An advisory lock on a folder, so that one posting run at a time writes the
// MYOB files there. It locks the folder itself and leaves no file behind.
class MYOBFolderLock {
public:
    MYOBFolderLock() = default;
    MYOBFolderLock(const MYOBFolderLock&) = delete;
    MYOBFolderLock& operator=(const MYOBFolderLock&) = delete;
    ~MYOBFolderLock() { unlock(); }

    enum class Result { Locked, Busy, Failed };
    Result lock(const QString& folder, QString* error);
    void unlock();

private:
    int m_fd = -1;
};

} // namespace zarn
