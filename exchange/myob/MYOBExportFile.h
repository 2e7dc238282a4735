#pragma once

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zarn {

// Text in Windows-1252, the code page MYOB reads its import files in. A
// character the code page cannot hold becomes "?" and is counted in
// *replaced, so the caller can say how many were lost.
QByteArray toWindows1252(QStringView text, int* replaced);

// One MYOB import file being written (into a post's own folder, see
// MYOBPostFolder). The lines go to a temporary file in the folder, made
// exclusively, readable by its owner only and never through a symbolic link;
// commit() renames it over the final name, so a reader never sees half a
// file. discard() removes the temporary and any file of the final name, so a
// failed writer leaves no file of its kind.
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

// The export folder that a post replaces whole. begin() makes a hidden folder
// of the post's own beside it (".MYOB.post-4711-a1B2c3"), where the writers
// write; commit() swaps the two in one rename, so the export folder holds
// either the last post's files or this one's, never some of each. The post's
// files are the seven names of postFileNames(): what else the export folder
// held (the user's own files) is carried into the new one, and the earlier
// post's files go. A post that fails or is discarded leaves the export folder
// as it was. A folder left beside it by a post that was killed is cleaned up
// by the next begin(): a half-written post is removed, the files a user kept
// in the export folder are put back.
class MYOBPostFolder {
public:
    MYOBPostFolder() = default;
    MYOBPostFolder(const MYOBPostFolder&) = delete;
    MYOBPostFolder& operator=(const MYOBPostFolder&) = delete;
    ~MYOBPostFolder() { discard(); }

    // False with *error set when the post's folder cannot be made beside `folder`.
    bool begin(const QString& folder, QString* error);
    // Where the writers write.
    const QString& postPath() const { return m_post; }
    // Puts the post's folder in place of the export folder; false with *error
    // set (and the export folder as it was) when it cannot.
    bool commit(QString* error);
    // Removes the post's folder unless it was committed.
    void discard();

    // "ACCOUNT.TXT" ... "GENERAL.TXT".
    static const QStringList& postFileNames();
    // Called once the folders are swapped, before the old one is emptied (tests
    // stop a post there).
    std::function<void()> swapped;

private:
    QString m_folder; // the export folder, links resolved
    QString m_post;
    bool m_committed = false;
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
